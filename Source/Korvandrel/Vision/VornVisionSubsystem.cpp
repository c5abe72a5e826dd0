#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include "Engine/Framework/PlayerController.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

VORN_IMPLEMENT_CLASS(UVornVisionSubsystem)

namespace
{
	constexpr int32 WordsPerRow = UVornVisionSubsystem::GridSize / 32;
	// Kept masks hold rows of 64 bits: radii up to 31 cells.
	constexpr int32 MaxMaskRadius = 31;
	// A disc wider than the grid's diagonal covers it all anyway.
	constexpr int32 MaxRadiusCells = 182;
	// Kept rows before they are all dropped and worked out again (8 MB).
	constexpr size_t MaxMaskRows = size_t(1) << 20;
	constexpr uint32 NoMask = ~uint32(0);

	// Visits the cells strictly between From and To on the 8-connected Bresenham line, in order, while
	// Visit answers true; true when the walk reached To.
	template <class TVisit> bool WalkLineBetween(const FVornVisionCell& From, const FVornVisionCell& To, TVisit&& Visit)
	{
		const int32 DX = std::abs(To.X - From.X);
		const int32 DY = -std::abs(To.Y - From.Y);
		const int32 StepX = From.X < To.X ? 1 : -1;
		const int32 StepY = From.Y < To.Y ? 1 : -1;
		int32 Error = DX + DY;
		int32 X = From.X;
		int32 Y = From.Y;
		for (;;)
		{
			if (X == To.X && Y == To.Y) return true;
			if ((X != From.X || Y != From.Y) && !Visit(X, Y)) return false;
			const int32 Twice = 2 * Error;
			if (Twice >= DY)
			{
				Error += DY;
				X += StepX;
			}
			if (Twice <= DX)
			{
				Error += DX;
				Y += StepY;
			}
		}
	}

	static_assert(std::endian::native == std::endian::little, "grid rows are read as two 64-bit halves");

	// A row is four words; on this little-endian layout its low and high halves (columns 0-63 and 64-127)
	// are two 64-bit words.
	void OrRow(FVornBitGrid& Grid, int32 Row, uint64 Low, uint64 High)
	{
		uint32* Words = Grid.Words.data() + Row * WordsPerRow;
		uint64 Halves[2];
		std::memcpy(Halves, Words, sizeof(Halves));
		Halves[0] |= Low;
		Halves[1] |= High;
		std::memcpy(Words, Halves, sizeof(Halves));
	}

	void SetRow(FVornBitGrid& Grid, int32 Row, uint64 Low, uint64 High)
	{
		const uint64 Halves[2] = {Low, High};
		std::memcpy(Grid.Words.data() + Row * WordsPerRow, Halves, sizeof(Halves));
	}

	// The bits of the columns First..Last that lie in the half of a row starting at column Base.
	uint64 ColumnSpan(int32 First, int32 Last, int32 Base)
	{
		const int32 Low = std::max(First, Base) - Base;
		const int32 High = std::min(Last, Base + 63) - Base;
		if (Low > High) return 0;
		const uint64 Ones = High - Low == 63 ? ~uint64(0) : (uint64(1) << (High - Low + 1)) - 1;
		return Ones << Low;
	}
}

void FVornBitGrid::Reset(int32 Bits)
{
	NumBits = std::max(0, Bits);
	Words.assign((NumBits + 31) / 32, 0u);
}

int32 FVornBitGrid::CountSet() const
{
	int32 Count = 0;
	for (uint32 Word : Words) Count += std::popcount(Word);
	return Count;
}

UVornVisionSubsystem* UVornVisionSubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	return World ? World->GetSubsystem<UVornVisionSubsystem>() : nullptr;
}

void UVornVisionSubsystem::Deinitialize()
{
	Sources.clear();
	NumSettled[0] = NumSettled[1] = 0;
	FogTexture = nullptr;
	ForgetMasks();
	Super::Deinitialize();
}

void UVornVisionSubsystem::Tick(float DeltaTime)
{
	Super::Tick(DeltaTime);
	UpdateAccumulator += DeltaTime;
	if (UpdateAccumulator < UpdateSeconds) return;
	// The remainder is dropped: the fog keeps a steady pace, not a catching-up one.
	UpdateAccumulator = 0.f;
	RecomputeVision();
	UpdateFogTexture();
}

