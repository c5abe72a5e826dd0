#pragma once
// What one frame shows of a world, in world space: groups of coloured (optionally textured) triangles
// in layers drawn one after another, and lines of a width in pixels. The game fills it from its own
// state every frame; FWorldRenderer projects it through the player's view.
//
// Layers are drawn in order: the ground first, then what lies flat on it, then overlays of the ground
// (the fog), then standing objects sorted far to near, then effects. There is no depth buffer: within a
// layer groups are painted far to near by their anchor, and a group can ask for its own triangles to be
// sorted (a height field) or for faces turned away from the eye to be skipped (a closed solid).
#include "Engine/Core/Math.h"

class UTexture2D;

enum class EWorldSceneLayer : uint8
{
	Ground,
	GroundDecals,
	GroundOverlay,
	Objects,
	Effects,
	Num
};

struct FWorldSceneVertex
{
	FVector Position = FVector::ZeroVector;
	FColor Color = FColor::White;
	FVector2D UV = FVector2D(0, 0);
	bool operator==(const FWorldSceneVertex&) const = default;
};

struct FWorldSceneGroup
{
	EWorldSceneLayer Layer = EWorldSceneLayer::Objects;
	// Sampled with the vertices' UVs; null draws the vertex colours alone.
	const UTexture2D* Texture = nullptr;
	// Where the group stands, for the far-to-near order of its layer.
	FVector Anchor = FVector::ZeroVector;
	bool bSortTriangles = false;
	bool bCullBackFaces = false;
	// Its triangles: three vertices each, from FirstVertex.
	int32 FirstVertex = 0;
	int32 NumVertices = 0;
	// Triangles its maker keeps from frame to frame (a terrain), drawn from there instead of copied in
	// every frame; the revision changes whenever they do.
	const TArray<FWorldSceneVertex>* SharedVertices = nullptr;
	uint64 SharedRevision = 0;
	bool operator==(const FWorldSceneGroup&) const = default;
};

struct FWorldSceneLine
{
	EWorldSceneLayer Layer = EWorldSceneLayer::Effects;
	FVector Start = FVector::ZeroVector;
	FVector End = FVector::ZeroVector;
	FColor Color = FColor::White;
	float WidthPixels = 2.f;
	bool operator==(const FWorldSceneLine&) const = default;
};

class FWorldScene
{
public:
	void Reset();

	// Starts a group; the triangles added until the next BeginGroup belong to it. Front faces wind
	// counter-clockwise seen from outside (from above, for the ground).
	void BeginGroup(EWorldSceneLayer Layer, const FVector& Anchor, const UTexture2D* Texture = nullptr, bool bCullBackFaces = false,
		bool bSortTriangles = false);
	// A group of shared triangles (see FWorldSceneGroup), which must outlive the scene's use.
	void AddSharedGroup(EWorldSceneLayer Layer, const FVector& Anchor, const TArray<FWorldSceneVertex>& Triangles, uint64 Revision,
		bool bCullBackFaces = false, bool bSortTriangles = false);
	void AddTriangle(const FWorldSceneVertex& A, const FWorldSceneVertex& B, const FWorldSceneVertex& C);
	void AddTriangle(const FVector& A, const FVector& B, const FVector& C, FColor Color);
	// Corners in order around the quad.
	void AddQuad(const FVector& A, const FVector& B, const FVector& C, const FVector& D, FColor Color);

	// Shapes in a group of their own. Yaw in degrees about the vertical axis.
	// A flat disc facing up.
	void AddDisc(EWorldSceneLayer Layer, const FVector& Centre, float Radius, FColor Color, int32 Segments = 20);
	// A flat ring facing up between the two radii.
	void AddRing(EWorldSceneLayer Layer, const FVector& Centre, float InnerRadius, float OuterRadius, FColor Color, int32 Segments = 24);
	// An upright prism on a regular polygon (3 to 64 sides) standing on Base: its top in TopColor, its
	// sides shaded from SideColor by how they face the light.
	void AddPrism(const FVector& Base, float Radius, float Height, int32 Sides, float Yaw, FColor TopColor, FColor SideColor,
		EWorldSceneLayer Layer = EWorldSceneLayer::Objects);
	// A box standing on Base (half extents X and Y, full height).
	void AddBox(const FVector& Base, const FVector2D& HalfExtent, float Height, float Yaw, FColor TopColor, FColor SideColor,
		EWorldSceneLayer Layer = EWorldSceneLayer::Objects);
	void AddLine(EWorldSceneLayer Layer, const FVector& Start, const FVector& End, FColor Color, float WidthPixels);

	const TArray<FWorldSceneGroup>& GetGroups() const { return Groups; }
	const TArray<FWorldSceneVertex>& GetVertices() const { return Vertices; }
	const TArray<FWorldSceneLine>& GetLines() const { return Lines; }
	// The first vertex of a group's triangles, wherever they are kept.
	const FWorldSceneVertex* GetGroupVertices(const FWorldSceneGroup& Group) const
	{
		return Group.SharedVertices ? Group.SharedVertices->data() : Vertices.data() + Group.FirstVertex;
	}
	int32 GetNumTriangles() const;
	// The same groups, triangles and lines: the same picture through the same view.
	bool operator==(const FWorldScene&) const = default;

	// A colour lit by a surface facing Normal: the scene's one light comes from above and the
	// south-west, so slopes and walls read apart.
	static FColor Shade(FColor Color, const FVector& Normal);

private:
	TArray<FWorldSceneGroup> Groups;
	TArray<FWorldSceneVertex> Vertices;
	TArray<FWorldSceneLine> Lines;
};
