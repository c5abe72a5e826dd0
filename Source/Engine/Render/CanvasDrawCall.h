#pragma once
// One recorded canvas draw, in the order it was made: the kind, what was asked for and the canvas
// transform then in force. The rasteriser draws from these; tests read them.
#include "Engine/Render/CanvasItem.h"
#include "Engine/Render/Matrix.h"

enum class ECanvasDrawKind : uint8
{
	Tile,
	Triangles,
	Line,
	Box,
	Text,
};

struct FCanvasDrawCall
{
	ECanvasDrawKind Kind = ECanvasDrawKind::Tile;
	FMatrix Transform;
	FLinearColor Color = FLinearColor::White;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent;
	// Render batch the call belongs to (a new one starts when the kind family, texture, font or blend changes).
	int32 BatchIndex = 0;

	// Tiles and triangles; null draws white.
	TWeakObjectPtr<const UTexture2D> Texture;
	// Tiles and boxes: corner and size; lines: Position to EndPosition; texts: the position asked for.
	FVector2D Position;
	FVector2D Size;
	FVector2D EndPosition;
	FVector2D UV0 = FVector2D(0, 0);
	FVector2D UV1 = FVector2D(1, 1);
	double Rotation = 0;
	FVector2D PivotPoint = FVector2D(0.5, 0.5);
	float Thickness = 1.f;
	TArray<FCanvasUVTri> Triangles;

	// Texts.
	FString Text;
	FSlateFontInfo Font; // always resolved to a font
	FVector2D Scale = FVector2D(1, 1);
	bool bCentreX = false;
	bool bCentreY = false;
	bool bShadow = false;
	FVector2D ShadowOffset = FVector2D(1, 1);
	FLinearColor ShadowColor = FLinearColor::Black;
	bool bOutlined = false;
	FLinearColor OutlineColor = FLinearColor::Black;
	float DPIScale = 1.f;
	// Measured size in canvas units, and the top-left corner after centring.
	FVector2D TextSize;
	FVector2D TextOrigin;
	bool operator==(const FCanvasDrawCall&) const = default;
};
