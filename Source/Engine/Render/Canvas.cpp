/*
 * Records 2D drawing as a list of draw calls and turns that list into pixels only on request. The
 * drawing methods build an item and pass it to a DrawItem overload, which gets a new call from
 * AddCall and fills it in; AddCall stamps it with the current transform and a batch number. Init
 * or Reset must run before the first item, since they put in place the identity matrix that
 * AddCall reads from the transform stack. RasterizeInto replays the calls and leaves them
 * recorded, so they pile up until Reset. Project and Deproject stand apart: they convert between
 * world and screen with the matrix given to SetViewProjection.
 */
#include "Engine/Render/Canvas.h"

#include "Engine/Render/CanvasRasterizer.h"
#include "Engine/Render/FontFace.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/Texture2D.h"

VORN_IMPLEMENT_CLASS(UCanvas)

namespace
{
	// Kinds of call that can share a batch: tiles go with triangles, lines with boxes, and text
	// only with text.
	enum ECanvasBatchFamily : uint8
	{
		Batch_Textured = 0,
		Batch_Lines = 1,
		Batch_Text = 2,
	};

	FLinearColor ToLinear(FColor C)
	{
		return FLinearColor(C.R / 255.f, C.G / 255.f, C.B / 255.f, C.A / 255.f);
	}
}

// Negative sizes become 0. The clip size starts equal to the canvas size, and calls recorded
// earlier are dropped; a view set before stays in force.
void UCanvas::Init(int32 InSizeX, int32 InSizeY)
{
	SizeX = FMath::Max(InSizeX, 0);
	SizeY = FMath::Max(InSizeY, 0);
	ClipX = float(SizeX);
	ClipY = float(SizeY);
	Reset();
}

void UCanvas::Reset()
{
	DrawCalls.clear();
	TransformStack.assign(1, FMatrix::Identity);
	NumBatches = 0;
	// 0xFF matches no batch family. LastBatchBlend needs no reset, because a batch count of 0
	// alone makes the next call open a new batch.
	LastBatchFamily = 0xFF;
	LastBatchObject = nullptr;
}

void UCanvas::PushRelativeTransform(const FMatrix& Transform)
{
	// The stack stores the combined matrix, so AddCall needs only the top entry and a pop restores
	// the former state. Operand order matters: the new transform is the left factor.
	TransformStack.push_back(Transform * TransformStack.back());
}

void UCanvas::PushAbsoluteTransform(const FMatrix& Transform)
{
	TransformStack.push_back(Transform);
}

void UCanvas::PopTransform()
{
	// The bottom entry is never popped, so back() stays valid in AddCall even when pops outnumber
	// pushes.
	if (TransformStack.size() > 1) TransformStack.pop_back();
}

const UFont* UCanvas::ResolveFont(const UFont* Font)
{
	return Font ? Font : UFont::GetSmallFont();
}

// Appends a call and returns it for the caller to fill in. The reference must not be kept past the
// next AddCall, as growth of the list can move its elements.
FCanvasDrawCall& UCanvas::AddCall(ECanvasDrawKind Kind, const void* BatchObject, ESimpleElementBlendMode BlendMode)
{
	uint8 Family = Batch_Textured;
	if (Kind == ECanvasDrawKind::Line || Kind == ECanvasDrawKind::Box) Family = Batch_Lines;
	if (Kind == ECanvasDrawKind::Text) Family = Batch_Text;
	if (Family == Batch_Lines) BatchObject = nullptr;
	// Only the previous call is compared, so drawing order is never rearranged to save batches.
	// With one blend mode, tile A, tile A, a line and tile A again get the batch indices 0, 0, 1
	// and 2.
	if (NumBatches == 0 || Family != LastBatchFamily || BatchObject != LastBatchObject || BlendMode != LastBatchBlend)
	{
		++NumBatches;
		LastBatchFamily = Family;
		LastBatchObject = BatchObject;
		LastBatchBlend = BlendMode;
	}
	FCanvasDrawCall& Call = DrawCalls.emplace_back();
	Call.Kind = Kind;
	Call.Transform = TransformStack.back();
	Call.BlendMode = BlendMode;
	Call.BatchIndex = NumBatches - 1;
	return Call;
}

