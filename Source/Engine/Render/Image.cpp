/*
 * Fills a picture and gives bounds-checked access to single pixels, ignoring writes that fall
 * outside it.
 */
#include "Engine/Render/Image.h"

void FImage::Init(int32 InWidth, int32 InHeight, FColor FillColor)
{
	// Negative sizes become 0, which gives an empty picture.
	Width = FMath::Max(InWidth, 0);
	Height = FMath::Max(InHeight, 0);
	Pixels.assign(size_t(Width) * size_t(Height) * 4, 0);
	Fill(FillColor);
}

FColor FImage::GetPixel(int32 X, int32 Y) const
{
	if (!IsInside(X, Y)) return FColor(0, 0, 0, 0);
	// With Width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
	const uint8* P = Pixels.data() + (size_t(Y) * size_t(Width) + size_t(X)) * 4;
	return FColor(P[0], P[1], P[2], P[3]);
}

void FImage::SetPixel(int32 X, int32 Y, FColor Color)
{
	if (!IsInside(X, Y)) return;
	uint8* P = Pixels.data() + (size_t(Y) * size_t(Width) + size_t(X)) * 4;
	P[0] = Color.R;
	P[1] = Color.G;
	P[2] = Color.B;
	P[3] = Color.A;
}

void FImage::Fill(FColor Color)
{
	for (size_t I = 0; I + 3 < Pixels.size(); I += 4)
	{
		Pixels[I] = Color.R;
		Pixels[I + 1] = Color.G;
		Pixels[I + 2] = Color.B;
		Pixels[I + 3] = Color.A;
	}
}
