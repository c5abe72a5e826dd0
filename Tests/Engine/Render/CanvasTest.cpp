/*
 * Checks what a canvas records and computes apart from its pixels: draw calls, batch numbers, the
 * transform stack, projection and text measuring. Draw methods append entries that keep the state
 * current at the time of the call, and the tests read them back through GetDrawCalls. Text sizes
 * are mostly compared with each other instead of with fixed numbers, since they depend on the
 * font. Only the missing font test rasterizes, to see that fallback text leaves visible pixels.
 */
#include <gtest/gtest.h>

#include "Engine/Render/Canvas.h"
#include "Engine/Render/Font.h"
#include "Engine/Render/FontFace.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Texture2D.h"

namespace
{
	UCanvas* MakeCanvas(int32 W = 64, int32 H = 48)
	{
		UCanvas* Canvas = NewObject<UCanvas>();
		Canvas->Init(W, H);
		return Canvas;
	}
}

TEST(CanvasRecording, CallsKeepOrderKindAndParameters)
{
	UCanvas* Canvas = MakeCanvas();
	UTexture2D* Texture = UTexture2D::CreateTransient(4, 2);
	Texture->UpdateResource();

	// The two UV arguments are an origin and a size, while the call records two corners: 0.25 +
	// 0.5 gives 0.75 and 0 + 1 gives 1 for UV1.
	Canvas->K2_DrawTexture(Texture, FVector2D(1, 2), FVector2D(30, 40), FVector2D(0.25, 0), FVector2D(0.5, 1), FLinearColor::Red, SE_BLEND_Additive, 45.f);
	Canvas->K2_DrawLine(FVector2D(0, 0), FVector2D(10, 5), 2.5f, FLinearColor::Green);
	Canvas->PushRelativeTransform(FMatrix::MakeScale(2.0));
	Canvas->K2_DrawText(UFont::GetSmallFont(), "Ola", FVector2D(5, 6), FVector2D(1.5, 1.5), FLinearColor::Yellow, FLinearColor::Black, FVector2D(2, 2), true, false);
	// Popping before the box shows that each call keeps its own transform: the text still has the
	// scale of 2 afterwards, and the box has the identity.
	Canvas->PopTransform();
	Canvas->K2_DrawBox(FVector2D(3, 3), FVector2D(8, 9), 1.f, FLinearColor::Blue);
	TArray<FCanvasUVTri> Tris(1);
	Tris[0].V0_Pos = FVector2D(0, 0);
	Tris[0].V1_Pos = FVector2D(10, 0);
	Tris[0].V2_Pos = FVector2D(0, 8);
	Canvas->K2_DrawTriangle(nullptr, Tris);

	const TArray<FCanvasDrawCall>& Calls = Canvas->GetDrawCalls();
	// Pushing and popping transforms record nothing, so five draws give five entries. The assert
	// also guards the indexing below.
	ASSERT_EQ(Calls.size(), 5u);

	EXPECT_EQ(Calls[0].Kind, ECanvasDrawKind::Tile);
	EXPECT_EQ(Calls[0].Texture.Get(), Texture);
	EXPECT_EQ(Calls[0].Position, FVector2D(1, 2));
	EXPECT_EQ(Calls[0].Size, FVector2D(30, 40));
	EXPECT_EQ(Calls[0].UV0, FVector2D(0.25, 0));
	EXPECT_EQ(Calls[0].UV1, FVector2D(0.75, 1));
	EXPECT_EQ(Calls[0].BlendMode, SE_BLEND_Additive);
	EXPECT_EQ(Calls[0].Rotation, 45.0);
	EXPECT_EQ(Calls[0].Color, FLinearColor::Red);

	EXPECT_EQ(Calls[1].Kind, ECanvasDrawKind::Line);
	EXPECT_EQ(Calls[1].EndPosition, FVector2D(10, 5));
	EXPECT_FLOAT_EQ(Calls[1].Thickness, 2.5f);

	EXPECT_EQ(Calls[2].Kind, ECanvasDrawKind::Text);
	EXPECT_EQ(Calls[2].Text, "Ola");
	EXPECT_EQ(Calls[2].Font.FontObject.Get(), UFont::GetSmallFont());
	// The text scale of 1.5 is not folded into the font size, which stays the font's own.
	EXPECT_FLOAT_EQ(Calls[2].Font.Size, UFont::GetSmallFont()->LegacyFontSize);
	EXPECT_TRUE(Calls[2].bShadow);
	EXPECT_EQ(Calls[2].ShadowOffset, FVector2D(2, 2));
	EXPECT_EQ(Calls[2].Transform, FMatrix::MakeScale(2.0));
	// Centred horizontally on the position asked for, at its measured width.
	EXPECT_GT(Calls[2].TextSize.X, 0);
	// The origin is in the units passed in, before the pushed scale of 2: a text 30 wide would
	// start at 5 - 15 = -10.
	EXPECT_DOUBLE_EQ(Calls[2].TextOrigin.X, 5 - Calls[2].TextSize.X / 2);
	EXPECT_DOUBLE_EQ(Calls[2].TextOrigin.Y, 6);

	EXPECT_EQ(Calls[3].Kind, ECanvasDrawKind::Box);
	EXPECT_EQ(Calls[3].Transform, FMatrix::Identity);
	EXPECT_EQ(Calls[4].Kind, ECanvasDrawKind::Triangles);
	// The corners (0, 0), (10, 0) and (0, 8) span 10 by 8, which is recorded as the size.
	EXPECT_EQ(Calls[4].Size, FVector2D(10, 8));

	Canvas->Reset();
	EXPECT_TRUE(Canvas->GetDrawCalls().empty());
	EXPECT_EQ(Canvas->GetNumBatches(), 0);
}