void UCanvas::DrawItem(const FCanvasTileItem& Item)
{
	// A tile without a texture is batched under the white texture, so it can share a batch with
	// tiles that name that texture outright. The call itself keeps the null pointer.
	const UTexture2D* Texture = Item.Texture ? Item.Texture : UTexture2D::GetWhiteTexture();
	FCanvasDrawCall& Call = AddCall(ECanvasDrawKind::Tile, Texture, Item.BlendMode);
	Call.Texture = Item.Texture;
	Call.Position = Item.Position;
	Call.Size = Item.Size;
	Call.UV0 = Item.UV0;
	Call.UV1 = Item.UV1;
	Call.Color = Item.Color;
	Call.Rotation = Item.Rotation;
	Call.PivotPoint = Item.PivotPoint;
}

void UCanvas::DrawItem(const FCanvasTileItem& Item, const FVector2D& Position)
{
	FCanvasTileItem Moved = Item;
	Moved.Position = Position;
	DrawItem(Moved);
}

void UCanvas::DrawItem(const FCanvasTriangleItem& Item)
{
	// An empty list records nothing; the bounding box below also needs a first vertex to start
	// from.
	if (Item.TriangleList.empty()) return;
	const UTexture2D* Texture = Item.Texture ? Item.Texture : UTexture2D::GetWhiteTexture();
	FCanvasDrawCall& Call = AddCall(ECanvasDrawKind::Triangles, Texture, Item.BlendMode);
	Call.Texture = Item.Texture;
	Call.Triangles = Item.TriangleList;
	// Position and Size hold the bounding box of the vertices, for readers that want the extent.
	FVector2D Min = Item.TriangleList[0].V0_Pos, Max = Min;
	for (const FCanvasUVTri& Tri : Item.TriangleList)
		for (const FVector2D& P : {Tri.V0_Pos, Tri.V1_Pos, Tri.V2_Pos})
		{
			Min = FVector2D(FMath::Min(Min.X, P.X), FMath::Min(Min.Y, P.Y));
			Max = FVector2D(FMath::Max(Max.X, P.X), FMath::Max(Max.Y, P.Y));
		}
	Call.Position = Min;
	Call.Size = Max - Min;
}

void UCanvas::DrawItem(const FCanvasLineItem& Item)
{
	FCanvasDrawCall& Call = AddCall(ECanvasDrawKind::Line, nullptr, SE_BLEND_Translucent);
	Call.Position = Item.Origin;
	Call.EndPosition = Item.EndPos;
	Call.Thickness = Item.LineThickness;
	Call.Color = Item.Color;
}

void UCanvas::DrawItem(const FCanvasBoxItem& Item)
{
	FCanvasDrawCall& Call = AddCall(ECanvasDrawKind::Box, nullptr, SE_BLEND_Translucent);
	Call.Position = Item.Position;
	Call.Size = Item.Size;
	Call.Thickness = Item.LineThickness;
	Call.Color = Item.Color;
}

void UCanvas::DrawItem(const FCanvasTextItem& Item)
{
	// Empty text adds no call, which DrawText has to allow for.
	if (Item.Text.empty()) return;
	const UFont* Font = ResolveFont(Item.Font.FontObject.Get());
	FCanvasDrawCall& Call = AddCall(ECanvasDrawKind::Text, Font, Item.BlendMode);
	Call.Position = Item.Position;
	Call.Text = Item.Text;
	// The font keeps its unscaled size, with DPIScale stored beside it. MeasureText applies
	// DPIScale itself, so multiplying it in here would count it twice in TextSize.
	Call.Font = FSlateFontInfo(Font, Item.Font.Size, Item.Font.TypefaceFontName);
	Call.Color = Item.Color;
	Call.Scale = Item.Scale;
	Call.bCentreX = Item.bCentreX;
	Call.bCentreY = Item.bCentreY;
	Call.bShadow = Item.bShadow;
	Call.ShadowOffset = Item.ShadowOffset;
	Call.ShadowColor = Item.ShadowColor;
	Call.bOutlined = Item.bOutlined;
	Call.OutlineColor = Item.OutlineColor;
	Call.DPIScale = DPIScale;
	Call.TextSize = MeasureText(Call.Font, Item.Text, Item.Scale);
	Call.TextOrigin = Item.Position;
	// Centring moves only TextOrigin, while Position keeps what was asked for: text 40 wide at X
	// 100 starts at 80.
	if (Item.bCentreX) Call.TextOrigin.X -= Call.TextSize.X * 0.5;
	if (Item.bCentreY) Call.TextOrigin.Y -= Call.TextSize.Y * 0.5;
}

