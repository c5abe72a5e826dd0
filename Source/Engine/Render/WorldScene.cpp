/*
 * Gathers a frame's geometry in world space as coloured triangles and lines. Each group is either
 * a range of the scene's own vertex array or a reference to an array the caller owns. Shape
 * builders open a group and then add triangles, which go to the last group opened. Lines are kept
 * in a separate list and carry their own layer. Culling later reads the winding, so the corner
 * order of solids matters.
 */
#include "Engine/Render/WorldScene.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Turns the offset about the vertical axis: (1, 0) at 90 degrees becomes (0, 1).
	FVector RotateYaw(const FVector2D& Offset, float Yaw)
	{
		const double Radians = FMath::DegreesToRadians(static_cast<double>(Yaw));
		const double C = std::cos(Radians), S = std::sin(Radians);
		return FVector(Offset.X * C - Offset.Y * S, Offset.X * S + Offset.Y * C, 0.0);
	}

	uint8 ScaleChannel(uint8 Channel, double Factor)
	{
		return static_cast<uint8>(std::clamp(static_cast<double>(Channel) * Factor, 0.0, 255.0));
	}
}

void FWorldScene::Reset()
{
	Groups.clear();
	Vertices.clear();
	Lines.clear();
}

void FWorldScene::BeginGroup(EWorldSceneLayer Layer, const FVector& Anchor, const UTexture2D* Texture, bool bCullBackFaces, bool bSortTriangles)
{
	FWorldSceneGroup Group;
	Group.Layer = Layer;
	Group.Texture = Texture;
	Group.Anchor = Anchor;
	Group.bCullBackFaces = bCullBackFaces;
	Group.bSortTriangles = bSortTriangles;
	// The group starts empty at the end of the array and grows as triangles arrive. Only the last
	// group can grow, which keeps each range contiguous.
	Group.FirstVertex = int32(Vertices.size());
	Groups.push_back(Group);
}

void FWorldScene::AddSharedGroup(EWorldSceneLayer Layer, const FVector& Anchor, const TArray<FWorldSceneVertex>& Triangles, uint64 Revision,
	bool bCullBackFaces, bool bSortTriangles)
{
	BeginGroup(Layer, Anchor, nullptr, bCullBackFaces, bSortTriangles);
	FWorldSceneGroup& Group = Groups.back();
	Group.FirstVertex = 0;
	// Rounds down to whole triangles: 10 vertices count as 9.
	Group.NumVertices = int32(Triangles.size()) / 3 * 3;
	// Only the address is kept, so Triangles must stay alive, with at least this many vertices,
	// for as long as the group is used.
	Group.SharedVertices = &Triangles;
	Group.SharedRevision = Revision;
}

int32 FWorldScene::GetNumTriangles() const
{
	// Shared triangles are not in the scene's own array and have to be added separately.
	int32 Shared = 0;
	for (const FWorldSceneGroup& Group : Groups)
		if (Group.SharedVertices) Shared += Group.NumVertices / 3;
	return int32(Vertices.size()) / 3 + Shared;
}

void FWorldScene::AddTriangle(const FWorldSceneVertex& A, const FWorldSceneVertex& B, const FWorldSceneVertex& C)
{
	// Triangles before any group, or after a shared one, belong to an object group of their own.
	if (Groups.empty() || Groups.back().SharedVertices) BeginGroup(EWorldSceneLayer::Objects, A.Position);
	Vertices.push_back(A);
	Vertices.push_back(B);
	Vertices.push_back(C);
	Groups.back().NumVertices += 3;
}

void FWorldScene::AddTriangle(const FVector& A, const FVector& B, const FVector& C, FColor Color)
{
	AddTriangle(FWorldSceneVertex{A, Color, {}}, FWorldSceneVertex{B, Color, {}}, FWorldSceneVertex{C, Color, {}});
}

// The corners go round the outline. The quad is split along A-C, and both halves keep its winding.
void FWorldScene::AddQuad(const FVector& A, const FVector& B, const FVector& C, const FVector& D, FColor Color)
{
	AddTriangle(A, B, C, Color);
	AddTriangle(A, C, D, Color);
}

void FWorldScene::AddDisc(EWorldSceneLayer Layer, const FVector& Centre, float Radius, FColor Color, int32 Segments)
{
	Segments = std::max(Segments, 3);
	BeginGroup(Layer, Centre);
	// Starts at angle 0, where the last step ends again after a full turn, closing the disc.
	FVector Previous = Centre + FVector(Radius, 0, 0);
	for (int32 Index = 1; Index <= Segments; ++Index)
	{
		const double Angle = 2.0 * FMath::Pi * Index / Segments;
		const FVector Next = Centre + FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), 0.0);
		AddTriangle(Centre, Previous, Next, Color);
		Previous = Next;
	}
}