// ---------------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------------

FVornVisionCell UVornVisionSubsystem::WorldToCell(const FVector& Location) const
{
	return {FMath::FloorToInt((Location.X + HalfExtent) * CellsPerUnit), FMath::FloorToInt((Location.Y + HalfExtent) * CellsPerUnit)};
}

FVector UVornVisionSubsystem::GetCellCenter(int32 CellX, int32 CellY) const
{
	const double CellSize = GetCellSize();
	return FVector((CellX + 0.5) * CellSize - HalfExtent, (CellY + 0.5) * CellSize - HalfExtent, 0.0);
}

const FVornTeamVisionGrids* UVornVisionSubsystem::GetTeamGrids(EVornTeam Team) const
{
	return Team == EVornTeam::West ? &WestGrids : Team == EVornTeam::East ? &EastGrids : nullptr;
}

FVornTeamVisionGrids* UVornVisionSubsystem::GetTeamGridsMutable(EVornTeam Team)
{
	return Team == EVornTeam::West ? &WestGrids : Team == EVornTeam::East ? &EastGrids : nullptr;
}

bool UVornVisionSubsystem::IsCellBlocked(int32 CellX, int32 CellY) const
{
	return IsCellInGrid(CellX, CellY) && BlockerCells.Get(CellX + GridSize * CellY);
}

float UVornVisionSubsystem::GetCellHeight(int32 CellX, int32 CellY) const
{
	if (!IsCellInGrid(CellX, CellY) || static_cast<int32>(CellHeights.size()) != NumCells) return 0.f;
	return CellHeights[CellX + GridSize * CellY];
}

// In line in its one caller, which orders ask about their targets every frame.
[[gnu::always_inline]] inline bool UVornVisionSubsystem::IsSeenBySight(const AVornUnitBase& Unit, const FVornTeamVisionGrids* Grids) const
{
	if (!Grids || Grids->Ground.IsEmpty()) return false;
	const int32 Cell = CellIndexOf(Unit.GetActorLocation());
	if (Cell < 0) return false;
	// The three layers are sized together by every update, so a cell of the grid lies in each of them.
	// Each layer is read only where the answer needs it (the layers lie apart in memory, and a unit seen
	// from the ground needs no other): camouflage hides from everything but detection, smoke only from
	// the air.
	const size_t Word = static_cast<size_t>(Cell) >> 5;
	const uint32 Bit = 1u << (Cell & 31);
	// A unit known to hold no tag is neither camouflaged nor in smoke: the tags are asked apart, so that
	// the common path calls nothing.
	if (Unit.bMayHoldStateTags) return IsSeenWithTags(Unit, *Grids, Word, Bit);
	return (Grids->Ground.Words[Word] & Bit) != 0 || (Grids->Aerial.Words[Word] & Bit) != 0;
}

bool UVornVisionSubsystem::IsSeenWithTags(const AVornUnitBase& Unit, const FVornTeamVisionGrids& Grids, size_t Word, uint32 Bit)
{
	if (Unit.HasStateTag(TAG_State_Invisible) && !Unit.HasStateTag(TAG_State_Revealed)) return (Grids.Detection.Words[Word] & Bit) != 0;
	if ((Grids.Ground.Words[Word] & Bit) != 0) return true;
	return (Grids.Aerial.Words[Word] & Bit) != 0 && !Unit.HasStateTag(TAG_State_InSmoke);
}

bool UVornVisionSubsystem::IsUnitVisibleToTeam(const AVornUnitBase* Unit, EVornTeam Team) const
{
	if (!Unit) return false;
	if (Unit->GetTeam() == Team || Unit->IsStructure()) return true;
	// With fog of war off, and for an intel carrier, everything is seen; otherwise the side's sight
	// answers. The sight is read first, so the setting and the tag are looked up only where they can
	// change the answer (apart, so that the sight's own path needs no registers kept across calls).
	return IsSeenBySight(*Unit, GetTeamGrids(Team)) || IsSeenWithoutSight(*Unit);
}

bool UVornVisionSubsystem::IsSeenWithoutSight(const AVornUnitBase& Unit)
{
	return !UVornGameSettings::Get()->bFogOfWarEnabled || Unit.HasStateTag(TAG_State_Carrying_Intel);
}

