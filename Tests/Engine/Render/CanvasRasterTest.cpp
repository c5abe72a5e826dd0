#include <gtest/gtest.h>

#include "Engine/Render/Canvas.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Texture2D.h"

namespace
{
	UCanvas* MakeCanvas(int32 W, int32 H)
	{
		UCanvas* Canvas = NewObject<UCanvas>();
		Canvas->Init(W, H);
		return Canvas;
	}

	bool Near(FColor A, FColor B, int32 Tolerance = 1)
	{
		return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance && std::abs(A.A - B.A) <= Tolerance;
	}

	int32 CountPixels(const FImage& Image, FColor Color)
	{
		int32 N = 0;
		for (int32 Y = 0; Y < Image.Height; ++Y)
			for (int32 X = 0; X < Image.Width; ++X) N += Image.GetPixel(X, Y) == Color;
		return N;
	}

	const FColor Black(0, 0, 0, 255);
	const FColor Red(255, 0, 0, 255);
}

TEST(CanvasRaster, SolidTileCoversExactlyItsPixels)
{
	UCanvas* Canvas = MakeCanvas(20, 20);
	Canvas->DrawItem(FCanvasTileItem(FVector2D(2, 3), FVector2D(5, 4), FLinearColor::Red));
	const FImage Image = Canvas->Rasterize();
	EXPECT_EQ(CountPixels(Image, Red), 20);
	EXPECT_EQ(Image.GetPixel(2, 3), Red);
	EXPECT_EQ(Image.GetPixel(6, 6), Red);
	EXPECT_EQ(Image.GetPixel(7, 6), Black);
	EXPECT_EQ(Image.GetPixel(6, 7), Black);
	EXPECT_EQ(Image.GetPixel(1, 3), Black);
}

TEST(CanvasRaster, BlendingHappensInLinearColour)
{
	UCanvas* Canvas = MakeCanvas(4, 1);
	// Half-transparent white over black is linear 0.5, which a display shows as sRGB 188.
	Canvas->DrawItem(FCanvasTileItem(FVector2D(0, 0), FVector2D(1, 1), FLinearColor(1, 1, 1, 0.5f)));
	// Additive red over the first tile's neighbour stays pure red; modulate darkens what is below.
	FCanvasTileItem Additive(FVector2D(1, 0), FVector2D(1, 1), FLinearColor::Red);
	Additive.BlendMode = SE_BLEND_Additive;
	Canvas->DrawItem(Additive);
	Canvas->DrawItem(FCanvasTileItem(FVector2D(2, 0), FVector2D(2, 1), FLinearColor::White));
	FCanvasTileItem Modulate(FVector2D(3, 0), FVector2D(1, 1), FLinearColor(0.5f, 1, 0, 1));
	Modulate.BlendMode = SE_BLEND_Modulate;
	Canvas->DrawItem(Modulate);
	const FImage Image = Canvas->Rasterize();
	EXPECT_TRUE(Near(Image.GetPixel(0, 0), FColor(188, 188, 188, 255))) << int(Image.GetPixel(0, 0).R);
	EXPECT_EQ(Image.GetPixel(1, 0), Red);
	EXPECT_EQ(Image.GetPixel(2, 0), FColor(255, 255, 255, 255));
	EXPECT_TRUE(Near(Image.GetPixel(3, 0), FColor(188, 255, 0, 255)));

	// Drawn over a transparent picture, the alpha accumulates.
	FImage Clear(1, 1, FColor(0, 0, 0, 0));
	Canvas->Reset();
	Canvas->DrawItem(FCanvasTileItem(FVector2D(0, 0), FVector2D(1, 1), FLinearColor(1, 0, 0, 0.5f)));
	Canvas->RasterizeInto(Clear);
	EXPECT_TRUE(Near(Clear.GetPixel(0, 0), FColor(188, 0, 0, 128)));
}