TEST(CanvasRecording, EmptyTextIsNotRecordedAndNullFontFallsBack)
{
	UCanvas* Canvas = MakeCanvas();
	Canvas->K2_DrawText(nullptr, "", FVector2D(0, 0));
	EXPECT_TRUE(Canvas->GetDrawCalls().empty());
	// DrawText returns the height of the text it drew. Both calls get a null font, so both must
	// fall back to the same one.
	EXPECT_FLOAT_EQ(Canvas->DrawText(nullptr, "x", 0, 0), float(Canvas->K2_StrLen(nullptr, "x").Y));
	ASSERT_EQ(Canvas->GetDrawCalls().size(), 1u);
	EXPECT_EQ(Canvas->GetDrawCalls()[0].Font.FontObject.Get(), UFont::GetSmallFont());
}

TEST(CanvasRecording, BatchesBreakOnTextureKindAndBlend)
{
	UCanvas* Canvas = MakeCanvas();
	UTexture2D* A = UTexture2D::CreateTransient(2, 2);
	UTexture2D* B = UTexture2D::CreateTransient(2, 2);
	const FVector2D P(0, 0), S(4, 4);
	Canvas->DrawItem(FCanvasTileItem(P, A, S, FLinearColor::White)); // batch 0
	Canvas->DrawItem(FCanvasTileItem(P, A, S, FLinearColor::Red));   // same batch
	Canvas->DrawItem(FCanvasTileItem(P, B, S, FLinearColor::White)); // 1: texture changed
	Canvas->K2_DrawLine(P, S);                                       // 2: lines
	Canvas->K2_DrawBox(P, S);                                        // still lines
	Canvas->DrawItem(FCanvasTileItem(P, S, FLinearColor::White));    // 3: white texture
	Canvas->DrawItem(FCanvasTileItem(P, UTexture2D::GetWhiteTexture(), S, FLinearColor::White)); // same
	FCanvasTileItem Additive(P, S, FLinearColor::White);
	Additive.BlendMode = SE_BLEND_Additive;
	Canvas->DrawItem(Additive); // 4: blend changed
	// Eight calls make five batches, numbered from 0. Calls 1, 4 and 6, checked below, are each
	// the second member of their batch.
	EXPECT_EQ(Canvas->GetNumBatches(), 5);
	EXPECT_EQ(Canvas->GetDrawCalls()[1].BatchIndex, 0);
	EXPECT_EQ(Canvas->GetDrawCalls()[4].BatchIndex, 2);
	EXPECT_EQ(Canvas->GetDrawCalls()[6].BatchIndex, 3);
}

