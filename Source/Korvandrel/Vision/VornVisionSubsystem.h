#pragma once
// The fog of war of the whole game: per-team visibility of units and places on a 128 x 128 grid over the
// map square, for relevancy, target choice, orders, hiding units on screen and hiding effects in the fog.
//
// Each of West and East keeps four bit grids: what it sees from the ground (after line of sight), from
// the air (no line of sight), where it detects camouflaged units, and what it has ever explored. Every
// 0.2 s the first three are cleared and every registered vision source (UVornVisionComponent) stamps
// its disc into them; ground sight is stopped by the map's VisionBlocker cells and by cells higher than
// the source's eye (its cell's ground + 80). Blockers and cell heights come from the map once, when the
// world begins play. Right after each update the local player's fog texture is redrawn. A source that
// registers between updates is stamped into the current grids at once, so a unit sees from its first
// frame; changes to a source (moves, radius) show at the next update.
//
// Every machine runs it the same way with the sources it knows: the server's answers drive gameplay,
// a client's answers what it draws. Queries for sides other than West and East answer false (a unit
// is always visible to its own side); with fog of war switched off everything is visible.
//
// Rooms: VornVisionSubsystem.cpp (queries, sources, the update), VornVisionSubsystemMap.cpp (blockers,
// heights and the map square), VornVisionSubsystemFog.cpp (the fog texture).
//
// Cost: an update clears the grids and ORs one bit row per disc row into them. Because blockers and
// heights never change during a world's life, the line-of-sight mask of a ground source depends only on
// its cell and its radius in cells, so it is worked out once and kept for later updates: the disc cells
// each Bresenham line crosses are bit sets kept per radius, so a new cell's mask is a few word ANDs per
// target against the cells that stop the view there; where nothing stops the view around the disc
// (open ground), the disc mask serves as the cell's mask at once. A query is one bit lookup, inside a
// frame or out of it (a timer, a bot's think): it reads the last update's grids and gathers no source.
//
// A source whose cell, radius in cells and flags stayed the same over SettleUpdates updates (a building,
// a ward, a unit holding its ground) settles: its disc goes into its side's settled grids, which are
// kept, and each update ORs them in instead of stamping it again. Each side also counts, per cell, the
// settled stamps that see it, so a settled source that changes or leaves is taken out of its side's
// settled grids by itself (its rows counted down); they are stamped again from every settled source only
// when the masks are dropped. Walking units, whose cell changes every few updates, never settle and are
// stamped every update.
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Render/Texture2D.h"
#include "Engine/World/TickableWorldSubsystem.h"
#include "Korvandrel/VornTypes.h"

#include <unordered_map>

class UVornVisionComponent;

// A packed grid of bits: empty (answers no everywhere) or one bit per cell, bit i of word i / 32.
struct FVornBitGrid
{
	TArray<uint32> Words;
	int32 NumBits = 0;

	bool IsEmpty() const { return NumBits == 0; }
	// Sizes the grid to Bits clear bits (keeping its storage when the size is already right).
	void Reset(int32 Bits);
	bool Get(int32 Index) const { return Index >= 0 && Index < NumBits && (Words[Index >> 5] >> (Index & 31)) & 1u; }
	void Set(int32 Index)
	{
		if (Index >= 0 && Index < NumBits) Words[Index >> 5] |= 1u << (Index & 31);
	}
	int32 CountSet() const;
};

// A cell of the vision grid (column X, row Y); may lie outside the grid.
struct FVornVisionCell
{
	int32 X = 0;
	int32 Y = 0;
	bool operator==(const FVornVisionCell&) const = default;
};

// The four grids of one side, in this order.
struct FVornTeamVisionGrids
{
	FVornBitGrid Ground;
	FVornBitGrid Aerial;
	FVornBitGrid Detection;
	FVornBitGrid Explored;
};

class UVornVisionSubsystem : public UTickableWorldSubsystem
{
	VORN_CLASS(UVornVisionSubsystem, UTickableWorldSubsystem)

public:
	static constexpr int32 GridSize = 128;
	static constexpr int32 NumCells = GridSize * GridSize;
	static constexpr float DefaultHalfExtent = 8000.f;
	static constexpr float UpdateSeconds = 0.2f;
	// A source sees over cells no higher than its own cell's ground plus this.
	static constexpr float EyeHeight = 80.f;

