/*
 * Turns navigation bounds, terrain, solid obstacles and area volumes into the tiles of a Detour
 * mesh. The setters keep the input, and the obstacle and area setters also mark the tiles their
 * change can reach; the marks need the grid that ComputeGrid lays out from bounds and settings, so
 * bounds come first. BuildAll makes a new mesh and builds the whole grid on several threads, while
 * RebuildDirtyTiles swaps just the marked tiles of a mesh that BuildAll made. Both go through
 * BuildTile, which reads the shared input without changing it and hands back one block of tile
 * data, or none where nothing can be walked on.
 */
#include "Engine/Navigation/RecastNavMeshGenerator.h"

#include "Engine/Navigation/NavigationTypes.h"

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

// The mesh comes from dtAllocNavMesh, so it has to go back through Detour's own free function
// rather than delete.
void FDetourNavMeshDeleter::operator()(dtNavMesh* NavMesh) const
{
	dtFreeNavMesh(NavMesh);
}

namespace
{
	// Recast reports build problems through its context; they reach the log as warnings.
	class FRecastContext : public rcContext
	{
	public:
		// The base constructor switches on logging and timers together; the timers are then turned
		// off and the log stays.
		FRecastContext() : rcContext(true) { enableTimer(false); }

	protected:
		// Recast's progress and warning messages are dropped here. Message is printed with its
		// length, so the format takes no more than Length characters.
		void doLog(const rcLogCategory Category, const char* Message, const int Length) override
		{
			if (Category == RC_LOG_ERROR) VORN_LOG(LogNavigation, Warning, "Navigation build: %.*s", Length, Message);
		}
	};

	struct FHeightfieldDeleter { void operator()(rcHeightfield* P) const { rcFreeHeightField(P); } };
	struct FCompactDeleter { void operator()(rcCompactHeightfield* P) const { rcFreeCompactHeightfield(P); } };
	struct FContourDeleter { void operator()(rcContourSet* P) const { rcFreeContourSet(P); } };
	struct FPolyMeshDeleter { void operator()(rcPolyMesh* P) const { rcFreePolyMesh(P); } };
	struct FDetailDeleter { void operator()(rcPolyMeshDetail* P) const { rcFreePolyMeshDetail(P); } };

	// Y fills the high half and X the low half, so sorted keys run row by row. X goes through
	// uint32 because a sign-extended negative value would overwrite Y's bits.
	int64 TileKey(int32 X, int32 Y) { return (static_cast<int64>(Y) << 32) | static_cast<uint32>(X); }

	double Cross2D(const FVector2D& O, const FVector2D& A, const FVector2D& B)
	{
		// Positive when B lies left of the line from O to A, zero when the three are in line: O
		// (0,0), A (1,0), B (0,1) gives 1. ConvexHull and ContainsXY both depend on this sign.
		return (A.X - O.X) * (B.Y - O.Y) - (A.Y - O.Y) * (B.X - O.X);
	}

	// Counter-clockwise hull (monotone chain); collinear points are dropped.
	TArray<FVector2D> ConvexHull(TArray<FVector2D> Points)
	{
		// The chain needs its points ordered by X, then Y. The order also puts equal points side
		// by side, which std::unique needs: an upright box projects its eight corners onto four
		// points.
		std::sort(Points.begin(), Points.end(), [](const FVector2D& A, const FVector2D& B) { return A.X < B.X || (A.X == B.X && A.Y < B.Y); });
		Points.erase(std::unique(Points.begin(), Points.end()), Points.end());
		if (Points.size() < 3) return Points;
		// Room for the lower and the upper chain together; K counts the points in use and the rest
		// is cut off at the end.
		TArray<FVector2D> Hull(Points.size() * 2);
		size_t K = 0;
		for (size_t i = 0; i < Points.size(); ++i)
		{
			while (K >= 2 && Cross2D(Hull[K - 2], Hull[K - 1], Points[i]) <= 0) --K;
			Hull[K++] = Points[i];
		}
		// The upper chain runs back from the last point, which is already on the hull. T keeps its
		// pops from eating into the finished lower chain.
		for (size_t i = Points.size() - 1, T = K + 1; i > 0; --i)
		{
			while (K >= T && Cross2D(Hull[K - 2], Hull[K - 1], Points[i - 1]) <= 0) --K;
			Hull[K++] = Points[i - 1];
		}
		// The way back ends on the starting point again, so the last entry is a repeat and is
		// dropped.
		Hull.resize(K - 1);
		return Hull;
	}

	// Bits needed to number V things; V is at most MaxTiles here.
	int32 CeilLog2(int64 V)
	{
		// Rounds up: V = 1 gives 0 bits, 4 gives 2 and 5 gives 3.
		int32 Bits = 0;
		while (Bits < 62 && (int64(1) << Bits) < V) ++Bits;
		return Bits;
	}
}

