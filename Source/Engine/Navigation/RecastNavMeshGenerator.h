#pragma once
// Builds the tiles of a Recast navigation mesh from cached input: the terrain's height field, solid
// obstacles (blocking volumes and navigation-relevant shapes, which cut holes grown by the agent radius)
// and area volumes (boxes that paint an area id on the ground they cover, or cut it out for the null
// area; such cuts grow by the agent radius like solid obstacles).
//
// Runtime changes rebuild only the tiles they touch, from the same cached input: a tile is rasterised
// again with everything that overlaps it. This was chosen over a tile cache of compressed layers
// because area volumes need their own area ids (the tile cache's obstacles only cut holes) and a tile of
// this size rebuilds in about a millisecond.
#include "Engine/Assets/HeightField.h"
#include "Engine/Core/Math.h"

#include <atomic>
#include <memory>

class dtNavMesh;

// Detour allocates meshes with its own allocator, so they are freed through it.
struct FDetourNavMeshDeleter
{
	void operator()(dtNavMesh* NavMesh) const;
};
using FDetourNavMeshPtr = std::unique_ptr<dtNavMesh, FDetourNavMeshDeleter>;

// A convex prism standing on the ground: a plan-view polygon (world X, Y) between two heights.
struct FNavConvexVolume
{
	TArray<FVector2D> Footprint;
	double MinZ = 0.0;
	double MaxZ = 0.0;
	FBox Bounds;

	// The prism holding a box of half size Extent placed with Transform (turned boxes give the hull of
	// their corners in plan view).
	static FNavConvexVolume FromBox(const FTransform& Transform, const FVector& Extent);
	static FNavConvexVolume FromAABB(const FBox& Box);
	bool IsValid() const { return Footprint.size() >= 3 && MaxZ > MinZ; }
	bool ContainsXY(double X, double Y) const;
	bool operator==(const FNavConvexVolume& O) const;
	bool operator!=(const FNavConvexVolume& O) const { return !(*this == O); }
};

struct FRecastBuildSettings
{
	float CellSize = 20.f;
	float CellHeight = 10.f;
	float AgentRadius = 34.f;
	float AgentHeight = 144.f;
	float AgentMaxClimb = 45.f;
	float AgentMaxSlope = 44.765f;
	int32 TileSizeVoxels = 64;
	int32 MinRegionSize = 8;
	int32 MergeRegionSize = 20;
	float MaxSimplificationError = 1.3f;
	float MaxEdgeLength = 1200.f;
	float DetailSampleDistance = 120.f;
	float DetailSampleMaxError = 10.f;
};

class FRecastNavMeshGenerator
{
public:
	// Walkable ground that no area volume covers gets DefaultAreaId.
	FRecastNavMeshGenerator(const FRecastBuildSettings& InSettings, uint8 InDefaultAreaId);
	~FRecastNavMeshGenerator();

	const FRecastBuildSettings& GetSettings() const { return Settings; }
	// New settings take effect at the next full build.
	void SetSettings(const FRecastBuildSettings& InSettings);

	// Polygons carry one flag bit per area id (ids 1 to 16; higher ids share the last bit), which is how
	// filters exclude areas.
	static uint16 GetAreaFlags(uint8 AreaId);
	static constexpr int32 MaxAreasWithOwnFlag = 16;

	// Input. Changes to obstacles and areas mark their tiles dirty; SetBounds and SetTerrain need a full
	// build.
	void SetBounds(const TArray<FBox>& InBounds);
	const TArray<FBox>& GetBounds() const { return Bounds; }
	void SetTerrain(const FHeightField* InTerrain);
	void ClearStaticObstacles();
	// Obstacles of one source (an actor); replaces what the source had.
	void SetStaticObstacles(uint64 SourceKey, TArray<FNavConvexVolume> Volumes);
	void RemoveStaticObstacles(uint64 SourceKey);
	int32 AddArea(const FNavConvexVolume& Volume, uint8 AreaId);
	bool UpdateArea(int32 AreaHandle, const FNavConvexVolume& Volume, uint8 AreaId);
	bool RemoveArea(int32 AreaHandle);
	int32 GetNumAreas() const { return static_cast<int32>(Areas.size()); }

	// Polygon references hold a salt (10 bits), a tile index and a polygon index in 32 bits; at most this
	// many tiles leave each tile room for 1024 polygons. Bounds that need more are refused with an error.
	static constexpr int32 MaxTiles = 1 << 12;

	// Makes a new mesh over the bounds and builds every tile. False (and no mesh) without bounds.
	bool BuildAll(FDetourNavMeshPtr& OutNavMesh);
	// Rebuilds the tiles marked dirty into the mesh; returns their boxes (one per tile).
	TArray<FBox> RebuildDirtyTiles(dtNavMesh& NavMesh);
	bool HasDirtyTiles() const { return !DirtyTiles.empty(); }
	void MarkDirty(const FBox& WorldBox);

	int32 GetNumTilesX() const { return TilesX; }
	int32 GetNumTilesY() const { return TilesY; }
	// Tiles rebuilt by the last RebuildDirtyTiles, and ever.
	int32 GetLastRebuiltTileCount() const { return LastRebuiltTileCount; }
	int64 GetTotalBuiltTileCount() const { return TotalBuiltTileCount.load(std::memory_order_relaxed); }
	FBox GetTileBounds(int32 TileX, int32 TileY) const;

private:
	struct FArea
	{
		FNavConvexVolume Volume;
		uint8 AreaId = 0;
		int32 Order = 0;
	};
	struct FTileData;

	void ComputeGrid();
	bool BuildTile(int32 TileX, int32 TileY, FTileData& OutData) const;
	bool ReplaceTile(dtNavMesh& NavMesh, int32 TileX, int32 TileY) const;

	FRecastBuildSettings Settings;
	uint8 DefaultAreaId = 1;
	int32 MaxPolysPerTile = 0;
	TArray<FBox> Bounds;
	FBox UnionBounds;
	std::unique_ptr<FHeightField> Terrain;
	TMap<uint64, TArray<FNavConvexVolume>> StaticObstacles;
	TSortedMap<int32, FArea> Areas;
	int32 NextAreaHandle = 1;
	TSet<int64> DirtyTiles;
	// Grid of tiles over the union of the bounds.
	double OriginX = 0, OriginY = 0, TileWorldSize = 0;
	int32 TilesX = 0, TilesY = 0;
	int32 LastRebuiltTileCount = 0;
	// Counted by every tile build, and the full build runs several at once.
	mutable std::atomic<int64> TotalBuiltTileCount{0};
};