	static UVornVisionSubsystem* Get(const UObject* WorldContext);

	// --- Queries ---------------------------------------------------------------------------------------
	// First rule that matches: no unit, not visible; a unit of the asking side, a Structure or Ancient,
	// an intel carrier, or any unit with fog of war off: visible; other sides than West and East, empty
	// grids or a unit outside the grid: not visible; a camouflaged unit (State.Invisible without
	// State.Revealed): the side's detection; else its ground sight, or its aerial sight unless the unit
	// stands in smoke.
	bool IsUnitVisibleToTeam(const AVornUnitBase* Unit, EVornTeam Team) const;
	// Whether the place's cell lies in the side's ground or aerial sight (always with fog of war off).
	bool IsVisibleToTeam(const FVector& Location, EVornTeam Team) const;
	// Whether the side has ever seen the place's cell.
	bool IsExploredByTeam(const FVector& Location, EVornTeam Team) const;
	// The local player's side, kept once known; None without a local player state.
	EVornTeam GetLocalTeam() const;
	// The ground height of the grid cell that holds the location; 0 outside the grid or without heights.
	float GetGroundHeightAt(const FVector& Location) const;

	// --- Sources ---------------------------------------------------------------------------------------
	// Vision sources register while they play; a source is listed once. A new source is stamped into
	// the current grids at once, so it sees before the next update.
	void RegisterSource(UVornVisionComponent* Source);
	void UnregisterSource(UVornVisionComponent* Source);
	int32 GetNumSources() const;

	// --- The grid --------------------------------------------------------------------------------------
	float GetHalfExtent() const { return HalfExtent; }
	float GetCellSize() const { return HalfExtent / (GridSize / 2); }
	// Sets the map square. A half extent of 0 or less (or not a number) would divide by zero: the default
	// is kept instead, with one warning.
	void SetHalfExtent(float InHalfExtent);
	// The half extent the map gives its square (the map-info actor's), read when the world begins play.
	static float ReadMapHalfExtent(const UWorld* World);
	// The cell of a world point (floor of the real quotient), without bounds checks.
	FVornVisionCell WorldToCell(const FVector& Location) const;
	static bool IsCellInGrid(int32 CellX, int32 CellY) { return CellX >= 0 && CellX < GridSize && CellY >= 0 && CellY < GridSize; }
	FVector GetCellCenter(int32 CellX, int32 CellY) const;
	// The grids of West or East; null for other sides.
	const FVornTeamVisionGrids* GetTeamGrids(EVornTeam Team) const;
	bool IsCellBlocked(int32 CellX, int32 CellY) const;
	float GetCellHeight(int32 CellX, int32 CellY) const;
	// Whether a ground source in From, whose cell has ground height SourceHeight, sees the cell To: the
	// target no higher than the eye, and no blocker cell or cell above the eye on the Bresenham line
	// between them (the target cell itself is never tested against blockers).
	bool HasLineOfSight(const FVornVisionCell& From, const FVornVisionCell& To, float SourceHeight) const;

	// Clears and restamps both sides' sight from every source (the 0.2 s update; tests may call it).
	void RecomputeVision();
	// The ground, aerial and detection sight every source stamps now, from nothing (Explored is left as
	// it is): what RecomputeVision's settled stamps must add up to.
	void ComputeVisionFromScratch(FVornTeamVisionGrids& OutWest, FVornTeamVisionGrids& OutEast);
	// Updates a source must keep its stamp over before it settles (two seconds). Counting a stamp in and
	// out again costs about as much as stamping it a dozen times, and a unit shuffling in a crowded fight
	// mostly keeps its cell for a few seconds at most: those are stamped, not counted.
	static constexpr int32 SettleUpdates = 10;
	// Blockers and heights from the map; run when the world begins play.
	void BuildBlockerCells();
	void BuildCellHeights();