void UCanvas::DrawItem(const FCanvasTextItem& Item, const FVector2D& Position)
{
	FCanvasTextItem Moved = Item;
	Moved.Position = Position;
	DrawItem(Moved);
}

void UCanvas::DrawTile(const UTexture2D* Texture, float X, float Y, float XL, float YL, float U, float V, float UL, float VL,
	ESimpleElementBlendMode BlendMode)
{
	// Texel coordinates become fractions of the texture; a flat tile ignores them.
	const double W = Texture && Texture->GetSizeX() > 0 ? Texture->GetSizeX() : 1.0;
	const double H = Texture && Texture->GetSizeY() > 0 ? Texture->GetSizeY() : 1.0;
	// On a texture 128 wide, U 64 with UL 32 gives the fractions 0.5 to 0.75. The fallback of 1
	// avoids a division by zero for a missing or zero-sized texture.
	FCanvasTileItem Item(FVector2D(X, Y), Texture, FVector2D(XL, YL), FVector2D(U / W, V / H), FVector2D((U + UL) / W, (V + VL) / H), ToLinear(DrawColor));
	Item.BlendMode = BlendMode;
	DrawItem(Item);
}

float UCanvas::DrawText(const UFont* Font, const FString& Text, float X, float Y, float XScale, float YScale, const FFontRenderInfo& RenderInfo)
{
	// Without this return, back() below would read some earlier call, or an empty list, because
	// DrawItem records nothing for empty text.
	if (Text.empty()) return 0.f;
	const UFont* Resolved = ResolveFont(Font);
	FCanvasTextItem Item(FVector2D(X, Y), Text, Resolved, ToLinear(DrawColor));
	Item.Scale = FVector2D(XScale, YScale);
	if (RenderInfo.bEnableShadow) Item.EnableShadow(FLinearColor::Black);
	DrawItem(Item);
	return float(DrawCalls.back().TextSize.Y);
}

void UCanvas::K2_DrawText(const UFont* Font, const FString& Text, FVector2D ScreenPosition, FVector2D Scale, FLinearColor RenderColor,
	FLinearColor ShadowColor, FVector2D ShadowOffset, bool bCentreX, bool bCentreY, bool bOutlined, FLinearColor OutlineColor)
{
	const UFont* Resolved = ResolveFont(Font);
	FCanvasTextItem Item(ScreenPosition, Text, Resolved, RenderColor);
	Item.Scale = Scale;
	Item.bCentreX = bCentreX;
	Item.bCentreY = bCentreY;
	// A shadow colour with no alpha means no shadow.
	if (ShadowColor.A > 0.f) Item.EnableShadow(ShadowColor, ShadowOffset);
	Item.bOutlined = bOutlined;
	Item.OutlineColor = OutlineColor;
	DrawItem(Item);
}

void UCanvas::K2_DrawLine(FVector2D ScreenPositionA, FVector2D ScreenPositionB, float Thickness, FLinearColor RenderColor)
{
	FCanvasLineItem Item(ScreenPositionA, ScreenPositionB);
	Item.LineThickness = Thickness;
	Item.Color = RenderColor;
	DrawItem(Item);
}

void UCanvas::K2_DrawBox(FVector2D ScreenPosition, FVector2D ScreenSize, float Thickness, FLinearColor RenderColor)
{
	FCanvasBoxItem Item(ScreenPosition, ScreenSize);
	Item.LineThickness = Thickness;
	Item.Color = RenderColor;
	DrawItem(Item);
}

