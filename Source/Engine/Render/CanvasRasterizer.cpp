/*
 * Draws recorded canvas calls on the CPU into a buffer of linear float colours, converting from
 * and to 8-bit sRGB only when a picture is loaded or resolved. Draw breaks each call into
 * screen-space triangles, which all go through FillTriangle to find the covered pixels and
 * BlendPixel to change them. Calls must be drawn in recorded order, because each one blends with
 * what earlier ones left in Pixels. Resolve only reads the buffer.
 */
#include "Engine/Render/CanvasRasterizer.h"

#include "Engine/Render/CanvasDrawCall.h"
#include "Engine/Render/CanvasGeometry.h"
#include "Engine/Render/ColorSpace.h"
#include "Engine/Render/FontFace.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Texture2D.h"

namespace
{
	// Twice the signed area of the triangle A, B, P. It is positive when P lies below an edge
	// running right (y down): A (0, 0), B (4, 0), P (0, 4) gives 16. FillTriangle uses it for the
	// winding, the inside test and the vertex weights.
	double Edge(const FVector2D& A, const FVector2D& B, double PX, double PY)
	{
		return (B.X - A.X) * (PY - A.Y) - (B.Y - A.Y) * (PX - A.X);
	}

	// Top or left edge of a triangle wound with positive area (y down): pixels exactly on it are inside.
	bool IsTopLeft(const FVector2D& A, const FVector2D& B)
	{
		const double DX = B.X - A.X;
		const double DY = B.Y - A.Y;
		return (DY == 0 && DX > 0) || DY < 0;
	}

	FLinearColor Multiply(const FLinearColor& A, const FLinearColor& B)
	{
		return FLinearColor(A.R * B.R, A.G * B.G, A.B * B.B, A.A * B.A);
	}

	FLinearColor WithAlphaScaled(FLinearColor C, float Alpha)
	{
		C.A *= Alpha;
		return C;
	}
}

// A glyph yields white with its coverage as alpha, so multiplying by the vertex colour tints it.
// With neither glyph nor texture the result is plain white, which leaves the vertex colour
// unchanged.
FLinearColor FCanvasRasterizer::FSampler::Sample(double U, double V) const
{
	if (Glyph)
	{
		if (Glyph->Width <= 0 || Glyph->Height <= 0) return FLinearColor(1, 1, 1, 0);
		auto Coverage = [&](int32 X, int32 Y) -> float
		{
			// Reading zero beyond the bitmap lets filtered glyph edges fade out, and keeps the
			// neighbour lookups at X0 + 1 and Y0 + 1 within the array.
			if (X < 0 || Y < 0 || X >= Glyph->Width || Y >= Glyph->Height) return 0.f;
			return Glyph->Coverage[size_t(Y) * size_t(Glyph->Width) + size_t(X)] / 255.f;
		};
		const double PX = U * Glyph->Width;
		const double PY = V * Glyph->Height;
		if (bNearest) return FLinearColor(1, 1, 1, Coverage(FMath::FloorToInt(PX), FMath::FloorToInt(PY)));
		// Texel centres lie at half coordinates, so the half is taken off before choosing
		// neighbours. PX = 2.5 gives X0 = 2 and AX = 0, texel 2 alone; PX = 3 gives an even mix of
		// texels 2 and 3.
		const double FX = PX - 0.5, FY = PY - 0.5;
		const int32 X0 = FMath::FloorToInt(FX), Y0 = FMath::FloorToInt(FY);
		const float AX = float(FX - X0), AY = float(FY - Y0);
		const float Top = Coverage(X0, Y0) * (1 - AX) + Coverage(X0 + 1, Y0) * AX;
		const float Bottom = Coverage(X0, Y0 + 1) * (1 - AX) + Coverage(X0 + 1, Y0 + 1) * AX;
		return FLinearColor(1, 1, 1, Top * (1 - AY) + Bottom * AY);
	}
	if (Texture) return Texture->Sample(U, V);
	return FLinearColor::White;
}

