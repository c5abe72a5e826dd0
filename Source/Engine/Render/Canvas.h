#pragma once
// The 2D drawing surface of a frame. Draws are recorded in order (with the transform in force) rather
// than sent to a GPU; a frame's calls can be rasterised into an RGBA image, or shown by a window front
// end. Text is measured from the real font metrics, so layout is the same headless and on screen.
#include "Engine/Render/CanvasDrawCall.h"

struct FImage;
class UTexture2D;

struct FFontRenderInfo
{
	bool bClipText = false;
	bool bEnableShadow = false;
};

class UCanvas : public UObject
{
	VORN_CLASS(UCanvas, UObject)
public:
	// Size of the drawing area in pixels.
	float ClipX = 0;
	float ClipY = 0;
	int32 SizeX = 0;
	int32 SizeY = 0;
	// Colour of the calls that take none (DrawTile, DrawText).
	FColor DrawColor = FColor::White;

	// Sizes the canvas and starts a new frame.
	void Init(int32 InSizeX, int32 InSizeY);
	// Starts a new frame: forgets the recorded calls and the batch count, back to the identity transform.
	void Reset();

	// UI scale of the screen: text pixel sizes are points x 4/3 x this.
	void SetDPIScale(float Scale) { DPIScale = Scale > 0.f ? Scale : 1.f; }
	float GetDPIScale() const { return DPIScale; }

	// Transform stack: a relative push composes with the current transform (applied before it).
	void PushRelativeTransform(const FMatrix& Transform);
	void PushAbsoluteTransform(const FMatrix& Transform);
	// The base identity is never popped.
	void PopTransform();
	const FMatrix& GetTransform() const { return TransformStack.back(); }
	int32 GetTransformDepth() const { return int32(TransformStack.size()) - 1; }

	void DrawItem(const FCanvasTileItem& Item);
	void DrawItem(const FCanvasTriangleItem& Item);
	void DrawItem(const FCanvasLineItem& Item);
	void DrawItem(const FCanvasBoxItem& Item);
	void DrawItem(const FCanvasTextItem& Item);
	void DrawItem(const FCanvasTextItem& Item, const FVector2D& Position);
	void DrawItem(const FCanvasTileItem& Item, const FVector2D& Position);

	// A tile with texture coordinates in texels (U, V, UL, VL), in DrawColor. A null texture draws flat.
	void DrawTile(const UTexture2D* Texture, float X, float Y, float XL, float YL, float U, float V, float UL, float VL,
		ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent);
	// Text at the font's legacy size times the scales, in DrawColor. Returns the height drawn.
	float DrawText(const UFont* Font, const FString& Text, float X, float Y, float XScale = 1.f, float YScale = 1.f,
		const FFontRenderInfo& RenderInfo = FFontRenderInfo());

	void K2_DrawText(const UFont* Font, const FString& Text, FVector2D ScreenPosition, FVector2D Scale = FVector2D(1, 1),
		FLinearColor RenderColor = FLinearColor::White, FLinearColor ShadowColor = FLinearColor::Transparent,
		FVector2D ShadowOffset = FVector2D(1, 1), bool bCentreX = false, bool bCentreY = false, bool bOutlined = false,
		FLinearColor OutlineColor = FLinearColor::Black);
	void K2_DrawLine(FVector2D ScreenPositionA, FVector2D ScreenPositionB, float Thickness = 1.f, FLinearColor RenderColor = FLinearColor::White);
	void K2_DrawBox(FVector2D ScreenPosition, FVector2D ScreenSize, float Thickness = 1.f, FLinearColor RenderColor = FLinearColor::White);
	// Texture coordinates as fractions of the texture (CoordinatePosition, CoordinateSize).
	void K2_DrawTexture(const UTexture2D* Texture, FVector2D ScreenPosition, FVector2D ScreenSize, FVector2D CoordinatePosition,
		FVector2D CoordinateSize = FVector2D(1, 1), FLinearColor RenderColor = FLinearColor::White,
		ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent, float Rotation = 0.f, FVector2D PivotPoint = FVector2D(0.5, 0.5));
	void K2_DrawTriangle(const UTexture2D* Texture, TArray<FCanvasUVTri> Triangles);
	// A filled regular polygon (a fan of triangles), the first corner to the right of the centre.
	void K2_DrawPolygon(const UTexture2D* Texture, FVector2D ScreenPosition, FVector2D Radius, int32 NumberOfSides, FLinearColor RenderColor = FLinearColor::White);

	// Size in pixels of the text at the font's legacy size (a null font measures with the small engine font).
	void StrLen(const UFont* Font, std::string_view Text, float& XL, float& YL) const;
	void TextSize(const UFont* Font, std::string_view Text, float& XL, float& YL, float ScaleX = 1.f, float ScaleY = 1.f) const;
	FVector2D K2_StrLen(const UFont* Font, std::string_view Text) const;
	FVector2D K2_TextSize(const UFont* Font, std::string_view Text, FVector2D Scale = FVector2D(1, 1)) const;
	// Size in pixels of the text at the described font and size, at the canvas DPI scale.
	FVector2D MeasureText(const FSlateFontInfo& Font, std::string_view Text, FVector2D Scale = FVector2D(1, 1)) const;

	// World-to-clip matrix of the view (row vectors; clip depth 1 at the near plane, falling with distance).
	void SetViewProjection(const FMatrix& ViewProjection);
	bool HasView() const { return bHasView; }
	// Screen position of a world point in X and Y, normalised depth in Z (0 behind the view). Without a
	// view every point projects to the centre of the screen.
	FVector Project(const FVector& WorldLocation) const;
	FVector K2_Project(const FVector& WorldLocation) const { return Project(WorldLocation); }
	// The world ray under a screen point; false without a view.
	bool Deproject(const FVector2D& ScreenPosition, FVector& OutWorldOrigin, FVector& OutWorldDirection) const;

	const TArray<FCanvasDrawCall>& GetDrawCalls() const { return DrawCalls; }
	// Render batches this frame: runs of calls that share kind family, texture, font and blend mode.
	int32 GetNumBatches() const { return NumBatches; }

	// Rasterises this frame's calls over a background of the canvas size.
	FImage Rasterize(FColor Background = FColor(0, 0, 0, 255)) const;
	// Rasterises this frame's calls over an existing picture (drawn where they overlap it).
	void RasterizeInto(FImage& Target) const;

	// The font used when a call names none.
	static const UFont* ResolveFont(const UFont* Font);

private:
	FCanvasDrawCall& AddCall(ECanvasDrawKind Kind, const void* BatchObject, ESimpleElementBlendMode BlendMode);

	TArray<FMatrix> TransformStack = {FMatrix::Identity};
	TArray<FCanvasDrawCall> DrawCalls;
	float DPIScale = 1.f;
	int32 NumBatches = 0;
	uint8 LastBatchFamily = 0xFF;
	const void* LastBatchObject = nullptr;
	ESimpleElementBlendMode LastBatchBlend = SE_BLEND_Opaque;
	FMatrix ViewProjection;
	FMatrix InverseViewProjection;
	bool bHasView = false;
};
