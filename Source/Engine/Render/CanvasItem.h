#pragma once
// The items a canvas draws: textured tiles, triangle lists, lines, boxes and texts. Game code builds
// them (and may keep them, as the HUD's draw queue does) and hands them to UCanvas::DrawItem.
#include "Engine/Core/Math.h"
#include "Engine/Render/Font.h"

class UTexture2D;

enum ESimpleElementBlendMode : int32
{
	SE_BLEND_Opaque = 0,
	SE_BLEND_Masked,        // drawn opaque where alpha is at least one half, else not at all
	SE_BLEND_Translucent,   // alpha blending
	SE_BLEND_Additive,      // colour times alpha added
	SE_BLEND_Modulate,      // destination multiplied by the colour
	SE_BLEND_AlphaComposite // premultiplied colour over the destination
};

struct FCanvasUVTri
{
	FVector2D V0_Pos, V1_Pos, V2_Pos;
	FVector2D V0_UV, V1_UV, V2_UV;
	FLinearColor V0_Color = FLinearColor::White, V1_Color = FLinearColor::White, V2_Color = FLinearColor::White;
	bool operator==(const FCanvasUVTri&) const = default;
};

// A rectangle, textured or flat (no texture draws white times the colour). Texture coordinates run
// from UV0 to UV1; Rotation (degrees, clockwise on screen) turns it about PivotPoint (fractions of Size).
struct FCanvasTileItem
{
	FVector2D Position;
	FVector2D Size;
	FVector2D UV0 = FVector2D(0, 0);
	FVector2D UV1 = FVector2D(1, 1);
	const UTexture2D* Texture = nullptr;
	FLinearColor Color = FLinearColor::White;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent;
	double Rotation = 0;
	FVector2D PivotPoint = FVector2D(0.5, 0.5);

	FCanvasTileItem() = default;
	FCanvasTileItem(const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor)
		: Position(InPosition), Size(InSize), Color(InColor) {}
	FCanvasTileItem(const FVector2D& InPosition, const UTexture2D* InTexture, const FVector2D& InSize, const FLinearColor& InColor)
		: Position(InPosition), Size(InSize), Texture(InTexture), Color(InColor) {}
	FCanvasTileItem(const FVector2D& InPosition, const UTexture2D* InTexture, const FVector2D& InSize, const FVector2D& InUV0, const FVector2D& InUV1, const FLinearColor& InColor)
		: Position(InPosition), Size(InSize), UV0(InUV0), UV1(InUV1), Texture(InTexture), Color(InColor) {}
	void SetColor(const FLinearColor& InColor) { Color = InColor; }
};

struct FCanvasTriangleItem
{
	TArray<FCanvasUVTri> TriangleList;
	const UTexture2D* Texture = nullptr;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent;

	FCanvasTriangleItem() = default;
	FCanvasTriangleItem(TArray<FCanvasUVTri> InTriangles, const UTexture2D* InTexture) : TriangleList(std::move(InTriangles)), Texture(InTexture) {}
};

// A line; a thickness of 1 or less is a one-pixel line whatever the transform, thicker lines scale with it.
struct FCanvasLineItem
{
	FVector2D Origin;
	FVector2D EndPos;
	float LineThickness = 1.f;
	FLinearColor Color = FLinearColor::White;

	FCanvasLineItem() = default;
	FCanvasLineItem(const FVector2D& InOrigin, const FVector2D& InEnd) : Origin(InOrigin), EndPos(InEnd) {}
	void SetColor(const FLinearColor& InColor) { Color = InColor; }
};

// The outline of a rectangle.
struct FCanvasBoxItem
{
	FVector2D Position;
	FVector2D Size;
	float LineThickness = 1.f;
	FLinearColor Color = FLinearColor::White;

	FCanvasBoxItem() = default;
	FCanvasBoxItem(const FVector2D& InPosition, const FVector2D& InSize) : Position(InPosition), Size(InSize) {}
	void SetColor(const FLinearColor& InColor) { Color = InColor; }
};

// UTF-8 text with its top-left corner at Position ('\n' starts a new line). The shadow and the outline
// take the text's alpha times their own.
struct FCanvasTextItem
{
	FVector2D Position;
	FString Text;
	FSlateFontInfo Font;
	FLinearColor Color = FLinearColor::White;
	FVector2D Scale = FVector2D(1, 1);
	bool bCentreX = false;
	bool bCentreY = false;
	bool bShadow = false;
	FVector2D ShadowOffset = FVector2D(1, 1);
	FLinearColor ShadowColor = FLinearColor::Black;
	bool bOutlined = false;
	FLinearColor OutlineColor = FLinearColor::Black;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent;

	FCanvasTextItem() = default;
	FCanvasTextItem(const FVector2D& InPosition, FString InText, const FSlateFontInfo& InFont, const FLinearColor& InColor)
		: Position(InPosition), Text(std::move(InText)), Font(InFont), Color(InColor) {}
	// Draws at the font's legacy size.
	FCanvasTextItem(const FVector2D& InPosition, FString InText, const UFont* InFont, const FLinearColor& InColor)
		: Position(InPosition), Text(std::move(InText)), Font(InFont, InFont ? InFont->LegacyFontSize : 10.f), Color(InColor) {}
	void EnableShadow(const FLinearColor& InColor, const FVector2D& InOffset = FVector2D(1, 1))
	{
		bShadow = true;
		ShadowColor = InColor;
		ShadowOffset = InOffset;
	}
	void DisableShadow() { bShadow = false; }
	void SetColor(const FLinearColor& InColor) { Color = InColor; }
};