	// --- Fog texture -----------------------------------------------------------------------------------
	// The local side's fog as a 128 x 128 B8G8R8A8 texture; null before the first update on this machine
	// and on machines without a local West or East player.
	UTexture2D* GetFogTexture() const { return FogTexture.Get(); }
	// The blurred fog value per cell (255 seen, 105 explored, 30 never seen, before the 3 x 3 blur).
	const TArray<uint8>& GetFogPixels() const { return FogPixels; }
	void UpdateFogTexture();

	// --- Subsystem -------------------------------------------------------------------------------------
	void Deinitialize() override;
	void OnWorldBeginPlay(UWorld& InWorld) override;
	void Tick(float DeltaTime) override;
	TStatId GetStatId() const override { return TStatId("UVornVisionSubsystem"); }

private:
	// One source of this update, read from its component.
	struct FStamp
	{
		int32 CellX = 0;
		int32 CellY = 0;
		int32 RadiusCells = 0;
		bool bAerial = false;
		bool bDetector = false;
		bool bEast = false;
		bool operator==(const FStamp&) const = default;
	};
	// A registered source and what it stamped at the last update.
	struct FSourceEntry
	{
		TWeakObjectPtr<UVornVisionComponent> Source;
		FStamp Stamp;
		// False while the source stamps nothing (inactive, off the grid).
		bool bHasStamp = false;
		bool bSettled = false;
		int32 SteadyUpdates = 0;
	};
	// Rows of a disc mask: row dy + R holds bit dx + R for each offset (dx, dy) that is stamped.
	const uint64* GetDiscMask(int32 RadiusCells);
	// Where the disc mask of a radius lies in MaskRows, made on first use (the caller keeps MaskRows in
	// its bounds).
	uint32 GetDiscMaskOffset(int32 RadiusCells);
	const uint64* GetLineOfSightMask(int32 CellX, int32 CellY, int32 RadiusCells);
	// Whether nothing around a ground source stops its view: no blocker in the square its disc covers,
	// and no ground above its eye in the whole grid rows the disc covers (a row keeps only its highest
	// ground, so one high cell anywhere in a row rules the shortcut out). There every disc cell inside
	// the grid is seen.
	bool IsOpenAround(int32 CellX, int32 CellY, int32 RadiusCells) const;
	// The cells of a disc of a radius, and for each the disc cells its line of sight crosses (bit sets).
	struct FRadiusLines
	{
		TArray<FVornVisionCell> Offsets;
		int32 WordsPerLine = 0;
		TArray<uint64> Between;
	};
	const FRadiusLines& GetRadiusLines(int32 RadiusCells);
	void ReadConditions(bool& bOutNight, bool& bOutRaining) const;
	// The stamp of a source; false when it stamps nothing (inactive, off the grid, no radius).
	bool ReadStamp(const UVornVisionComponent& Source, bool bNight, bool bRaining, FStamp& OutStamp) const;
	// Stamps into the side's grids of the stamp (nothing while they are not sized).
	void StampInto(FVornTeamVisionGrids& West, FVornTeamVisionGrids& East, const FStamp& Stamp);
	// Stamps the settled sources of the side into its settled grids and counts, from clear ones.
	void RebuildSettled(bool bEast);
	// A source that changes or leaves: if it was settled, its stamp is taken out of its side's counts.
	void ReleaseSettled(FSourceEntry& Entry);
	// Adds a settled stamp to its side's counts and settled grids, or takes it away (nothing while the side
	// is stale).
	void CountSettled(const FStamp& Stamp, bool bAdd);
	void StampVisionDisc(FVornTeamVisionGrids& Grids, const FStamp& Stamp);
	// Calls Row(Row, Low, High) for the rows of the grid the stamp sees into, with the cells it sees there
	// (columns 0-63 in Low, 64-127 in High); cell by cell for radii too wide for a kept mask.
	template <class TRow> void ForEachStampRow(const FStamp& Stamp, TRow&& Row);
	// Explored gains every cell the side sees now.
	static void MarkExplored(FVornTeamVisionGrids& Grids);
	FVornTeamVisionGrids* GetTeamGridsMutable(EVornTeam Team);
	// The cell index of a point inside the grid, or -1; in line, since every sight check of a unit asks it.
	int32 CellIndexOf(const FVector& Location) const
	{
		// A point in the grid lies in [0, GridSize) cells on both axes, where the floor is the cast's
		// truncation; a point beyond it, however far (or not a number), fails the test.
		const double X = (Location.X + HalfExtent) * CellsPerUnit;
		const double Y = (Location.Y + HalfExtent) * CellsPerUnit;
		if (!(X >= 0.0 && X < GridSize && Y >= 0.0 && Y < GridSize)) return -1;
		return static_cast<int32>(X) + GridSize * static_cast<int32>(Y);
	}
	// Whether the side's grids see the unit where it stands (camouflage, detection and smoke applied).
	bool IsSeenBySight(const AVornUnitBase& Unit, const FVornTeamVisionGrids* Grids) const;
	// Whether the unit is seen whatever the sight: fog of war off, or the unit carries intel.
	[[gnu::noinline]] static bool IsSeenWithoutSight(const AVornUnitBase& Unit);
	// IsSeenBySight's answer at a cell's word and bit of the grids for a unit that may hold tags.
	[[gnu::noinline]] static bool IsSeenWithTags(const AVornUnitBase& Unit, const FVornTeamVisionGrids& Grids, size_t Word, uint32 Bit);
	// Drops every kept mask (the blockers or heights changed).
	void ForgetMasks();

