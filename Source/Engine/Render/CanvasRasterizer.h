#pragma once
// Software rasteriser for recorded canvas calls. Blending happens in linear colour; the target picture
// holds sRGB bytes, decoded on load and encoded on resolve. Every primitive becomes triangles sampled
// at pixel centres with a top-left fill rule, so shapes that share an edge never double-blend.
#include "Engine/Core/Math.h"
#include "Engine/Render/CanvasItem.h"

struct FImage;
struct FMatrix;
struct FCanvasDrawCall;
struct FGlyphBitmap;
class FTextureResource;

class FCanvasRasterizer
{
public:
	explicit FCanvasRasterizer(const FImage& Background);
	FCanvasRasterizer(int32 Width, int32 Height, const FLinearColor& Clear);

	void Draw(const FCanvasDrawCall& Call);
	// Writes the result as sRGB bytes into Target, resized to the rasteriser's size.
	void Resolve(FImage& Target) const;

	int32 GetWidth() const { return Width; }
	int32 GetHeight() const { return Height; }
	FLinearColor GetLinearPixel(int32 X, int32 Y) const;

	struct FVertex
	{
		FVector2D Position;
		FVector2D UV;
		FLinearColor Color = FLinearColor::White;
	};
	// What a triangle samples: a texture resource, a glyph coverage bitmap, or nothing (white).
	struct FSampler
	{
		const FTextureResource* Texture = nullptr;
		const FGlyphBitmap* Glyph = nullptr;
		bool bNearest = false;
		FLinearColor Sample(double U, double V) const;
	};
	void FillTriangle(const FVertex& A, const FVertex& B, const FVertex& C, const FSampler& Sampler, ESimpleElementBlendMode BlendMode);

private:
	void DrawTile(const FCanvasDrawCall& Call);
	void DrawTriangles(const FCanvasDrawCall& Call);
	void DrawLine(const FVector2D& From, const FVector2D& To, float Thickness, const FLinearColor& Color, const FMatrix& Transform);
	void DrawText(const FCanvasDrawCall& Call);
	void DrawTextPass(const FCanvasDrawCall& Call, const FVector2D& Origin, const FLinearColor& Color);
	void FillQuad(const FVertex Corners[4], const FSampler& Sampler, ESimpleElementBlendMode BlendMode);
	void BlendPixel(int32 X, int32 Y, const FLinearColor& Source, ESimpleElementBlendMode BlendMode);

	int32 Width = 0;
	int32 Height = 0;
	TArray<FLinearColor> Pixels;
};
