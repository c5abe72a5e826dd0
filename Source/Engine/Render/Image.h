#pragma once
// An RGBA8 picture in memory (rows top to bottom, four bytes per pixel in R, G, B, A order): what the
// canvas rasterises into and what the image writer saves.
#include "Engine/Core/Math.h"

struct FImage
{
	int32 Width = 0;
	int32 Height = 0;
	TArray<uint8> Pixels; // Width * Height * 4 bytes

	FImage() = default;
	FImage(int32 InWidth, int32 InHeight, FColor Fill = FColor(0, 0, 0, 255)) { Init(InWidth, InHeight, Fill); }

	void Init(int32 InWidth, int32 InHeight, FColor Fill = FColor(0, 0, 0, 255));
	bool IsValid() const { return Width > 0 && Height > 0 && Pixels.size() == size_t(Width) * size_t(Height) * 4; }
	bool IsInside(int32 X, int32 Y) const { return X >= 0 && Y >= 0 && X < Width && Y < Height; }
	// Transparent black outside the picture.
	FColor GetPixel(int32 X, int32 Y) const;
	void SetPixel(int32 X, int32 Y, FColor Color);
	void Fill(FColor Color);
	uint8* GetRow(int32 Y) { return Pixels.data() + size_t(Y) * size_t(Width) * 4; }
	const uint8* GetRow(int32 Y) const { return Pixels.data() + size_t(Y) * size_t(Width) * 4; }
};