// The volume is an upright prism: the hull of the eight projected corners, from the lowest corner
// to the highest. A tilted box therefore covers more space than the box itself.
FNavConvexVolume FNavConvexVolume::FromBox(const FTransform& Transform, const FVector& Extent)
{
	FNavConvexVolume Volume;
	TArray<FVector2D> Corners;
	Corners.reserve(8);
	Volume.MinZ = std::numeric_limits<double>::max();
	Volume.MaxZ = -std::numeric_limits<double>::max();
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		// Each bit of Corner picks the sign on one axis: corner 5 (binary 101) is +X, -Y, +Z.
		const FVector Local((Corner & 1) ? Extent.X : -Extent.X, (Corner & 2) ? Extent.Y : -Extent.Y, (Corner & 4) ? Extent.Z : -Extent.Z);
		const FVector World = Transform.TransformPosition(Local);
		Corners.emplace_back(World.X, World.Y);
		Volume.MinZ = std::min(Volume.MinZ, World.Z);
		Volume.MaxZ = std::max(Volume.MaxZ, World.Z);
		Volume.Bounds += World;
	}
	Volume.Footprint = ConvexHull(std::move(Corners));
	return Volume;
}

FNavConvexVolume FNavConvexVolume::FromAABB(const FBox& Box)
{
	return FromBox(FTransform(Box.GetCenter()), Box.GetExtent());
}

// Relies on the counter-clockwise order from ConvexHull: a point to the right of one edge is
// outside. A point exactly on an edge counts as inside, and a footprint of fewer than three points
// contains nothing.
bool FNavConvexVolume::ContainsXY(double X, double Y) const
{
	if (Footprint.size() < 3) return false;
	const FVector2D P(X, Y);
	for (size_t i = 0; i < Footprint.size(); ++i)
		if (Cross2D(Footprint[i], Footprint[(i + 1) % Footprint.size()], P) < 0) return false;
	return true;
}

// An exact comparison, so the smallest move counts as a change. UpdateArea uses it to leave tiles
// alone when nothing moved.
bool FNavConvexVolume::operator==(const FNavConvexVolume& O) const
{
	return Footprint == O.Footprint && MinZ == O.MinZ && MaxZ == O.MaxZ;
}

// Owns one tile's block from Detour's allocator until Release hands it on. Copying is deleted
// because two owners would free the same block twice; a move empties its source for the same
// reason.
struct FRecastNavMeshGenerator::FTileData
{
	unsigned char* Data = nullptr;
	int Size = 0;
	FTileData() = default;
	FTileData(const FTileData&) = delete;
	FTileData& operator=(const FTileData&) = delete;
	FTileData(FTileData&& O) noexcept : Data(O.Data), Size(O.Size) { O.Data = nullptr; O.Size = 0; }
	~FTileData()
	{
		if (Data) dtFree(Data);
	}
	unsigned char* Release()
	{
		unsigned char* Out = Data;
		Data = nullptr;
		return Out;
	}
};

FRecastNavMeshGenerator::FRecastNavMeshGenerator(const FRecastBuildSettings& InSettings, uint8 InDefaultAreaId)
	: Settings(InSettings), DefaultAreaId(InDefaultAreaId)
{
}

FRecastNavMeshGenerator::~FRecastNavMeshGenerator() = default;

// Area 1 gets flag 1, area 2 flag 2, area 3 flag 4. Ids from MaxAreasWithOwnFlag upwards share the
// last bit, so a filter cannot tell those apart by flags, only by area id.
uint16 FRecastNavMeshGenerator::GetAreaFlags(uint8 AreaId)
{
	if (AreaId == RC_NULL_AREA) return 0;
	const int32 Bit = std::min<int32>(AreaId, MaxAreasWithOwnFlag) - 1;
	return static_cast<uint16>(1u << Bit);
}

// Empty, flat or invalid boxes are dropped before the grid is laid out. No tile is marked here: a
// changed grid needs BuildAll, since tile coordinates and the mesh origin depend on it.
void FRecastNavMeshGenerator::SetBounds(const TArray<FBox>& InBounds)
{
	Bounds.clear();
	for (const FBox& B : InBounds)
		if (B.bIsValid && B.Max.X > B.Min.X && B.Max.Y > B.Min.Y && B.Max.Z > B.Min.Z) Bounds.push_back(B);
	ComputeGrid();
}

// Keeps its own copy, and a null or invalid field removes the terrain. No tile is marked, so built
// tiles keep the old ground until something else has them rebuilt.
void FRecastNavMeshGenerator::SetTerrain(const FHeightField* InTerrain)
{
	Terrain.reset(InTerrain && InTerrain->IsValid() ? new FHeightField(*InTerrain) : nullptr);
}

// Marks no tiles, unlike RemoveStaticObstacles.
void FRecastNavMeshGenerator::ClearStaticObstacles()
{
	StaticObstacles.clear();
}