bool UVornVisionSubsystem::IsVisibleToTeam(const FVector& Location, EVornTeam Team) const
{
	if (!UVornGameSettings::Get()->bFogOfWarEnabled) return true;
	const FVornTeamVisionGrids* Grids = GetTeamGrids(Team);
	if (!Grids) return false;
	const int32 Cell = CellIndexOf(Location);
	return Cell >= 0 && (Grids->Ground.Get(Cell) || Grids->Aerial.Get(Cell));
}

bool UVornVisionSubsystem::IsExploredByTeam(const FVector& Location, EVornTeam Team) const
{
	const FVornTeamVisionGrids* Grids = GetTeamGrids(Team);
	if (!Grids) return false;
	const int32 Cell = CellIndexOf(Location);
	return Cell >= 0 && Grids->Explored.Get(Cell);
}

float UVornVisionSubsystem::GetGroundHeightAt(const FVector& Location) const
{
	const int32 Cell = CellIndexOf(Location);
	return Cell >= 0 && static_cast<int32>(CellHeights.size()) == NumCells ? CellHeights[Cell] : 0.f;
}

EVornTeam UVornVisionSubsystem::GetLocalTeam() const
{
	if (CachedLocalTeam != EVornTeam::None) return CachedLocalTeam;
	const UWorld* World = GetWorld();
	// A dedicated server never has a local player: no walk over its actors on every update.
	if (!World || World->IsNetMode(NM_DedicatedServer)) return EVornTeam::None;
	// The local controller: on a listen server the first controller may be a remote player's.
	for (APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
	{
		if (!Controller->IsLocalController()) continue;
		if (const AVornPlayerState* PlayerState = Controller->GetPlayerState<AVornPlayerState>()) CachedLocalTeam = PlayerState->GetTeam();
		break;
	}
	return CachedLocalTeam;
}

// ---------------------------------------------------------------------------------------------------
// Sources
// ---------------------------------------------------------------------------------------------------

void UVornVisionSubsystem::RegisterSource(UVornVisionComponent* Source)
{
	if (!Source) return;
	for (const FSourceEntry& Existing : Sources)
		if (Existing.Source == Source) return;
	FSourceEntry& Entry = Sources.emplace_back();
	Entry.Source = Source;
	// A unit that arrives sees from its first frame, not only from the next update: its disc joins the
	// current grids now (the update would stamp the same).
	bool bNight = false;
	bool bRaining = false;
	ReadConditions(bNight, bRaining);
	FStamp Stamp;
	if (ReadStamp(*Source, bNight, bRaining, Stamp)) StampInto(WestGrids, EastGrids, Stamp);
	for (FVornTeamVisionGrids* Grids : {&WestGrids, &EastGrids}) MarkExplored(*Grids);
}

void UVornVisionSubsystem::UnregisterSource(UVornVisionComponent* Source)
{
	std::erase_if(Sources, [this, Source](FSourceEntry& Existing) {
		if (Existing.Source != Source) return false;
		ReleaseSettled(Existing);
		return true;
	});
}

int32 UVornVisionSubsystem::GetNumSources() const
{
	return static_cast<int32>(std::count_if(Sources.begin(), Sources.end(), [](const FSourceEntry& S) { return S.Source.IsValid(); }));
}

// ---------------------------------------------------------------------------------------------------
// The update
// ---------------------------------------------------------------------------------------------------

void UVornVisionSubsystem::RecomputeVision()
{
	if (!bBlockersBuilt) BuildBlockerCells();
	for (FVornTeamVisionGrids* Grids : {&WestGrids, &EastGrids})
	{
		Grids->Ground.Reset(NumCells);
		Grids->Aerial.Reset(NumCells);
		Grids->Detection.Reset(NumCells);
		if (Grids->Explored.NumBits != NumCells) Grids->Explored.Reset(NumCells);
	}

	for (int32 Side = 0; Side < 2; ++Side)
	{
		FVornTeamVisionGrids& Settled = SettledGrids[Side];
		if (Settled.Ground.NumBits == NumCells) continue;
		for (FVornBitGrid* Bits : {&Settled.Ground, &Settled.Aerial, &Settled.Detection}) Bits->Reset(NumCells);
		bSettledStale[Side] = true;
	}

	bool bNight = false;
	bool bRaining = false;
	ReadConditions(bNight, bRaining);
	for (int32 Index = static_cast<int32>(Sources.size()) - 1; Index >= 0; --Index)
	{
		FSourceEntry& Entry = Sources[Index];
		const UVornVisionComponent* Source = Entry.Source.Get();
		if (!Source)
		{
			ReleaseSettled(Entry);
			Sources[Index] = std::move(Sources.back());
			Sources.pop_back();
			continue;
		}
		FStamp Stamp;
		const bool bHasStamp = ReadStamp(*Source, bNight, bRaining, Stamp);
		if (bHasStamp != Entry.bHasStamp || (bHasStamp && !(Stamp == Entry.Stamp)))
		{
			ReleaseSettled(Entry);
			Entry.SteadyUpdates = 0;
			Entry.Stamp = Stamp;
			Entry.bHasStamp = bHasStamp;
		}
		else if (Entry.SteadyUpdates < SettleUpdates)
			++Entry.SteadyUpdates;
		if (!Entry.bHasStamp) continue;
		if (!Entry.bSettled && Entry.SteadyUpdates >= SettleUpdates && NumSettled[Stamp.bEast] < MaxSettledPerSide)
		{
			Entry.bSettled = true;
			++NumSettled[Stamp.bEast];
			CountSettled(Stamp, true);
		}
		if (!Entry.bSettled) StampInto(WestGrids, EastGrids, Stamp);
	}
	for (int32 Side = 0; Side < 2; ++Side)
	{
		if (bSettledStale[Side]) RebuildSettled(Side == 1);
		FVornTeamVisionGrids& Grids = Side ? EastGrids : WestGrids;
		const FVornTeamVisionGrids& Settled = SettledGrids[Side];
		const std::pair<FVornBitGrid*, const FVornBitGrid*> Layers[] = {
			{&Grids.Ground, &Settled.Ground}, {&Grids.Aerial, &Settled.Aerial}, {&Grids.Detection, &Settled.Detection}};
		for (const auto& [Live, Kept] : Layers)
			for (size_t Word = 0; Word < Live->Words.size(); ++Word) Live->Words[Word] |= Kept->Words[Word];
	}
	// Every cell stamped this update is explored: one pass instead of a third row per stamp.
	for (FVornTeamVisionGrids* Grids : {&WestGrids, &EastGrids}) MarkExplored(*Grids);
}

void UVornVisionSubsystem::ReleaseSettled(FSourceEntry& Entry)
{
	if (!Entry.bSettled) return;
	Entry.bSettled = false;
	--NumSettled[Entry.Stamp.bEast];
	CountSettled(Entry.Stamp, false);
}

void UVornVisionSubsystem::CountSettled(const FStamp& Stamp, bool bAdd)
{
	const int32 Side = Stamp.bEast;
	FVornTeamVisionGrids& Settled = SettledGrids[Side];
	TArray<uint64>& Counts = SettledCounts[Side];
	// A stale side is stamped again from its settled sources at the end of the update.
	if (bSettledStale[Side] || Settled.Ground.NumBits != NumCells || Counts.size() != CountWordsPerSide) return;
	int32& PlanesUsed = CountPlanesUsed[Side];
	auto Apply = [&](int32 Layer, FVornBitGrid& Bits, int32 Row, uint64 Low, uint64 High) {
		uint64* Planes = Counts.data() + (static_cast<size_t>(Layer) * GridSize + Row) * CountWordsPerRow;
		// Adds or subtracts one in every cell of the row the stamp covers, plane by plane with the carry
		// (a count never goes past the settled sources of its side, nor below zero).
		uint64 Carry[2] = {Low, High};
		int32 Plane = 0;
		for (; Plane < NumCountPlanes && (Carry[0] | Carry[1]) != 0; ++Plane)
			for (int32 Half = 0; Half < 2; ++Half)
			{
				const uint64 Old = Planes[2 * Plane + Half];
				Planes[2 * Plane + Half] = Old ^ Carry[Half];
				Carry[Half] &= bAdd ? Old : ~Old;
			}
		if (bAdd)
		{
			PlanesUsed = std::max(PlanesUsed, Plane);
			OrRow(Bits, Row, Low, High);
			return;
		}
		uint64 Covered[2] = {0, 0};
		for (int32 Used = 0; Used < PlanesUsed; ++Used)
		{
			Covered[0] |= Planes[2 * Used];
			Covered[1] |= Planes[2 * Used + 1];
		}
		SetRow(Bits, Row, Covered[0], Covered[1]);
	};
	FVornBitGrid& Sight = Stamp.bAerial ? Settled.Aerial : Settled.Ground;
	const int32 SightLayer = Stamp.bAerial ? 1 : 0;
	ForEachStampRow(Stamp, [&](int32 Row, uint64 Low, uint64 High) {
		Apply(SightLayer, Sight, Row, Low, High);
		if (Stamp.bDetector) Apply(2, Settled.Detection, Row, Low, High);
	});
}

void UVornVisionSubsystem::RebuildSettled(bool bEast)
{
	// Cleared first: stamping may drop the kept masks, which marks the side stale for the next update.
	bSettledStale[bEast] = false;
	FVornTeamVisionGrids& Settled = SettledGrids[bEast];
	for (FVornBitGrid* Bits : {&Settled.Ground, &Settled.Aerial, &Settled.Detection}) Bits->Reset(NumCells);
	SettledCounts[bEast].assign(CountWordsPerSide, 0);
	CountPlanesUsed[bEast] = 0;
	for (FSourceEntry& Entry : Sources)
	{
		if (!Entry.bSettled || Entry.Stamp.bEast != bEast) continue;
		if (Entry.Source.IsValid())
			CountSettled(Entry.Stamp, true);
		else
		{
			// Counted nowhere now (the counts were just cleared), so only its place among the settled goes.
			Entry.bSettled = false;
			--NumSettled[bEast];
		}
	}
}

void UVornVisionSubsystem::ComputeVisionFromScratch(FVornTeamVisionGrids& OutWest, FVornTeamVisionGrids& OutEast)
{
	for (FVornTeamVisionGrids* Grids : {&OutWest, &OutEast})
		for (FVornBitGrid* Bits : {&Grids->Ground, &Grids->Aerial, &Grids->Detection}) Bits->Reset(NumCells);
	bool bNight = false;
	bool bRaining = false;
	ReadConditions(bNight, bRaining);
	for (const FSourceEntry& Entry : Sources)
	{
		FStamp Stamp;
		if (const UVornVisionComponent* Source = Entry.Source.Get(); Source && ReadStamp(*Source, bNight, bRaining, Stamp)) StampInto(OutWest, OutEast, Stamp);
	}
}

void UVornVisionSubsystem::MarkExplored(FVornTeamVisionGrids& Grids)
{
	if (Grids.Explored.Words.size() != Grids.Ground.Words.size() || Grids.Aerial.Words.size() != Grids.Ground.Words.size()) return;
	for (size_t Word = 0; Word < Grids.Explored.Words.size(); ++Word) Grids.Explored.Words[Word] |= Grids.Ground.Words[Word] | Grids.Aerial.Words[Word];
}

void UVornVisionSubsystem::ReadConditions(bool& bOutNight, bool& bOutRaining) const
{
	const AVornGameState* GameState = AVornGameState::Get(GetWorld());
	bOutNight = GameState && GameState->IsNight();
	bOutRaining = GameState && GameState->IsRaining();
}

bool UVornVisionSubsystem::ReadStamp(const UVornVisionComponent& Source, bool bNight, bool bRaining, FStamp& OutStamp) const
{
	if (!Source.IsActiveSource()) return false;
	const int32 Cell = CellIndexOf(Source.GetSourceLocation());
	if (Cell < 0) return false;
	const double Radius = Source.GetRadius(bNight, bRaining);
	if (std::isnan(Radius)) return false;
	OutStamp.CellX = Cell % GridSize;
	OutStamp.CellY = Cell / GridSize;
	OutStamp.RadiusCells = static_cast<int32>(std::clamp(std::ceil(Radius * CellsPerUnit), 0.0, double(MaxRadiusCells)));
	OutStamp.bAerial = Source.bFlying;
	OutStamp.bDetector = Source.bRevealsInvisible;
	OutStamp.bEast = Source.GetSourceTeam() != EVornTeam::West;
	return true;
}

void UVornVisionSubsystem::StampInto(FVornTeamVisionGrids& West, FVornTeamVisionGrids& East, const FStamp& Stamp)
{
	FVornTeamVisionGrids& Grids = Stamp.bEast ? East : West;
	if (Grids.Ground.NumBits != NumCells) return;
	StampVisionDisc(Grids, Stamp);
}

template <class TRow> void UVornVisionSubsystem::ForEachStampRow(const FStamp& Stamp, TRow&& Row)
{
	const int32 R = Stamp.RadiusCells;
	// Only the rows inside the grid.
	const int32 FirstDY = std::max(-R, -Stamp.CellY);
	const int32 LastDY = std::min(R, GridSize - 1 - Stamp.CellY);
	if (R > MaxMaskRadius)
	{
		// Too wide for a kept mask: cell by cell, the columns inside the grid.
		const FVornVisionCell Center{Stamp.CellX, Stamp.CellY};
		const float SourceHeight = GetCellHeight(Stamp.CellX, Stamp.CellY);
		const int32 FirstDX = std::max(-R, -Stamp.CellX);
		const int32 LastDX = std::min(R, GridSize - 1 - Stamp.CellX);
		for (int32 DY = FirstDY; DY <= LastDY; ++DY)
		{
			uint64 Halves[2] = {0, 0};
			for (int32 DX = FirstDX; DX <= LastDX; ++DX)
			{
				const FVornVisionCell Cell{Stamp.CellX + DX, Stamp.CellY + DY};
				if (DX * DX + DY * DY > R * R) continue;
				if (!Stamp.bAerial && !HasLineOfSight(Center, Cell, SourceHeight)) continue;
				Halves[Cell.X >> 6] |= uint64(1) << (Cell.X & 63);
			}
			if ((Halves[0] | Halves[1]) != 0) Row(Stamp.CellY + DY, Halves[0], Halves[1]);
		}
		return;
	}
	const uint64* Rows = Stamp.bAerial ? GetDiscMask(R) : GetLineOfSightMask(Stamp.CellX, Stamp.CellY, R);
	// Bit DX + R of a mask row is column CellX + DX: the row moves by Shift, columns beyond the right edge
	// falling off the top and those left of 0 off the bottom. The shift is the same for every row, so
	// each way of shifting has a loop of its own.
	const int32 Shift = Stamp.CellX - R;
	auto EachRow = [&](auto&& Split) {
		for (int32 DY = FirstDY; DY <= LastDY; ++DY)
		{
			const uint64 Mask = Rows[DY + R];
			if (Mask == 0) continue;
			const auto [Low, High] = Split(Mask);
			Row(Stamp.CellY + DY, Low, High);
		}
	};
	if (Shift >= 64)
		EachRow([Up = Shift - 64](uint64 Mask) { return std::pair<uint64, uint64>(0, Mask << Up); });
	else if (Shift > 0)
		EachRow([Shift](uint64 Mask) { return std::pair<uint64, uint64>(Mask << Shift, Mask >> (64 - Shift)); });
	else
		EachRow([Down = -Shift](uint64 Mask) { return std::pair<uint64, uint64>(Mask >> Down, 0); });
}

void UVornVisionSubsystem::StampVisionDisc(FVornTeamVisionGrids& Grids, const FStamp& Stamp)
{
	FVornBitGrid& Sight = Stamp.bAerial ? Grids.Aerial : Grids.Ground;
	// Most sources detect nothing: their rows go into one layer, without asking again for every row.
	if (!Stamp.bDetector)
	{
		ForEachStampRow(Stamp, [&](int32 Row, uint64 Low, uint64 High) { OrRow(Sight, Row, Low, High); });
		return;
	}
	ForEachStampRow(Stamp, [&](int32 Row, uint64 Low, uint64 High) {
		OrRow(Sight, Row, Low, High);
		OrRow(Grids.Detection, Row, Low, High);
	});
}

bool UVornVisionSubsystem::HasLineOfSight(const FVornVisionCell& From, const FVornVisionCell& To, float SourceHeight) const
{
	const float Eye = SourceHeight + EyeHeight;
	const bool bHeights = static_cast<int32>(CellHeights.size()) == NumCells;
	if (bHeights && IsCellInGrid(To.X, To.Y) && CellHeights[To.X + GridSize * To.Y] > Eye) return false;
	return WalkLineBetween(From, To, [&](int32 X, int32 Y) {
		if (!IsCellInGrid(X, Y)) return true;
		const int32 Index = X + GridSize * Y;
		return !BlockerCells.Get(Index) && !(bHeights && CellHeights[Index] > Eye);
	});
}

// ---------------------------------------------------------------------------------------------------
// Kept masks
// ---------------------------------------------------------------------------------------------------

const uint64* UVornVisionSubsystem::GetDiscMask(int32 RadiusCells)
{
	if (!DiscMasks.contains(static_cast<uint32>(RadiusCells)) && MaskRows.size() > MaxMaskRows) ForgetMasks();
	// The offset first: making the mask may move the rows.
	const uint32 Offset = GetDiscMaskOffset(RadiusCells);
	return MaskRows.data() + Offset;
}

uint32 UVornVisionSubsystem::GetDiscMaskOffset(int32 RadiusCells)
{
	const auto Found = DiscMasks.find(static_cast<uint32>(RadiusCells));
	if (Found != DiscMasks.end()) return Found->second;
	const uint32 Offset = static_cast<uint32>(MaskRows.size());
	const int32 R = RadiusCells;
	for (int32 DY = -R; DY <= R; ++DY)
	{
		uint64 Row = 0;
		for (int32 DX = -R; DX <= R; ++DX)
			if (DX * DX + DY * DY <= R * R) Row |= uint64(1) << (DX + R);
		MaskRows.push_back(Row);
	}
	DiscMasks.emplace(static_cast<uint32>(RadiusCells), Offset);
	return Offset;
}

const UVornVisionSubsystem::FRadiusLines& UVornVisionSubsystem::GetRadiusLines(int32 RadiusCells)
{
	const auto Found = RadiusLines.find(RadiusCells);
	if (Found != RadiusLines.end()) return Found->second;
	// The cells of a disc and, for each, the cells strictly between the centre and it on the Bresenham
	// line: the same for every centre, since the walk only depends on the offsets.
	FRadiusLines& Lines = RadiusLines[RadiusCells];
	const int32 R = RadiusCells;
	const int32 Side = 2 * R + 1;
	TArray<int32> IndexOfOffset(Side * Side, -1);
	for (int32 DY = -R; DY <= R; ++DY)
		for (int32 DX = -R; DX <= R; ++DX)
		{
			if (DX * DX + DY * DY > R * R) continue;
			IndexOfOffset[(DX + R) + Side * (DY + R)] = static_cast<int32>(Lines.Offsets.size());
			Lines.Offsets.push_back({DX, DY});
		}
	const int32 Count = static_cast<int32>(Lines.Offsets.size());
	Lines.WordsPerLine = (Count + 63) / 64;
	Lines.Between.assign(static_cast<size_t>(Count) * Lines.WordsPerLine, 0);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		uint64* Between = Lines.Between.data() + static_cast<size_t>(Index) * Lines.WordsPerLine;
		// The walk steps monotonically towards the target, so every cell it crosses lies in the disc.
		WalkLineBetween({0, 0}, Lines.Offsets[Index], [&](int32 X, int32 Y) {
			const int32 Crossed = IndexOfOffset[(X + R) + Side * (Y + R)];
			if (Crossed >= 0) Between[Crossed >> 6] |= uint64(1) << (Crossed & 63);
			return true;
		});
	}
	return Lines;
}