	float HalfExtent = DefaultHalfExtent;
	// Grid cells per world unit, worked out once for every cell lookup.
	static double CellsPerUnitOf(float Extent) { return (GridSize / 2) / static_cast<double>(Extent); }
	double CellsPerUnit = CellsPerUnitOf(DefaultHalfExtent);
	TArray<FSourceEntry> Sources;
	FVornTeamVisionGrids WestGrids;
	FVornTeamVisionGrids EastGrids;
	// The OR of the settled sources' stamps per side (Explored unused), and whether it must be stamped
	// again from every settled source (the masks were dropped, the grids sized). West first.
	FVornTeamVisionGrids SettledGrids[2];
	bool bSettledStale[2] = {true, true};
	// Per side, how many settled stamps see each cell of each layer (ground, aerial, detection), in bit
	// planes: plane P of a row holds bit P of its 128 cells' counts, as two words. A settled source that
	// leaves is taken out of the counts, and its side's settled grids follow, without stamping every
	// settled source again; a side may hold at most MaxSettledPerSide settled sources, so no count
	// outgrows its planes (one more simply stays unsettled).
	static constexpr int32 NumCountPlanes = 16;
	static constexpr int32 MaxSettledPerSide = (1 << NumCountPlanes) - 1;
	static constexpr size_t CountWordsPerRow = 2 * NumCountPlanes;
	static constexpr size_t CountWordsPerSide = 3 * GridSize * CountWordsPerRow;
	TArray<uint64> SettledCounts[2];
	int32 CountPlanesUsed[2] = {0, 0};
	int32 NumSettled[2] = {0, 0};
	FVornBitGrid BlockerCells;
	TArray<float> CellHeights;
	// The highest ground of each row of cells, built with the heights, so that IsOpenAround reads a row
	// at a time.
	TArray<float> RowMaxHeights;
	bool bBlockersBuilt = false;
	float UpdateAccumulator = 1.f;
	TObjectPtr<UTexture2D> FogTexture;
	TArray<uint8> FogPixels;
	TArray<uint8> ScratchFog;
	mutable EVornTeam CachedLocalTeam = EVornTeam::None;

	// Kept masks: disc masks by radius, line-of-sight masks by radius and cell (offsets into MaskRows).
	TArray<uint64> MaskRows;
	std::unordered_map<uint32, uint32> DiscMasks;
	// Per radius in cells, per cell: the offset of its line-of-sight mask in MaskRows, or none.
	TArray<TArray<uint32>> SightMasks;
	std::unordered_map<int32, FRadiusLines> RadiusLines;
	TArray<uint64> ScratchOpaque;
	TArray<uint64> ScratchHigh;
	TArray<int32> ScratchOpaqueWords;
};