FCanvasRasterizer::FCanvasRasterizer(const FImage& Background)
	: Width(Background.Width), Height(Background.Height)
{
	// The sizes are clamped before the cast, since a negative one would become a huge size_t.
	Pixels.resize(size_t(FMath::Max(Width, 0)) * size_t(FMath::Max(Height, 0)));
	if (!Background.IsValid()) return;
	for (size_t I = 0; I < Pixels.size(); ++I)
	{
		const uint8* P = Background.Pixels.data() + I * 4;
		// Only the colour channels are sRGB encoded; alpha is a plain fraction of 255.
		Pixels[I] = FLinearColor(ColorSpace::SRGBToLinear(P[0]), ColorSpace::SRGBToLinear(P[1]), ColorSpace::SRGBToLinear(P[2]), P[3] / 255.f);
	}
}

FCanvasRasterizer::FCanvasRasterizer(int32 InWidth, int32 InHeight, const FLinearColor& Clear)
	: Width(FMath::Max(InWidth, 0)), Height(FMath::Max(InHeight, 0))
{
	Pixels.assign(size_t(Width) * size_t(Height), Clear);
}

FLinearColor FCanvasRasterizer::GetLinearPixel(int32 X, int32 Y) const
{
	if (X < 0 || Y < 0 || X >= Width || Y >= Height) return FLinearColor::Transparent;
	return Pixels[size_t(Y) * size_t(Width) + size_t(X)];
}

void FCanvasRasterizer::Resolve(FImage& Target) const
{
	// A target that already has the right size keeps its storage, and every pixel of it is then
	// overwritten, alpha included.
	if (Target.Width != Width || Target.Height != Height) Target.Init(Width, Height);
	for (size_t I = 0; I < Pixels.size(); ++I)
	{
		const FLinearColor& C = Pixels[I];
		uint8* P = Target.Pixels.data() + I * 4;
		P[0] = ColorSpace::LinearToSRGB(C.R);
		P[1] = ColorSpace::LinearToSRGB(C.G);
		P[2] = ColorSpace::LinearToSRGB(C.B);
		// Clamping comes before the narrowing cast, which would otherwise wrap: 256 would turn
		// into 0.
		P[3] = uint8(FMath::RoundToInt(FMath::Clamp(C.A, 0.f, 1.f) * 255.f));
	}
}

// Does no bounds check: X and Y must already lie inside the buffer, which FillTriangle ensures by
// clamping its loops. Only the alpha is clamped here; colours may go above 1.
void FCanvasRasterizer::BlendPixel(int32 X, int32 Y, const FLinearColor& Source, ESimpleElementBlendMode BlendMode)
{
	FLinearColor& D = Pixels[size_t(Y) * size_t(Width) + size_t(X)];
	const float A = FMath::Clamp(Source.A, 0.f, 1.f);
	switch (BlendMode)
	{
	case SE_BLEND_Opaque:
		D = FLinearColor(Source.R, Source.G, Source.B, 1.f);
		break;
	case SE_BLEND_Masked:
		if (A >= 0.5f) D = FLinearColor(Source.R, Source.G, Source.B, 1.f);
		break;
	case SE_BLEND_Additive:
		// Additive and modulate change colour only and leave the destination's alpha as it was.
		// Sums are not capped, so a later modulate still sees the full value.
		D.R += Source.R * A;
		D.G += Source.G * A;
		D.B += Source.B * A;
		break;
	case SE_BLEND_Modulate:
		D.R *= Source.R;
		D.G *= Source.G;
		D.B *= Source.B;
		break;
	case SE_BLEND_AlphaComposite:
		// The source colour already includes its alpha, so unlike the translucent case it is not
		// multiplied by A again.
		D.R = Source.R + D.R * (1 - A);
		D.G = Source.G + D.G * (1 - A);
		D.B = Source.B + D.B * (1 - A);
		D.A = A + D.A * (1 - A);
		break;
	case SE_BLEND_Translucent:
	default:
		if (A <= 0.f) return;
		// Blending is done on linear values. Alpha builds up towards 1: a source of 0.5 over a
		// destination of 0.5 gives 0.75.
		D.R = Source.R * A + D.R * (1 - A);
		D.G = Source.G * A + D.G * (1 - A);
		D.B = Source.B * A + D.B * (1 - A);
		D.A = A + D.A * (1 - A);
		break;
	}
}