const uint64* UVornVisionSubsystem::GetLineOfSightMask(int32 CellX, int32 CellY, int32 RadiusCells)
{
	// One slot per cell for each radius (radii are few: a handful of sight ranges).
	if (MaskRows.size() > MaxMaskRows) ForgetMasks();
	if (static_cast<int32>(SightMasks.size()) <= RadiusCells) SightMasks.resize(RadiusCells + 1);
	TArray<uint32>& Slots = SightMasks[RadiusCells];
	if (Slots.empty()) Slots.assign(NumCells, NoMask);
	uint32& Slot = Slots[CellX + GridSize * CellY];
	if (Slot != NoMask) return MaskRows.data() + Slot;
	// On open ground the mask is the disc: the cells of it outside the grid, which this mask would leave
	// out, lie in rows a stamp never reaches or in columns its rows shift off the grid's edge.
	if (IsOpenAround(CellX, CellY, RadiusCells))
	{
		Slot = GetDiscMaskOffset(RadiusCells);
		return MaskRows.data() + Slot;
	}
	const FRadiusLines& Lines = GetRadiusLines(RadiusCells);
	const int32 Count = static_cast<int32>(Lines.Offsets.size());
	const int32 Words = Lines.WordsPerLine;

	// Which disc cells stop the view (blockers, ground above the eye) and which are too high to be seen.
	const bool bHeights = static_cast<int32>(CellHeights.size()) == NumCells;
	const float Eye = GetCellHeight(CellX, CellY) + EyeHeight;
	ScratchOpaque.assign(Words, 0);
	ScratchHigh.assign(Words, 0);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const int32 X = CellX + Lines.Offsets[Index].X, Y = CellY + Lines.Offsets[Index].Y;
		if (!IsCellInGrid(X, Y)) continue;
		const int32 Cell = X + GridSize * Y;
		const bool bHigh = bHeights && CellHeights[Cell] > Eye;
		if (bHigh) ScratchHigh[Index >> 6] |= uint64(1) << (Index & 63);
		if (bHigh || BlockerCells.Get(Cell)) ScratchOpaque[Index >> 6] |= uint64(1) << (Index & 63);
	}
	ScratchOpaqueWords.clear();
	for (int32 Word = 0; Word < Words; ++Word)
		if (ScratchOpaque[Word]) ScratchOpaqueWords.push_back(Word);

	const uint32 Offset = static_cast<uint32>(MaskRows.size());
	const int32 R = RadiusCells;
	MaskRows.resize(MaskRows.size() + 2 * R + 1, 0);
	uint64* Rows = MaskRows.data() + Offset;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FVornVisionCell Delta = Lines.Offsets[Index];
		if (!IsCellInGrid(CellX + Delta.X, CellY + Delta.Y) || (ScratchHigh[Index >> 6] >> (Index & 63)) & 1) continue;
		const uint64* Between = Lines.Between.data() + static_cast<size_t>(Index) * Words;
		bool bClear = true;
		for (int32 Word : ScratchOpaqueWords)
			if (Between[Word] & ScratchOpaque[Word])
			{
				bClear = false;
				break;
			}
		if (bClear) Rows[Delta.Y + R] |= uint64(1) << (Delta.X + R);
	}
	Slot = Offset;
	return Rows;
}