void FWorldScene::AddRing(EWorldSceneLayer Layer, const FVector& Centre, float InnerRadius, float OuterRadius, FColor Color, int32 Segments)
{
	Segments = std::max(Segments, 3);
	// An inner radius of 0 fills the ring to its centre. OuterRadius must not be negative, as the
	// clamp needs ordered bounds.
	InnerRadius = std::clamp(InnerRadius, 0.f, OuterRadius);
	BeginGroup(Layer, Centre);
	for (int32 Index = 0; Index < Segments; ++Index)
	{
		const double A0 = 2.0 * FMath::Pi * Index / Segments, A1 = 2.0 * FMath::Pi * (Index + 1) / Segments;
		const FVector Direction0(std::cos(A0), std::sin(A0), 0.0), Direction1(std::cos(A1), std::sin(A1), 0.0);
		AddQuad(Centre + Direction0 * InnerRadius, Centre + Direction0 * OuterRadius, Centre + Direction1 * OuterRadius,
			Centre + Direction1 * InnerRadius, Color);
	}
}

void FWorldScene::AddPrism(const FVector& Base, float Radius, float Height, int32 Sides, float Yaw, FColor TopColor, FColor SideColor,
	EWorldSceneLayer Layer)
{
	Sides = std::max(Sides, 3);
	BeginGroup(Layer, Base, nullptr, /*bCullBackFaces=*/true);
	const FVector Up(0, 0, Height);
	// Every unit and tree is one, every frame: the ring is worked out without allocating, one angle per corner.
	constexpr int32 MaxSides = 64;
	// With the minimum above, Sides is now 3 to 64 and fits the fixed array; a request for 100
	// gives 64.
	Sides = std::min(Sides, MaxSides);
	FVector Ring[MaxSides];
	const double YawRadians = FMath::DegreesToRadians(static_cast<double>(Yaw));
	for (int32 Index = 0; Index < Sides; ++Index)
	{
		// The half step puts side middles on the axes: four sides without yaw have corners at 45,
		// 135, 225 and 315 degrees.
		const double Angle = 2.0 * FMath::Pi * (Index + 0.5) / Sides + YawRadians;
		Ring[Index] = Base + FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), 0.0);
	}
	for (int32 Index = 0; Index < Sides; ++Index)
	{
		const FVector& A = Ring[Index];
		const FVector& B = Ring[(Index + 1) % Sides];
		// The side's middle seen from the base points outwards, so it serves as the normal for
		// shading.
		const FVector Middle = (A + B) * 0.5 - Base;
		const FColor Lit = Shade(SideColor, FVector(Middle.X, Middle.Y, 0.0).GetSafeNormal());
		// With a positive height this order makes the side face outwards. No bottom is built, so
		// nothing shows from below.
		AddQuad(A, B, B + Up, A + Up, Lit);
	}
	for (int32 Index = 1; Index + 1 < Sides; ++Index)
		AddTriangle(Ring[0] + Up, Ring[Index] + Up, Ring[Index + 1] + Up, TopColor);
}

void FWorldScene::AddBox(const FVector& Base, const FVector2D& HalfExtent, float Height, float Yaw, FColor TopColor, FColor SideColor,
	EWorldSceneLayer Layer)
{
	BeginGroup(Layer, Base, nullptr, /*bCullBackFaces=*/true);
	// Counterclockwise seen from above, so that the sides and the top face outwards.
	const FVector2D Corners2D[4] = {{-HalfExtent.X, -HalfExtent.Y}, {HalfExtent.X, -HalfExtent.Y}, {HalfExtent.X, HalfExtent.Y}, {-HalfExtent.X, HalfExtent.Y}};
	FVector Corners[4];
	for (int32 Index = 0; Index < 4; ++Index) Corners[Index] = Base + RotateYaw(Corners2D[Index], Yaw);
	const FVector Up(0, 0, Height);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		const FVector& A = Corners[Index];
		const FVector& B = Corners[(Index + 1) % 4];
		const FVector Middle = (A + B) * 0.5 - Base;
		AddQuad(A, B, B + Up, A + Up, Shade(SideColor, FVector(Middle.X, Middle.Y, 0.0).GetSafeNormal()));
	}
	AddQuad(Corners[0] + Up, Corners[1] + Up, Corners[2] + Up, Corners[3] + Up, TopColor);
}

void FWorldScene::AddLine(EWorldSceneLayer Layer, const FVector& Start, const FVector& End, FColor Color, float WidthPixels)
{
	// Lines are at least half a pixel wide, so a width of 0 still draws.
	Lines.push_back(FWorldSceneLine{Layer, Start, End, Color, std::max(WidthPixels, 0.5f)});
}

FColor FWorldScene::Shade(FColor Color, const FVector& Normal)
{
	static const FVector Light = FVector(-0.45, -0.35, 0.82).GetSafeNormal();
	const double Lambert = std::max(0.0, FVector::DotProduct(Normal.GetSafeNormal(), Light));
	// The factor runs from 0.55 facing away from the light to 1.1 facing it. Above 1 a channel may
	// overflow, hence the clamp: 250 * 1.1 = 275 becomes 255. Alpha is left alone.
	const double Factor = 0.55 + 0.55 * Lambert;
	return FColor(ScaleChannel(Color.R, Factor), ScaleChannel(Color.G, Factor), ScaleChannel(Color.B, Factor), Color.A);
}