void FCanvasRasterizer::FillTriangle(const FVertex& InA, const FVertex& InB, const FVertex& InC, const FSampler& Sampler, ESimpleElementBlendMode BlendMode)
{
	if (Width <= 0 || Height <= 0) return;
	const FVertex* A = &InA;
	const FVertex* B = &InB;
	const FVertex* C = &InC;
	double Area = Edge(A->Position, B->Position, C->Position.X, C->Position.Y);
	// A triangle without area covers no pixel and would make the weights below divide by zero; the
	// finite test also stops broken coordinates here.
	if (!FMath::IsFinite(Area) || Area == 0) return;
	// Mirroring transforms and negative sizes reverse the winding. Swapping whole vertices
	// restores a positive area and keeps each position with its own UV and colour.
	if (Area < 0)
	{
		std::swap(B, C);
		Area = -Area;
	}
	const double MinX = FMath::Min(A->Position.X, FMath::Min(B->Position.X, C->Position.X));
	const double MaxX = FMath::Max(A->Position.X, FMath::Max(B->Position.X, C->Position.X));
	const double MinY = FMath::Min(A->Position.Y, FMath::Min(B->Position.Y, C->Position.Y));
	const double MaxY = FMath::Max(A->Position.Y, FMath::Max(B->Position.Y, C->Position.Y));
	// Pixel X is sampled at X + 0.5, hence the half taken off. The range is slightly loose, and
	// the edge tests decide: an extent of 2.2 to 5 scans columns 1 to 5.
	const int32 X0 = FMath::Clamp(FMath::FloorToInt(MinX - 0.5), 0, Width - 1);
	const int32 X1 = FMath::Clamp(FMath::CeilToInt(MaxX - 0.5), 0, Width - 1);
	const int32 Y0 = FMath::Clamp(FMath::FloorToInt(MinY - 0.5), 0, Height - 1);
	const int32 Y1 = FMath::Clamp(FMath::CeilToInt(MaxY - 0.5), 0, Height - 1);
	// Clamping folds an off-screen triangle onto the border pixels, where the edge tests would
	// reject all of it; returning here saves that scan.
	if (MaxX < 0 || MaxY < 0 || MinX > Width || MinY > Height) return;

	const bool bTopLeftA = IsTopLeft(B->Position, C->Position); // edge opposite A
	const bool bTopLeftB = IsTopLeft(C->Position, A->Position);
	const bool bTopLeftC = IsTopLeft(A->Position, B->Position);
	const bool bSameColor = A->Color == B->Color && B->Color == C->Color;
	const bool bUntextured = !Sampler.Texture && !Sampler.Glyph;

	for (int32 Y = Y0; Y <= Y1; ++Y)
	{
		const double PY = Y + 0.5;
		for (int32 X = X0; X <= X1; ++X)
		{
			const double PX = X + 0.5;
			const double WA = Edge(B->Position, C->Position, PX, PY);
			const double WB = Edge(C->Position, A->Position, PX, PY);
			const double WC = Edge(A->Position, B->Position, PX, PY);
			if (WA < 0 || WB < 0 || WC < 0) continue;
			// Triangles that share an edge run along it in opposite directions, so just one of
			// them owns a pixel centre lying exactly on it. Without this rule a translucent quad
			// would show its diagonal, blended twice.
			if ((WA == 0 && !bTopLeftA) || (WB == 0 && !bTopLeftB) || (WC == 0 && !bTopLeftC)) continue;
			// Each weight comes from the edge opposite its vertex, and the three add up to 1. An
			// area of 16 with edge values 8, 4 and 4 weighs the vertices 0.5, 0.25 and 0.25.
			const double LA = WA / Area, LB = WB / Area, LC = WC / Area;
			FLinearColor Color = bSameColor ? A->Color
			                                : A->Color * float(LA) + B->Color * float(LB) + C->Color * float(LC);
			if (!bUntextured)
			{
				const double U = A->UV.X * LA + B->UV.X * LB + C->UV.X * LC;
				const double V = A->UV.Y * LA + B->UV.Y * LB + C->UV.Y * LC;
				Color = Multiply(Color, Sampler.Sample(U, V));
			}
			BlendPixel(X, Y, Color, BlendMode);
		}
	}
}