bool UVornVisionSubsystem::IsOpenAround(int32 CellX, int32 CellY, int32 RadiusCells) const
{
	const int32 FirstRow = std::max(0, CellY - RadiusCells);
	const int32 LastRow = std::min(GridSize - 1, CellY + RadiusCells);
	// The eye and the test against it as the cell-by-cell mask has them.
	if (static_cast<int32>(CellHeights.size()) == NumCells)
	{
		const float Eye = GetCellHeight(CellX, CellY) + EyeHeight;
		for (int32 Row = FirstRow; Row <= LastRow; ++Row)
			if (RowMaxHeights[Row] > Eye) return false;
	}
	if (BlockerCells.NumBits != NumCells) return true;
	const int32 FirstColumn = std::max(0, CellX - RadiusCells);
	const int32 LastColumn = std::min(GridSize - 1, CellX + RadiusCells);
	const uint64 Span[2] = {ColumnSpan(FirstColumn, LastColumn, 0), ColumnSpan(FirstColumn, LastColumn, 64)};
	for (int32 Row = FirstRow; Row <= LastRow; ++Row)
	{
		uint64 Halves[2];
		std::memcpy(Halves, BlockerCells.Words.data() + Row * WordsPerRow, sizeof(Halves));
		if ((Halves[0] & Span[0]) != 0 || (Halves[1] & Span[1]) != 0) return false;
	}
	return true;
}

void UVornVisionSubsystem::ForgetMasks()
{
	// The lines of a radius depend on nothing of the map: they stay.
	MaskRows.clear();
	DiscMasks.clear();
	SightMasks.clear();
	// Settled stamps were made from the dropped masks, which may have been of other blockers or heights.
	bSettledStale[0] = bSettledStale[1] = true;
}