TEST(CanvasRaster, TexturedTileSamplesItsTexelsAndUVs)
{
	UTexture2D* Texture = UTexture2D::CreateTransient(2, 2, PF_B8G8R8A8);
	Texture->Filter = TF_Nearest;
	// Texel bytes are B, G, R, A: red, green / blue, white.
	const uint8 Texels[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
	uint8* Mip = Texture->LockMip();
	ASSERT_NE(Mip, nullptr);
	EXPECT_EQ(Texture->LockMip(), nullptr); // already locked
	std::copy(Texels, Texels + 16, Mip);
	Texture->UnlockMip();

	UCanvas* Canvas = MakeCanvas(8, 8);
	Canvas->DrawItem(FCanvasTileItem(FVector2D(0, 0), Texture, FVector2D(8, 8), FLinearColor::White));
	// No render resource yet: nothing shows, as on a GPU before the upload.
	EXPECT_EQ(CountPixels(Canvas->Rasterize(), Black), 64);

	Texture->UpdateResource();
	FImage Image = Canvas->Rasterize();
	EXPECT_EQ(Image.GetPixel(1, 1), Red);
	EXPECT_EQ(Image.GetPixel(6, 1), FColor(0, 255, 0, 255));
	EXPECT_EQ(Image.GetPixel(1, 6), FColor(0, 0, 255, 255));
	EXPECT_EQ(Image.GetPixel(6, 6), FColor(255, 255, 255, 255));

	// The right half of the texture stretched over the tile, tinted half green.
	Canvas->Reset();
	Canvas->DrawItem(FCanvasTileItem(FVector2D(0, 0), Texture, FVector2D(8, 8), FVector2D(0.5, 0), FVector2D(1, 1), FLinearColor(1, 1, 1, 1)));
	Image = Canvas->Rasterize();
	EXPECT_EQ(Image.GetPixel(1, 1), FColor(0, 255, 0, 255));
	EXPECT_EQ(Image.GetPixel(6, 6), FColor(255, 255, 255, 255));

	// A region update shows once the resource refreshes (it does so itself).
	const uint8 Yellow[4] = {0, 255, 255, 255};
	Texture->UpdateTextureRegion({1, 1, 0, 0, 1, 1}, Yellow, 4);
	EXPECT_EQ(Texture->GetPixel(1, 1), FColor(255, 255, 0, 255));
	EXPECT_EQ(Canvas->Rasterize().GetPixel(6, 6), FColor(255, 255, 0, 255));
}

TEST(CanvasRaster, TransformsScaleAndRotateTiles)
{
	UCanvas* Canvas = MakeCanvas(30, 30);
	Canvas->PushRelativeTransform(FMatrix::MakeScale(2.0));
	Canvas->DrawItem(FCanvasTileItem(FVector2D(1, 1), FVector2D(5, 5), FLinearColor::Red));
	Canvas->PopTransform();
	FImage Image = Canvas->Rasterize();
	EXPECT_EQ(CountPixels(Image, Red), 100);
	EXPECT_EQ(Image.GetPixel(2, 2), Red);
	EXPECT_EQ(Image.GetPixel(11, 11), Red);
	EXPECT_EQ(Image.GetPixel(12, 12), Black);

	// A 10 x 2 bar turned a quarter about its centre stands 2 wide and 10 high.
	Canvas->Reset();
	FCanvasTileItem Bar(FVector2D(10, 14), FVector2D(10, 2), FLinearColor::Red);
	Bar.Rotation = 90;
	Canvas->DrawItem(Bar);
	Image = Canvas->Rasterize();
	EXPECT_EQ(CountPixels(Image, Red), 20);
	EXPECT_EQ(Image.GetPixel(14, 10), Red);
	EXPECT_EQ(Image.GetPixel(15, 19), Red);
	EXPECT_EQ(Image.GetPixel(10, 14), Black);
}

TEST(CanvasRaster, LinesBoxesAndTriangles)
{
	UCanvas* Canvas = MakeCanvas(20, 20);
	Canvas->K2_DrawLine(FVector2D(2, 5), FVector2D(12, 5), 1.f, FLinearColor::Red);
	Canvas->K2_DrawLine(FVector2D(2, 10), FVector2D(12, 10), 4.f, FLinearColor::Green);
	FImage Image = Canvas->Rasterize();
	// A hairline lights the row its coordinate names, from the first end up to the second.
	for (int32 X = 2; X < 12; ++X) EXPECT_EQ(Image.GetPixel(X, 5), Red) << X;
	EXPECT_EQ(Image.GetPixel(12, 5), Black);
	EXPECT_EQ(Image.GetPixel(5, 4), Black);
	EXPECT_EQ(Image.GetPixel(5, 6), Black);
	EXPECT_EQ(CountPixels(Image, FColor(0, 255, 0, 255)), 40); // 10 long, 4 thick

	Canvas->Reset();
	Canvas->K2_DrawBox(FVector2D(2, 2), FVector2D(10, 10), 1.f, FLinearColor::Red);
	Image = Canvas->Rasterize();
	EXPECT_EQ(Image.GetPixel(2, 2), Red);
	EXPECT_EQ(Image.GetPixel(11, 2), Red);
	EXPECT_EQ(Image.GetPixel(12, 7), Red);
	EXPECT_EQ(Image.GetPixel(7, 12), Red);
	EXPECT_EQ(Image.GetPixel(7, 7), Black);

	// A right triangle with a colour per corner: red at the right angle, blended towards the others.
	Canvas->Reset();
	FCanvasUVTri Tri;
	Tri.V0_Pos = FVector2D(0, 0);
	Tri.V1_Pos = FVector2D(16, 0);
	Tri.V2_Pos = FVector2D(0, 16);
	Tri.V0_Color = FLinearColor::Red;
	Tri.V1_Color = FLinearColor::Green;
	Tri.V2_Color = FLinearColor::Blue;
	Canvas->K2_DrawTriangle(nullptr, {Tri});
	Image = Canvas->Rasterize();
	const FColor NearRed = Image.GetPixel(0, 0);
	EXPECT_GT(NearRed.R, 230);
	EXPECT_GT(Image.GetPixel(14, 0).G, 200);
	EXPECT_GT(Image.GetPixel(0, 14).B, 200);
	EXPECT_EQ(Image.GetPixel(12, 12), Black); // beyond the hypotenuse
	// Two triangles sharing an edge never blend twice along it.
	Canvas->Reset();
	Canvas->DrawItem(FCanvasTileItem(FVector2D(0, 0), FVector2D(20, 20), FLinearColor(1, 1, 1, 0.5f)));
	Image = Canvas->Rasterize();
	const FColor First = Image.GetPixel(0, 0);
	for (int32 I = 0; I < 20; ++I) EXPECT_EQ(Image.GetPixel(I, I), First) << I;
}

TEST(CanvasRaster, TextShowsGlyphPixelsWithShadowAndOutline)
{
	UCanvas* Canvas = MakeCanvas(80, 30);
	const UFont* Font = UFont::GetLargeFont();
	const FVector2D Size = Canvas->K2_StrLen(Font, "HI");
	Canvas->K2_DrawText(Font, "HI", FVector2D(4, 0), FVector2D(1, 1), FLinearColor::White);
	FImage Image = Canvas->Rasterize();
	int32 White = 0, Outside = 0;
	for (int32 Y = 0; Y < Image.Height; ++Y)
		for (int32 X = 0; X < Image.Width; ++X)
		{
			const bool bLit = Image.GetPixel(X, Y).R > 0;
			const bool bInside = X >= 4 && X < 4 + Size.X + 1 && Y < Size.Y + 1;
			White += bLit && Image.GetPixel(X, Y).R == 255;
			Outside += bLit && !bInside;
		}
	EXPECT_GT(White, 40); // the stems of H and I are fully covered
	EXPECT_EQ(Outside, 0);

	// With a shadow, shadow-coloured pixels appear beside the white ones.
	Canvas->Reset();
	Canvas->K2_DrawText(Font, "I", FVector2D(4, 0), FVector2D(1, 1), FLinearColor::White, FLinearColor::Red, FVector2D(3, 0));
	Image = Canvas->Rasterize();
	EXPECT_GT(CountPixels(Image, Red), 10);
	EXPECT_GT(CountPixels(Image, FColor(255, 255, 255, 255)), 10);

	// Outlined text is ringed by the outline colour.
	Canvas->Reset();
	Canvas->K2_DrawText(Font, "I", FVector2D(4, 0), FVector2D(1, 1), FLinearColor::White, FLinearColor::Transparent, FVector2D(1, 1), false, false, true, FLinearColor::Red);
	Image = Canvas->Rasterize();
	EXPECT_GT(CountPixels(Image, Red), 10);
}