// The corners must be given in order around the quad, as the split runs from corner 0 to corner 2.
// Either direction works, since FillTriangle corrects the winding.
void FCanvasRasterizer::FillQuad(const FVertex Corners[4], const FSampler& Sampler, ESimpleElementBlendMode BlendMode)
{
	FillTriangle(Corners[0], Corners[1], Corners[2], Sampler, BlendMode);
	FillTriangle(Corners[0], Corners[2], Corners[3], Sampler, BlendMode);
}

void FCanvasRasterizer::Draw(const FCanvasDrawCall& Call)
{
	switch (Call.Kind)
	{
	case ECanvasDrawKind::Tile: DrawTile(Call); break;
	case ECanvasDrawKind::Triangles: DrawTriangles(Call); break;
	case ECanvasDrawKind::Line: DrawLine(Call.Position, Call.EndPosition, Call.Thickness, Call.Color, Call.Transform); break;
	case ECanvasDrawKind::Box:
	{
		// The sides come in canvas units, and DrawLine applies the transform to each of them.
		FVector2D Sides[4][2];
		CanvasGeometry::GetBoxSides(Call, Sides);
		for (const auto& Side : Sides) DrawLine(Side[0], Side[1], Call.Thickness, Call.Color, Call.Transform);
		break;
	}
	case ECanvasDrawKind::Text: DrawText(Call); break;
	}
}

void FCanvasRasterizer::DrawTile(const FCanvasDrawCall& Call)
{
	// Only a zero size is skipped. A negative one draws the tile mirrored, extending left of or
	// above Position.
	if (Call.Size.X == 0 || Call.Size.Y == 0) return;
	const UTexture2D* Texture = Call.Texture.Get();
	FSampler Sampler;
	if (Texture)
	{
		// A texture without a render resource has nothing to show yet.
		Sampler.Texture = Texture->GetResource();
		if (!Sampler.Texture) return;
	}
	FVector2D Screen[4], UV[4];
	CanvasGeometry::GetTileCorners(Call, Screen, UV);
	FVertex Corners[4];
	for (int32 I = 0; I < 4; ++I) Corners[I] = {Screen[I], UV[I], Call.Color};
	FillQuad(Corners, Sampler, Call.BlendMode);
}

void FCanvasRasterizer::DrawTriangles(const FCanvasDrawCall& Call)
{
	FSampler Sampler;
	if (const UTexture2D* Texture = Call.Texture.Get())
	{
		Sampler.Texture = Texture->GetResource();
		if (!Sampler.Texture) return;
	}
	// Colour comes from the vertices here, and Call.Color is not used. Later triangles in the list
	// blend over earlier ones.
	for (const FCanvasUVTri& Tri : Call.Triangles)
	{
		const FVertex A{Call.Transform.TransformPoint2D(Tri.V0_Pos), Tri.V0_UV, Tri.V0_Color};
		const FVertex B{Call.Transform.TransformPoint2D(Tri.V1_Pos), Tri.V1_UV, Tri.V1_Color};
		const FVertex C{Call.Transform.TransformPoint2D(Tri.V2_Pos), Tri.V2_UV, Tri.V2_Color};
		FillTriangle(A, B, C, Sampler, Call.BlendMode);
	}
}

void FCanvasRasterizer::DrawLine(const FVector2D& From, const FVector2D& To, float Thickness, const FLinearColor& Color, const FMatrix& Transform)
{
	FVector2D Screen[4];
	CanvasGeometry::GetLineCorners(From, To, Thickness, Transform, Screen);
	const FVertex Corners[4] = {{Screen[0], {}, Color}, {Screen[1], {}, Color}, {Screen[2], {}, Color}, {Screen[3], {}, Color}};
	// Line and box items carry no blend mode, so both are always drawn translucent. The empty
	// sampler makes the UVs irrelevant.
	FillQuad(Corners, FSampler(), SE_BLEND_Translucent);
}