void FRecastNavMeshGenerator::SetStaticObstacles(uint64 SourceKey, TArray<FNavConvexVolume> Volumes)
{
	// Removing the old set first marks the tiles it stood in, so an obstacle that moved is cleared
	// from its old place too. An empty list thus amounts to a removal.
	RemoveStaticObstacles(SourceKey);
	std::erase_if(Volumes, [](const FNavConvexVolume& V) { return !V.IsValid(); });
	if (Volumes.empty()) return;
	for (const FNavConvexVolume& V : Volumes) MarkDirty(V.Bounds);
	StaticObstacles[SourceKey] = std::move(Volumes);
}

void FRecastNavMeshGenerator::RemoveStaticObstacles(uint64 SourceKey)
{
	auto It = StaticObstacles.find(SourceKey);
	if (It == StaticObstacles.end()) return;
	for (const FNavConvexVolume& V : It->second) MarkDirty(V.Bounds);
	StaticObstacles.erase(It);
}

int32 FRecastNavMeshGenerator::AddArea(const FNavConvexVolume& Volume, uint8 AreaId)
{
	if (!Volume.IsValid()) return INDEX_NONE;
	const int32 Handle = NextAreaHandle++;
	Areas[Handle] = FArea{Volume, AreaId, Handle};
	MarkDirty(Volume.Bounds);
	return Handle;
}

// The handle stays the same across updates. An unknown handle or an invalid volume returns false
// and changes nothing.
bool FRecastNavMeshGenerator::UpdateArea(int32 AreaHandle, const FNavConvexVolume& Volume, uint8 AreaId)
{
	auto It = Areas.find(AreaHandle);
	if (It == Areas.end() || !Volume.IsValid()) return false;
	if (It->second.Volume == Volume && It->second.AreaId == AreaId) return true;
	// Marked before the volume is overwritten: the tiles it leaves need a rebuild as much as the
	// ones it enters.
	MarkDirty(It->second.Volume.Bounds);
	It->second.Volume = Volume;
	It->second.AreaId = AreaId;
	MarkDirty(Volume.Bounds);
	return true;
}

bool FRecastNavMeshGenerator::RemoveArea(int32 AreaHandle)
{
	auto It = Areas.find(AreaHandle);
	if (It == Areas.end()) return false;
	MarkDirty(It->second.Volume.Bounds);
	Areas.erase(It);
	return true;
}

void FRecastNavMeshGenerator::ComputeGrid()
{
	UnionBounds = FBox();
	for (const FBox& B : Bounds)
	{
		UnionBounds += B.Min;
		UnionBounds += B.Max;
	}
	// A tile of 64 voxels with cells of 10 is 640 units wide.
	TileWorldSize = Settings.TileSizeVoxels * static_cast<double>(Settings.CellSize);
	if (!UnionBounds.bIsValid || TileWorldSize <= 0)
	{
		// Zero tiles is the sign of having no grid: MarkDirty then ignores changes and BuildAll
		// returns false.
		TilesX = TilesY = 0;
		return;
	}
	// Counted in doubles: bounds far wider than the tiles would overflow any integer before the limit
	// below could refuse them.
	const double CountX = std::max(1.0, std::ceil((UnionBounds.Max.X - UnionBounds.Min.X) / TileWorldSize));
	const double CountY = std::max(1.0, std::ceil((UnionBounds.Max.Y - UnionBounds.Min.Y) / TileWorldSize));
	if (!std::isfinite(CountX * CountY) || CountX * CountY > static_cast<double>(MaxTiles))
	{
		VORN_LOG(LogNavigation, Error, "Navigation build: bounds of %.0f x %.0f need %.0f x %.0f tiles of %.0f, more than %d; nothing is built",
			UnionBounds.Max.X - UnionBounds.Min.X, UnionBounds.Max.Y - UnionBounds.Min.Y, CountX, CountY, TileWorldSize, MaxTiles);
		TilesX = TilesY = 0;
		return;
	}
	// The grid starts at the lowest corner of the bounds and is rounded up to whole tiles. Bounds
	// 1000 wide with tiles of 640 need 2 tiles, and the second reaches 280 past the bounds;
	// BuildTile cuts that part off again.
	OriginX = UnionBounds.Min.X;
	OriginY = UnionBounds.Min.Y;
	TilesX = static_cast<int32>(CountX);
	TilesY = static_cast<int32>(CountY);
}

// The tile without its border, over the full height of all bounds.
FBox FRecastNavMeshGenerator::GetTileBounds(int32 TileX, int32 TileY) const
{
	const double X0 = OriginX + TileX * TileWorldSize;
	const double Y0 = OriginY + TileY * TileWorldSize;
	return FBox(FVector(X0, Y0, UnionBounds.Min.Z), FVector(X0 + TileWorldSize, Y0 + TileWorldSize, UnionBounds.Max.Z));
}

void FRecastNavMeshGenerator::SetSettings(const FRecastBuildSettings& InSettings)
{
	Settings = InSettings;
	ComputeGrid();
}