TEST(CanvasTransform, RelativePushComposesAndBaseNeverPops)
{
	UCanvas* Canvas = MakeCanvas();
	Canvas->PushRelativeTransform(FMatrix::MakeTranslation(FVector(10, 0, 0)));
	Canvas->PushRelativeTransform(FMatrix::MakeScale(2.0));
	// The newer push applies first: scale, then the older translation.
	const FVector P = Canvas->GetTransform().TransformPosition(FVector(1, 1, 0));
	// (1, 1, 0) scales to (2, 2, 0) and then moves to (12, 2, 0). The opposite order would give
	// (22, 2, 0).
	EXPECT_EQ(P, FVector(12, 2, 0));
	EXPECT_EQ(Canvas->GetTransformDepth(), 2);
	// An absolute push replaces the current transform instead of composing with it, yet still adds
	// a level to the stack.
	Canvas->PushAbsoluteTransform(FMatrix::Identity);
	EXPECT_EQ(Canvas->GetTransform(), FMatrix::Identity);
	// Three pushes are met by five pops; the two extra ones must leave the base transform and a
	// depth of 0.
	for (int32 I = 0; I < 5; ++I) Canvas->PopTransform();
	EXPECT_EQ(Canvas->GetTransformDepth(), 0);
	EXPECT_EQ(Canvas->GetTransform(), FMatrix::Identity);

	// Rotation, uneven scale and translation together make the inverse undo every part, not just a
	// transpose. The tolerance allows for rounding.
	const FMatrix M = FMatrix::MakeRotationZ(30) * FMatrix::MakeScale(3, 2, 1) * FMatrix::MakeTranslation(FVector(5, -7, 1));
	EXPECT_TRUE((M * M.Inverse()).TransformPosition(FVector(3, 4, 5)).Equals(FVector(3, 4, 5), 1e-9));
}

TEST(CanvasProjection, ProjectsThroughTheViewAndBack)
{
	UCanvas* Canvas = MakeCanvas(200, 100);
	// Without a view everything lands in the middle at depth 0.
	EXPECT_EQ(Canvas->Project(FVector(5, 5, 5)), FVector(100, 50, 0));
	FVector Origin, Direction;
	EXPECT_FALSE(Canvas->Deproject(FVector2D(1, 1), Origin, Direction));

	// A simple perspective looking down +X: clip = (y, z, near, x) so depth falls with distance.
	FMatrix View;
	// Points are row vectors, so column c of the matrix yields clip component c. The point (100,
	// 50, 25) becomes clip (50, 25, 10, 100), and dividing by w = 100 gives (0.5, 0.25, 0.1). On
	// 200 x 100 that is x = (1 + 0.5) / 2 * 200 = 150 and y = (1 - 0.25) / 2 * 100 = 37.5.
	View.M[0][0] = 0; View.M[1][0] = 1; View.M[2][0] = 0;
	View.M[0][1] = 0; View.M[1][1] = 0; View.M[2][1] = 1;
	View.M[0][2] = 0; View.M[1][2] = 0; View.M[2][2] = 0; View.M[3][2] = 10;
	View.M[0][3] = 1; View.M[1][3] = 0; View.M[2][3] = 0; View.M[3][3] = 0;
	Canvas->SetViewProjection(View);
	const FVector Ahead = Canvas->Project(FVector(100, 50, 25));
	EXPECT_NEAR(Ahead.X, 150, 1e-9); // ndc x 0.5
	EXPECT_NEAR(Ahead.Y, 37.5, 1e-9); // ndc y 0.25, screen y grows downwards
	EXPECT_NEAR(Ahead.Z, 0.1, 1e-9);
	// Here w is -100; such a point reports depth 0 instead of a mirrored position's depth.
	EXPECT_EQ(Canvas->Project(FVector(-100, 0, 0)).Z, 0); // behind

	ASSERT_TRUE(Canvas->Deproject(FVector2D(Ahead.X, Ahead.Y), Origin, Direction));
	// The eye of this view sits at the world origin, so the ray through the pixel has the
	// direction of the projected point itself.
	EXPECT_TRUE(Direction.Equals(FVector(100, 50, 25).GetSafeNormal(), 1e-6));
}