void UCanvas::K2_DrawTexture(const UTexture2D* Texture, FVector2D ScreenPosition, FVector2D ScreenSize, FVector2D CoordinatePosition,
	FVector2D CoordinateSize, FLinearColor RenderColor, ESimpleElementBlendMode BlendMode, float Rotation, FVector2D PivotPoint)
{
	// The coordinates are passed on as they come, unlike in DrawTile, which divides texels by the
	// texture size. Position plus size gives the second UV corner.
	FCanvasTileItem Item(ScreenPosition, Texture, ScreenSize, CoordinatePosition, CoordinatePosition + CoordinateSize, RenderColor);
	Item.BlendMode = BlendMode;
	Item.Rotation = Rotation;
	Item.PivotPoint = PivotPoint;
	DrawItem(Item);
}

void UCanvas::K2_DrawTriangle(const UTexture2D* Texture, TArray<FCanvasUVTri> Triangles)
{
	DrawItem(FCanvasTriangleItem(std::move(Triangles), Texture));
}

// Builds a fan of triangles around ScreenPosition, one for each side. Fewer than 3 sides enclose
// no area and draw nothing. Different X and Y radii stretch the shape.
void UCanvas::K2_DrawPolygon(const UTexture2D* Texture, FVector2D ScreenPosition, FVector2D Radius, int32 NumberOfSides, FLinearColor RenderColor)
{
	if (NumberOfSides < 3) return;
	TArray<FCanvasUVTri> Triangles;
	Triangles.reserve(size_t(NumberOfSides));
	auto Corner = [&](int32 Index)
	{
		const double Angle = 2.0 * FMath::Pi * Index / NumberOfSides;
		return FVector2D(std::cos(Angle), std::sin(Angle));
	};
	for (int32 I = 0; I < NumberOfSides; ++I)
	{
		// The last side ends at Corner(NumberOfSides), a full turn, which closes the shape on
		// corner 0 up to rounding.
		const FVector2D A = Corner(I), B = Corner(I + 1);
		FCanvasUVTri Tri;
		Tri.V0_Pos = ScreenPosition;
		Tri.V1_Pos = FVector2D(ScreenPosition.X + A.X * Radius.X, ScreenPosition.Y + A.Y * Radius.Y);
		Tri.V2_Pos = FVector2D(ScreenPosition.X + B.X * Radius.X, ScreenPosition.Y + B.Y * Radius.Y);
		Tri.V0_UV = FVector2D(0.5, 0.5);
		// Maps the unit circle onto the texture's 0 to 1 square: the corner at angle 0 gets (1,
		// 0.5), whatever the radius.
		Tri.V1_UV = FVector2D(0.5 + A.X * 0.5, 0.5 + A.Y * 0.5);
		Tri.V2_UV = FVector2D(0.5 + B.X * 0.5, 0.5 + B.Y * 0.5);
		Tri.V0_Color = Tri.V1_Color = Tri.V2_Color = RenderColor;
		Triangles.push_back(Tri);
	}
	DrawItem(FCanvasTriangleItem(std::move(Triangles), Texture));
}

FVector2D UCanvas::MeasureText(const FSlateFontInfo& Font, std::string_view Text, FVector2D Scale) const
{
	if (Text.empty()) return FVector2D::ZeroVector;
	const UFont* Resolved = ResolveFont(Font.FontObject.Get());
	// DPIScale multiplies the font size rather than the measured result, so size 10 at a DPIScale
	// of 2 is measured as size 20.
	return Resolved->MeasureText(Text, Font.Size * DPIScale, float(Scale.X), float(Scale.Y));
}

void UCanvas::StrLen(const UFont* Font, std::string_view Text, float& XL, float& YL) const
{
	TextSize(Font, Text, XL, YL, 1.f, 1.f);
}

void UCanvas::TextSize(const UFont* Font, std::string_view Text, float& XL, float& YL, float ScaleX, float ScaleY) const
{
	const UFont* Resolved = ResolveFont(Font);
	const FVector2D Size = MeasureText(FSlateFontInfo(Resolved, Resolved->LegacyFontSize), Text, FVector2D(ScaleX, ScaleY));
	XL = float(Size.X);
	YL = float(Size.Y);
}