void FCanvasRasterizer::DrawText(const FCanvasDrawCall& Call)
{
	const UFont* Font = Call.Font.FontObject.Get();
	if (!Font || Call.Text.empty()) return;
	// The backing passes go first so that the text itself lands on top. An outline takes the place
	// of a shadow when both are set.
	if (Call.bOutlined)
	{
		static const int32 Offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
		const FLinearColor Outline = WithAlphaScaled(Call.OutlineColor, Call.Color.A);
		// The offsets are added before the transform, so a canvas scale of 2 moves each outline
		// copy by two screen pixels.
		for (const auto& O : Offsets) DrawTextPass(Call, Call.TextOrigin + FVector2D(O[0], O[1]), Outline);
	}
	else if (Call.bShadow)
		DrawTextPass(Call, Call.TextOrigin + Call.ShadowOffset, WithAlphaScaled(Call.ShadowColor, Call.Color.A));
	DrawTextPass(Call, Call.TextOrigin, Call.Color);
}

void FCanvasRasterizer::DrawTextPass(const FCanvasDrawCall& Call, const FVector2D& Origin, const FLinearColor& Color)
{
	const UFont* Font = Call.Font.FontObject.Get();
	const UFontFace* Face = Font ? Font->GetFace(Call.Font.TypefaceFontName) : nullptr;
	if (!Face) return;
	const FMatrix& M = Call.Transform;
	// Glyphs are rendered at their size on screen: the item's scale times the transform's axis scales.
	const FVector2D AxisX(M.M[0][0], M.M[0][1]);
	const FVector2D AxisY(M.M[1][0], M.M[1][1]);
	const double TransformScaleX = AxisX.Size();
	const double TransformScaleY = AxisY.Size();
	// A collapsed axis would show nothing, and the unit axes below divide by these lengths.
	if (TransformScaleX <= 0 || TransformScaleY <= 0) return;
	const FVector2D UnitX = AxisX / TransformScaleX;
	const FVector2D UnitY = AxisY / TransformScaleY;
	const float BasePixels = UFont::PointsToPixels(Call.Font.Size, Call.DPIScale);
	// A base of 16 pixels with an item scale of 1.5 and a transform scale of 2 gives 48. The
	// layout is then already in screen pixels, so glyph offsets are stepped along the unit axes;
	// using the full transform would apply its scale twice.
	const float PixelsX = float(BasePixels * Call.Scale.X * TransformScaleX);
	const float PixelsY = float(BasePixels * Call.Scale.Y * TransformScaleY);
	const FTextLayout Layout = Face->LayoutText(Call.Text, PixelsX, PixelsY, true);
	const FVector2D ScreenOrigin = M.TransformPoint2D(Origin);
	// An exact comparison: rotated, skewed or mirrored text takes the filtered path and is not
	// snapped to whole pixels.
	const bool bAxisAligned = UnitX == FVector2D(1, 0) && UnitY == FVector2D(0, 1);

	for (const FGlyphPlacement& Glyph : Layout.Glyphs)
	{
		const FGlyphBitmap* Bitmap = Face->GetGlyphBitmap(Glyph.CodePoint, PixelsX, PixelsY);
		// Skipping a glyph does not shift the rest, as each one's pen position is already fixed by
		// the layout.
		if (!Bitmap) continue;
		const double LocalX = Glyph.PenX + Bitmap->OffsetX;
		const double LocalY = Glyph.BaselineY + Bitmap->OffsetY;
		FSampler Sampler;
		Sampler.Glyph = Bitmap;
		FVector2D TopLeft = ScreenOrigin + UnitX * LocalX + UnitY * LocalY;
		if (bAxisAligned)
		{
			// Whole-pixel placement keeps each coverage texel on one screen pixel.
			TopLeft = FVector2D(std::floor(TopLeft.X + 0.5), std::floor(TopLeft.Y + 0.5));
			// After snapping, the centre of the glyph's pixel column k falls at k + 0.5 in the
			// bitmap, so rounding down picks texel k without blurring.
			Sampler.bNearest = true;
		}
		const FVector2D Right = UnitX * double(Bitmap->Width);
		const FVector2D Down = UnitY * double(Bitmap->Height);
		const FVertex Corners[4] = {
			{TopLeft, FVector2D(0, 0), Color},
			{TopLeft + Right, FVector2D(1, 0), Color},
			{TopLeft + Right + Down, FVector2D(1, 1), Color},
			{TopLeft + Down, FVector2D(0, 1), Color},
		};
		FillQuad(Corners, Sampler, Call.BlendMode);
	}
}