TEST(CanvasTextMeasure, WidthsFollowTextAndScale)
{
	UCanvas* Canvas = MakeCanvas();
	const UFont* Font = UFont::GetMediumFont();
	// W0 and H0 start at 5 so that the zeros checked below prove StrLen writes its outputs for
	// empty text too.
	float W1 = 0, H1 = 0, W2 = 0, H2 = 0, WS = 0, HS = 0, W0 = 5, H0 = 5;
	Canvas->StrLen(Font, "Barracks", W1, H1);
	Canvas->StrLen(Font, "Barracks of the West", W2, H2);
	Canvas->TextSize(Font, "Barracks", WS, HS, 2.f, 1.f);
	Canvas->StrLen(Font, "", W0, H0);
	EXPECT_GT(W1, 0);
	EXPECT_GT(H1, 0);
	EXPECT_GT(W2, W1);
	EXPECT_FLOAT_EQ(H2, H1);
	// The two factors scale width and height separately: 2 and 1 double the width and leave the
	// height alone.
	EXPECT_NEAR(WS, 2 * W1, 1e-3);
	EXPECT_FLOAT_EQ(HS, H1);
	EXPECT_EQ(W0, 0);
	EXPECT_EQ(H0, 0);
	EXPECT_EQ(Canvas->K2_TextSize(Font, "Barracks", FVector2D(1, 3)).Y, Canvas->K2_StrLen(Font, "Barracks").Y * 3);

	// A second line adds one line spacing to the height; the width is the wider line's.
	const FVector2D Two = Canvas->K2_StrLen(Font, "ab\nBarracks");
	EXPECT_FLOAT_EQ(float(Two.X), W1);
	EXPECT_GT(Two.Y, 1.9 * H1);

	// Twice the DPI scale renders at twice the pixel size.
	const FVector2D AtOne = Canvas->MeasureText(FSlateFontInfo(Font, 12), "Barracks");
	Canvas->SetDPIScale(2.f);
	const FVector2D AtTwo = Canvas->MeasureText(FSlateFontInfo(Font, 12), "Barracks");
	EXPECT_NEAR(AtTwo.X, 2 * AtOne.X, 1e-3);
}

TEST(CanvasTextMeasure, AccentedCharactersAreOneGlyph)
{
	const UFont* Font = UFont::GetSmallFont();
	// Without real glyphs the widths below would come from fallback advances and say little about
	// the accented characters.
	ASSERT_TRUE(Font->GetFace() && Font->GetFace()->HasFontData()) << "DejaVu Sans (fonts-dejavu-core) is needed";
	UCanvas* Canvas = MakeCanvas();
	const double E = Canvas->K2_StrLen(Font, "e").X;
	const double EAcute = Canvas->K2_StrLen(Font, "\xC3\xA9").X; // é, two bytes
	const double CCedilla = Canvas->K2_StrLen(Font, "\xC3\xA7").X; // ç
	EXPECT_NEAR(EAcute, E, 0.5); // one glyph of about the width of e, not two replacement glyphs
	// Six bytes must measure as three characters, so the walk has to step over both bytes of each.
	EXPECT_NEAR(Canvas->K2_StrLen(Font, "\xC3\xA9\xC3\xA9\xC3\xA9").X, 3 * EAcute, 0.5);
	EXPECT_GT(CCedilla, 0);
	// A stray continuation byte still measures (as the replacement glyph) instead of breaking the walk.
	EXPECT_GT(Canvas->K2_StrLen(Font, "a\x80" "b").X, Canvas->K2_StrLen(Font, "ab").X);
}

TEST(CanvasTextMeasure, MissingFontFileUsesFallbackMetrics)
{
	UFont* Font = NewObject<UFont>();
	EXPECT_FALSE(Font->LoadFromFile("/nonexistent/Missing.ttf", 12.f));
	// A failed load still leaves a face, one without font data, so measuring and drawing have
	// something to work with.
	ASSERT_NE(Font->GetFace(), nullptr);
	EXPECT_FALSE(Font->GetFace()->HasFontData());
	// MeasureText takes points, while the fallback metrics are fractions of the pixel size, hence
	// the conversion.
	const float Pixels = UFont::PointsToPixels(12.f);
	const FVector2D Size = Font->MeasureText("abcd", 12.f);
	EXPECT_NEAR(Size.X, 4 * UFontFace::FallbackAdvance * Pixels, 1e-3);
	EXPECT_NEAR(Size.Y, (UFontFace::FallbackAscent - UFontFace::FallbackDescent) * Pixels, 1e-3);
	// Drawn text still shows (solid blocks), so a headless capture is not blank.
	UCanvas* Canvas = MakeCanvas(40, 30);
	Canvas->K2_DrawText(Font, "ab", FVector2D(2, 2));
	const FImage Image = Canvas->Rasterize();
	int32 Lit = 0;
	for (int32 Y = 0; Y < Image.Height; ++Y)
		for (int32 X = 0; X < Image.Width; ++X) Lit += Image.GetPixel(X, Y).R > 0;
	EXPECT_GT(Lit, 10);
}