void FRecastNavMeshGenerator::MarkDirty(const FBox& WorldBox)
{
	if (TilesX <= 0 || !WorldBox.bIsValid) return;
	// Erosion and region building read a border around each tile, so a change reaches that far into the
	// neighbours.
	const int32 WalkableRadius = FMath::CeilToInt(Settings.AgentRadius / Settings.CellSize);
	// Must match the border that BuildTile uses. With a radius of 35 and cells of 10, the radius
	// is 4 cells and the margin 7 cells, or 70 units.
	const double Margin = (WalkableRadius + 3) * static_cast<double>(Settings.CellSize);
	// A box far off the grid clamps to its edge tiles, which then do not meet it (X0 > X1).
	const int32 X0 = FMath::FloorToIntClamped((WorldBox.Min.X - Margin - OriginX) / TileWorldSize, 0, TilesX);
	// The limits differ from X0's on purpose. On a grid 4 tiles wide, a box far to the right gives
	// X0 = 4 and X1 = 3, one far to the left gives X0 = 0 and X1 = -1, and the loops below do
	// nothing.
	const int32 X1 = FMath::FloorToIntClamped((WorldBox.Max.X + Margin - OriginX) / TileWorldSize, -1, TilesX - 1);
	const int32 Y0 = FMath::FloorToIntClamped((WorldBox.Min.Y - Margin - OriginY) / TileWorldSize, 0, TilesY);
	const int32 Y1 = FMath::FloorToIntClamped((WorldBox.Max.Y + Margin - OriginY) / TileWorldSize, -1, TilesY - 1);
	for (int32 Y = Y0; Y <= Y1; ++Y)
		for (int32 X = X0; X <= X1; ++X) DirtyTiles.insert(TileKey(X, Y));
}