FVector2D UCanvas::K2_StrLen(const UFont* Font, std::string_view Text) const
{
	float XL = 0, YL = 0;
	StrLen(Font, Text, XL, YL);
	return FVector2D(XL, YL);
}

FVector2D UCanvas::K2_TextSize(const UFont* Font, std::string_view Text, FVector2D Scale) const
{
	float XL = 0, YL = 0;
	TextSize(Font, Text, XL, YL, float(Scale.X), float(Scale.Y));
	return FVector2D(XL, YL);
}

void UCanvas::SetViewProjection(const FMatrix& InViewProjection)
{
	ViewProjection = InViewProjection;
	// Inverted once here for Deproject; the two matrices must always be set together, or Project
	// and Deproject stop matching.
	InverseViewProjection = InViewProjection.Inverse();
	bHasView = true;
}

FVector UCanvas::Project(const FVector& WorldLocation) const
{
	// With no view, or when W is exactly 0, these zeros stand and the result is the centre of the
	// clip area at depth 0.
	double NdcX = 0, NdcY = 0, NdcZ = 0, W = 0;
	if (bHasView)
	{
		const FVector Clip = ViewProjection.TransformPositionW(WorldLocation, W);
		if (W != 0)
		{
			NdcX = Clip.X / W;
			NdcY = Clip.Y / W;
			NdcZ = Clip.Z / W;
		}
	}
	// Screen Y grows downwards, hence the minus sign. In an 800 by 600 clip area, NDC (0.5, 0.5)
	// lands at (600, 150).
	FVector Result(ClipX * 0.5 + NdcX * ClipX * 0.5, ClipY * 0.5 - NdcY * ClipY * 0.5, NdcZ);
	// A point behind the view keeps its mirrored screen position but reads depth 0.
	if (W <= 0) Result.Z = 0;
	return Result;
}

// Turns a screen point into a world ray by unprojecting it at two depths. On failure it returns
// false and both outputs stay zero.
bool UCanvas::Deproject(const FVector2D& ScreenPosition, FVector& OutWorldOrigin, FVector& OutWorldDirection) const
{
	OutWorldOrigin = FVector::ZeroVector;
	OutWorldDirection = FVector::ZeroVector;
	if (!bHasView || ClipX <= 0 || ClipY <= 0) return false;
	// Undoes the mapping in Project: (600, 150) in an 800 by 600 area gives (0.5, 0.5) again. The
	// check above keeps the divisors from being 0.
	const double NdcX = (ScreenPosition.X - ClipX * 0.5) / (ClipX * 0.5);
	const double NdcY = (ClipY * 0.5 - ScreenPosition.Y) / (ClipY * 0.5);
	auto Unproject = [&](double Depth, FVector& Out)
	{
		double W = 0;
		const FVector P = InverseViewProjection.TransformPositionW(FVector(NdcX, NdcY, Depth), W);
		if (FMath::IsNearlyZero(W, 1e-12)) return false;
		Out = P / W;
		return true;
	};
	FVector Near, Far;
	// Depth 1 is the ray's start and 0.5 a point further along, so the ray runs towards falling
	// depth. Swapping the two values would reverse its direction.
	if (!Unproject(1.0, Near) || !Unproject(0.5, Far)) return false;
	const FVector Direction = (Far - Near).GetSafeNormal();
	if (Direction.IsZero()) return false;
	OutWorldOrigin = Near;
	OutWorldDirection = Direction;
	return true;
}

FImage UCanvas::Rasterize(FColor Background) const
{
	// The image takes the canvas size, not the clip size, which can differ once ClipX or ClipY is
	// changed.
	FImage Image(SizeX, SizeY, Background);
	RasterizeInto(Image);
	return Image;
}

void UCanvas::RasterizeInto(FImage& Target) const
{
	if (!Target.IsValid()) return;
	FCanvasRasterizer Rasterizer(Target);
	// Calls are replayed in recorded order, so later items land over earlier ones; Resolve runs
	// once, after the last of them.
	for (const FCanvasDrawCall& Call : DrawCalls) Rasterizer.Draw(Call);
	Rasterizer.Resolve(Target);
}