bool FRecastNavMeshGenerator::BuildAll(FDetourNavMeshPtr& OutNavMesh)
{
	// Cleared first, so that each failing return leaves the caller without a mesh. The marks go
	// too, as a full build covers the whole grid.
	OutNavMesh.reset();
	DirtyTiles.clear();
	if (TilesX <= 0 || TilesY <= 0) return false;

	// Polygon references hold a salt, a tile index and a polygon index in 32 bits; the salt needs 10.
	const int32 TileBits = CeilLog2(static_cast<int64>(TilesX) * TilesY);
	// The 22 bits left beside the salt are shared out: a 10 x 10 grid has 100 tiles and needs 7
	// bits, which leaves 15 bits, or 32768 polygons per tile. More tiles mean fewer polygons in
	// each.
	const int32 PolyBits = 22 - TileBits;
	// Set before any worker starts, because BuildTile checks its polygon count against it.
	MaxPolysPerTile = 1 << PolyBits;

	FDetourNavMeshPtr NavMesh(dtAllocNavMesh());
	if (!NavMesh) return false;
	dtNavMeshParams Params;
	std::memset(&Params, 0, sizeof(Params));
	// Detour places tiles by this origin and tile size, so they must be the ones GetTileBounds
	// works with.
	FNavigationMath::ToRecast(FVector(OriginX, OriginY, UnionBounds.Min.Z), Params.orig);
	Params.tileWidth = static_cast<float>(TileWorldSize);
	Params.tileHeight = static_cast<float>(TileWorldSize);
	Params.maxTiles = 1 << TileBits;
	Params.maxPolys = MaxPolysPerTile;
	if (dtStatusFailed(NavMesh->init(&Params)))
	{
		VORN_LOG(LogNavigation, Error, "Navigation build: the mesh could not be set up");
		return false;
	}

	TArray<std::pair<int32, int32>> Tiles;
	for (int32 Y = 0; Y < TilesY; ++Y)
		for (int32 X = 0; X < TilesX; ++X) Tiles.emplace_back(X, Y);

	// Tiles are independent: the full build spreads them over a few threads and adds them in order.
	TArray<FTileData> Data(Tiles.size());
	std::atomic<size_t> Next{0};
	auto Work = [&]() {
		// The atomic counter gives each index to one worker, and a worker that finishes early
		// takes the next tile.
		for (size_t i = Next++; i < Tiles.size(); i = Next++) BuildTile(Tiles[i].first, Tiles[i].second, Data[i]);
	};
	// hardware_concurrency may return 0 when the count is unknown.
	const uint32 Hardware = std::max(1u, std::thread::hardware_concurrency());
	const size_t NumThreads = std::min<size_t>({static_cast<size_t>(Hardware), size_t(8), Tiles.size()});
	TArray<std::thread> Threads;
	// Starts at 1 because the calling thread works as well.
	for (size_t i = 1; i < NumThreads; ++i) Threads.emplace_back(Work);
	Work();
	// The slots may be read only after the join. Tiles are then added on this thread, as the mesh
	// takes no concurrent changes, and in grid order, so thread timing has no influence on the
	// result.
	for (std::thread& T : Threads) T.join();

	for (size_t i = 0; i < Tiles.size(); ++i)
	{
		if (!Data[i].Data) continue;
		const int Size = Data[i].Size;
		// Released before addTile: with DT_TILE_FREE_DATA the mesh owns the block once the call
		// succeeds. When it fails, the block is still ours to free.
		unsigned char* Raw = Data[i].Release();
		if (dtStatusFailed(NavMesh->addTile(Raw, Size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(Raw);
	}
	OutNavMesh = std::move(NavMesh);
	return true;
}

// The mesh must come from BuildAll on the current grid. The boxes returned include tiles that
// ended up empty, since the ground there changed as well.
TArray<FBox> FRecastNavMeshGenerator::RebuildDirtyTiles(dtNavMesh& NavMesh)
{
	TArray<FBox> Rebuilt;
	TArray<int64> Keys(DirtyTiles.begin(), DirtyTiles.end());
	DirtyTiles.clear();
	// Gives the rebuild a fixed row-by-row order, whatever order the set holds its keys in.
	std::sort(Keys.begin(), Keys.end());
	for (int64 Key : Keys)
	{
		const int32 X = static_cast<int32>(Key & 0xffffffff);
		const int32 Y = static_cast<int32>(Key >> 32);
		ReplaceTile(NavMesh, X, Y);
		Rebuilt.push_back(GetTileBounds(X, Y));
	}
	LastRebuiltTileCount = static_cast<int32>(Keys.size());
	return Rebuilt;
}

// False means that the place is now empty, which is also the normal result for a tile with nothing
// to walk on.
bool FRecastNavMeshGenerator::ReplaceTile(dtNavMesh& NavMesh, int32 TileX, int32 TileY) const
{
	FTileData Data;
	BuildTile(TileX, TileY, Data);
	const dtTileRef Old = NavMesh.getTileRefAt(TileX, TileY, 0);
	// The old tile goes even when there is no new data, or ground that is now blocked would stay
	// walkable. It also has to go before addTile, which refuses an occupied place. Removal changes
	// the salt, so references to the old polygons no longer resolve.
	if (Old) NavMesh.removeTile(Old, nullptr, nullptr);
	if (!Data.Data) return false;
	const int Size = Data.Size;
	unsigned char* Raw = Data.Release();
	if (dtStatusFailed(NavMesh.addTile(Raw, Size, DT_TILE_FREE_DATA, 0, nullptr)))
	{
		dtFree(Raw);
		return false;
	}
	return true;
}

// False leaves OutData empty, both for a failed step and for a tile without walkable ground;
// callers treat the two alike.
bool FRecastNavMeshGenerator::BuildTile(int32 TileX, int32 TileY, FTileData& OutData) const
{
	// Workers count at the same time, hence the atomic; nothing else is ordered by it, so relaxed
	// is enough. Tiles that return early are counted too.
	TotalBuiltTileCount.fetch_add(1, std::memory_order_relaxed);
	const FRecastBuildSettings& S = Settings;
	const FBox TileBox = GetTileBounds(TileX, TileY);
	// The grid covers the union of the bounds, so with boxes far apart some tiles meet none of
	// them. Touching at an edge does not count.
	bool bOverlapsBounds = false;
	for (const FBox& B : Bounds)
		if (B.Min.X < TileBox.Max.X && B.Max.X > TileBox.Min.X && B.Min.Y < TileBox.Max.Y && B.Max.Y > TileBox.Min.Y) bOverlapsBounds = true;
	if (!bOverlapsBounds) return false;

	rcConfig Cfg;
	std::memset(&Cfg, 0, sizeof(Cfg));
	Cfg.cs = S.CellSize;
	Cfg.ch = S.CellHeight;
	Cfg.walkableSlopeAngle = S.AgentMaxSlope;
	// Rounding goes to the strict side: height and radius up, climb down. With voxels 10 high, an
	// agent of 144 needs 15 voxels of headroom and a climb of 35 allows steps of 3.
	Cfg.walkableHeight = FMath::CeilToInt(S.AgentHeight / S.CellHeight);
	Cfg.walkableClimb = FMath::FloorToInt(S.AgentMaxClimb / S.CellHeight);
	Cfg.walkableRadius = FMath::CeilToInt(S.AgentRadius / S.CellSize);
	Cfg.maxEdgeLen = static_cast<int>(S.MaxEdgeLength / S.CellSize);
	Cfg.maxSimplificationError = S.MaxSimplificationError;
	Cfg.minRegionArea = S.MinRegionSize * S.MinRegionSize;
	Cfg.mergeRegionArea = S.MergeRegionSize * S.MergeRegionSize;
	Cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
	Cfg.tileSize = S.TileSizeVoxels;
	// The erosion radius plus 3 cells, so that neighbouring tiles see the same ground along their
	// shared edge. Keep it equal to the margin in MarkDirty.
	Cfg.borderSize = Cfg.walkableRadius + 3;
	Cfg.width = Cfg.tileSize + Cfg.borderSize * 2;
	Cfg.height = Cfg.tileSize + Cfg.borderSize * 2;
	Cfg.detailSampleDist = S.DetailSampleDistance < 0.9f ? 0.f : S.DetailSampleDistance;
	Cfg.detailSampleMaxError = S.DetailSampleMaxError;
	const double Border = Cfg.borderSize * static_cast<double>(S.CellSize);
	FNavigationMath::ToRecast(FVector(TileBox.Min.X - Border, TileBox.Min.Y - Border, UnionBounds.Min.Z), Cfg.bmin);
	FNavigationMath::ToRecast(FVector(TileBox.Max.X + Border, TileBox.Max.Y + Border, UnionBounds.Max.Z), Cfg.bmax);
	// Recast has Y up: index 0 is world X, 1 is world Z and 2 is world Y. The values are read back
	// from the floats so that cell positions below agree with Recast's own grid.
	const double MinX = Cfg.bmin[0], MinY = Cfg.bmin[2], MaxX = Cfg.bmax[0], MaxY = Cfg.bmax[2];

	FRecastContext Ctx;
	std::unique_ptr<rcHeightfield, FHeightfieldDeleter> Solid(rcAllocHeightfield());
	if (!Solid || !rcCreateHeightfield(&Ctx, *Solid, Cfg.width, Cfg.height, Cfg.bmin, Cfg.bmax, Cfg.cs, Cfg.ch)) return false;

	// Terrain: the height field's two triangles per cell, for the cells under the tile and its border.
	if (Terrain)
	{
		const FHeightField& H = *Terrain;
		// Columns counts vertices, so 5 columns make cells 0 to 3 and Columns - 2 is the last one.
		// A tile off the terrain clamps to an edge cell, which is why bOverlaps is tested
		// separately.
		const int32 C0 = FMath::FloorToIntClamped((MinX - H.Origin.X) / H.CellSize, 0, H.Columns - 2);
		const int32 C1 = FMath::FloorToIntClamped((MaxX - H.Origin.X) / H.CellSize, 0, H.Columns - 2);
		const int32 R0 = FMath::FloorToIntClamped((MinY - H.Origin.Y) / H.CellSize, 0, H.Rows - 2);
		const int32 R1 = FMath::FloorToIntClamped((MaxY - H.Origin.Y) / H.CellSize, 0, H.Rows - 2);
		const bool bOverlaps = MaxX >= H.Origin.X && MinX <= H.Origin.X + H.GetSizeX() && MaxY >= H.Origin.Y && MinY <= H.Origin.Y + H.GetSizeY();
		if (bOverlaps)
		{
			const int32 VertsX = C1 - C0 + 2;
			const int32 VertsY = R1 - R0 + 2;
			TArray<float> Verts(static_cast<size_t>(VertsX) * VertsY * 3);
			for (int32 R = 0; R < VertsY; ++R)
				for (int32 C = 0; C < VertsX; ++C)
					FNavigationMath::ToRecast(H.GetVertex(C0 + C, R0 + R), &Verts[(static_cast<size_t>(R) * VertsX + C) * 3]);
			TArray<int> Tris;
			TArray<unsigned char> TriAreas;
			const double WalkableZ = FMath::Cos(FMath::DegreesToRadians(S.AgentMaxSlope));
			auto AddTri = [&](int A, int B, int C) {
				const FVector PA = FNavigationMath::FromRecast(&Verts[A * 3]);
				const FVector PB = FNavigationMath::FromRecast(&Verts[B * 3]);
				const FVector PC = FNavigationMath::FromRecast(&Verts[C * 3]);
				const FVector Normal = FVector::CrossProduct(PB - PA, PC - PA).GetSafeNormal();
				Tris.insert(Tris.end(), {A, B, C});
				// The absolute value makes the winding irrelevant. Triangles that are too steep
				// are still rasterized, as null area, because they remain solid.
				TriAreas.push_back(std::fabs(Normal.Z) >= WalkableZ ? DefaultAreaId : RC_NULL_AREA);
			};
			for (int32 R = 0; R + 1 < VertsY; ++R)
				for (int32 C = 0; C + 1 < VertsX; ++C)
				{
					const int V00 = R * VertsX + C, V10 = V00 + 1, V01 = V00 + VertsX, V11 = V01 + 1;
					// Split along the diagonal from the cell's (0, 0) corner to its (1, 1) corner, as the height
					// field answers heights.
					AddTri(V00, V10, V11);
					AddTri(V00, V11, V01);
				}
			if (!rcRasterizeTriangles(&Ctx, Verts.data(), static_cast<int>(Verts.size() / 3), Tris.data(), TriAreas.data(),
					static_cast<int>(TriAreas.size()), *Solid, Cfg.walkableClimb))
				return false;
		}
	}

	// Solid obstacles fill their columns after the ground, so that a column they cover is one solid span
	// whose top is not walkable.
	for (const auto& [Key, Volumes] : StaticObstacles)
		for (const FNavConvexVolume& V : Volumes)
		{
			if (V.Bounds.Max.X < MinX || V.Bounds.Min.X > MaxX || V.Bounds.Max.Y < MinY || V.Bounds.Min.Y > MaxY) continue;
			if (V.MaxZ < Cfg.bmin[1] || V.MinZ > Cfg.bmax[1]) continue;
			const int32 SMin = FMath::FloorToIntClamped((V.MinZ - Cfg.bmin[1]) / Cfg.ch, 0, RC_SPAN_MAX_HEIGHT - 1);
			// Negating around the floor rounds the top up. With voxels of 10, an obstacle from 12
			// to 47 above the grid's floor fills spans 1 to 5. The max keeps a flat obstacle at
			// least one voxel thick.
			const int32 SMax = std::max(SMin + 1, -FMath::FloorToIntClamped(-(V.MaxZ - Cfg.bmin[1]) / Cfg.ch, -RC_SPAN_MAX_HEIGHT, 0));
			const int32 X0 = FMath::FloorToIntClamped((V.Bounds.Min.X - MinX) / Cfg.cs, 0, Cfg.width - 1);
			const int32 X1 = FMath::FloorToIntClamped((V.Bounds.Max.X - MinX) / Cfg.cs, 0, Cfg.width - 1);
			const int32 Y0 = FMath::FloorToIntClamped((V.Bounds.Min.Y - MinY) / Cfg.cs, 0, Cfg.height - 1);
			const int32 Y1 = FMath::FloorToIntClamped((V.Bounds.Max.Y - MinY) / Cfg.cs, 0, Cfg.height - 1);
			for (int32 Y = Y0; Y <= Y1; ++Y)
				for (int32 X = X0; X <= X1; ++X)
				{
					// A cell belongs to the obstacle when its centre lies in the footprint; the
					// bounding rectangle alone would fill too much for a rotated box.
					if (!V.ContainsXY(MinX + (X + 0.5) * Cfg.cs, MinY + (Y + 0.5) * Cfg.cs)) continue;
					rcAddSpan(&Ctx, *Solid, X, Y, static_cast<unsigned short>(SMin), static_cast<unsigned short>(SMax), RC_NULL_AREA,
						Cfg.walkableClimb);
				}
		}

	// This filter can make a span walkable again when it is a small step above walkable ground.
	// The next two only take walkability away, so they must run later to judge those spans too.
	rcFilterLowHangingWalkableObstacles(&Ctx, Cfg.walkableClimb, *Solid);
	rcFilterLedgeSpans(&Ctx, Cfg.walkableHeight, Cfg.walkableClimb, *Solid);
	rcFilterWalkableLowHeightSpans(&Ctx, Cfg.walkableHeight, *Solid);

	std::unique_ptr<rcCompactHeightfield, FCompactDeleter> Compact(rcAllocCompactHeightfield());
	if (!Compact || !rcBuildCompactHeightfield(&Ctx, Cfg.walkableHeight, Cfg.walkableClimb, *Solid, *Compact)) return false;
	// The compact field has its own copy of what is needed, so the large solid field is freed
	// before the later steps allocate.
	Solid.reset();
	// Area volumes. Null areas cut the ground before erosion, so that paths keep an agent radius away from
	// them as from solid obstacles; other areas paint the eroded ground, in the order they were added. A
	// volume marks the ground up to a step below its bottom.
	TArray<const FArea*> NullMarks, AreaMarks;
	for (const auto& [Handle, Area] : Areas)
	{
		const FBox& B = Area.Volume.Bounds;
		if (B.Max.X < MinX || B.Min.X > MaxX || B.Max.Y < MinY || B.Min.Y > MaxY) continue;
		(Area.AreaId == RC_NULL_AREA ? NullMarks : AreaMarks).push_back(&Area);
	}
	auto Mark = [&](const FArea* Area) {
		TArray<float> PolyVerts;
		for (const FVector2D& P : Area->Volume.Footprint)
			PolyVerts.insert(PolyVerts.end(), {static_cast<float>(P.X), static_cast<float>(Area->Volume.MinZ), static_cast<float>(P.Y)});
		// Recast skips cells that are already null, so painting an area cannot bring back blocked
		// or eroded ground. Where painted areas overlap, the last one marked wins.
		rcMarkConvexPolyArea(&Ctx, PolyVerts.data(), static_cast<int>(Area->Volume.Footprint.size()),
			static_cast<float>(Area->Volume.MinZ - S.AgentMaxClimb), static_cast<float>(Area->Volume.MaxZ), Area->AreaId, *Compact);
	};
	for (const FArea* Area : NullMarks) Mark(Area);
	if (!rcErodeWalkableArea(&Ctx, Cfg.walkableRadius, *Compact)) return false;
	for (const FArea* Area : AreaMarks) Mark(Area);

	// The mesh ends at the navigation bounds.
	for (int32 Y = 0; Y < Compact->height; ++Y)
		for (int32 X = 0; X < Compact->width; ++X)
		{
			// This cut comes after erosion, so the mesh reaches right up to the bounds instead of
			// stopping an agent radius short. It has to come before the regions, which are built
			// from the areas left here.
			const double WX = MinX + (X + 0.5) * Cfg.cs;
			const double WY = MinY + (Y + 0.5) * Cfg.cs;
			const rcCompactCell& Cell = Compact->cells[X + Y * Compact->width];
			for (unsigned int i = Cell.index, End = Cell.index + Cell.count; i < End; ++i)
			{
				if (Compact->areas[i] == RC_NULL_AREA) continue;
				const double WZ = Cfg.bmin[1] + Compact->spans[i].y * Cfg.ch;
				bool bInside = false;
				for (const FBox& B : Bounds)
					if (WX >= B.Min.X && WX <= B.Max.X && WY >= B.Min.Y && WY <= B.Max.Y && WZ >= B.Min.Z && WZ <= B.Max.Z) bInside = true;
				if (!bInside) Compact->areas[i] = RC_NULL_AREA;
			}
		}

	// rcBuildRegions grows its regions from this distance field, so the order is fixed.
	if (!rcBuildDistanceField(&Ctx, *Compact)) return false;
	if (!rcBuildRegions(&Ctx, *Compact, Cfg.borderSize, Cfg.minRegionArea, Cfg.mergeRegionArea)) return false;

	std::unique_ptr<rcContourSet, FContourDeleter> Contours(rcAllocContourSet());
	if (!Contours || !rcBuildContours(&Ctx, *Compact, Cfg.maxSimplificationError, Cfg.maxEdgeLen, *Contours)) return false;
	// Nothing walkable is left, a normal result that is not logged.
	if (Contours->nconts == 0) return false;

	std::unique_ptr<rcPolyMesh, FPolyMeshDeleter> Mesh(rcAllocPolyMesh());
	if (!Mesh || !rcBuildPolyMesh(&Ctx, *Contours, Cfg.maxVertsPerPoly, *Mesh)) return false;
	std::unique_ptr<rcPolyMeshDetail, FDetailDeleter> Detail(rcAllocPolyMeshDetail());
	if (!Detail || !rcBuildPolyMeshDetail(&Ctx, *Mesh, *Compact, Cfg.detailSampleDist, Cfg.detailSampleMaxError, *Detail)) return false;
	// Vertex indices have 16 bits and 0xffff stands for none, so a larger mesh cannot be stored.
	if (Mesh->npolys == 0 || Mesh->nverts >= 0xffff) return false;
	// A polygon index past the limit would not fit its reference, so the whole tile is left out.
	if (MaxPolysPerTile > 0 && Mesh->npolys > MaxPolysPerTile)
	{
		VORN_LOG(LogNavigation, Warning, "Navigation build: tile %d,%d has %d polygons, more than the %d a tile can hold", TileX, TileY,
			Mesh->npolys, MaxPolysPerTile);
		return false;
	}

	// Detour finds no polygon whose flags are 0: every walkable polygon gets its area's flag.
	for (int i = 0; i < Mesh->npolys; ++i) Mesh->flags[i] = GetAreaFlags(Mesh->areas[i]);

	dtNavMeshCreateParams Params;
	// Zeroing also leaves the off-mesh connections empty. The pointers set below borrow from Mesh
	// and Detail, which must live until dtCreateNavMeshData has packed them into its own block.
	std::memset(&Params, 0, sizeof(Params));
	Params.verts = Mesh->verts;
	Params.vertCount = Mesh->nverts;
	Params.polys = Mesh->polys;
	Params.polyAreas = Mesh->areas;
	Params.polyFlags = Mesh->flags;
	Params.polyCount = Mesh->npolys;
	Params.nvp = Mesh->nvp;
	Params.detailMeshes = Detail->meshes;
	Params.detailVerts = Detail->verts;
	Params.detailVertsCount = Detail->nverts;
	Params.detailTris = Detail->tris;
	Params.detailTriCount = Detail->ntris;
	Params.tileX = TileX;
	Params.tileY = TileY;
	Params.tileLayer = 0;
	// The mesh's own box, without the border; the packed vertices are offsets from its minimum.
	rcVcopy(Params.bmin, Mesh->bmin);
	rcVcopy(Params.bmax, Mesh->bmax);
	Params.walkableHeight = S.AgentHeight;
	Params.walkableRadius = S.AgentRadius;
	Params.walkableClimb = S.AgentMaxClimb;
	Params.cs = Cfg.cs;
	Params.ch = Cfg.ch;
	Params.buildBvTree = true;

	unsigned char* Data = nullptr;
	int Size = 0;
	if (!dtCreateNavMeshData(&Params, &Data, &Size)) return false;
	// The block comes from Detour's allocator and OutData now owns it, to be freed with dtFree
	// unless a mesh takes it over.
	OutData.Data = Data;
	OutData.Size = Size;
	return true;
}
