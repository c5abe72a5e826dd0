// The filing of a world's fighters by cell, once a frame or at every question outside one.
#include "Korvandrel/Orders/VornFighterPlaces.h"

#include "Engine/World/World.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>
#include <limits>

namespace
{
	// Faster than any unit walks (several times the quickest); a fighter moved faster than this within a
	// frame is read at its new place from the next frame on.
	constexpr double FastestTravelPerSecond = 2000.0;
	// Beyond every rounding of the places a caller measures.
	constexpr double RoundingMargin = 1.0;
	// A cell holds a few fighters of a dense crowd; a file over a wider field takes wider cells, so that
	// it never has more than MaxCellsAcross on a side.
	constexpr double SmallestCell = 256.0;
	constexpr int32 MaxCellsAcross = 128;
}

const FVornFighterPlaces& FVornFighterPlaces::Get(const UWorld* World)
{
	static FVornFighterPlaces File;
	if (!World)
	{
		File = FVornFighterPlaces();
		return File;
	}
	const bool bInFrame = World->IsInTick();
	if (!bInFrame || !File.bForFrame || File.World.Get() != World || File.Frame != World->GetFrameCounter()) File.Refile(*World);
	return File;
}

bool FVornFighterPlaces::IsStillFiled(const AVornUnitBase& Unit)
{
	return !Unit.bIsDead && !Unit.IsActorBeingDestroyed();
}

void FVornFighterPlaces::Refile(const UWorld& InWorld)
{
	World = const_cast<UWorld*>(&InWorld);
	Frame = InWorld.GetFrameCounter();
	bForFrame = InWorld.IsInTick();
	Margin = RoundingMargin + (bForFrame ? FastestTravelPerSecond * std::max(0.f, InWorld.GetDeltaSeconds()) : 0.0);

	// The fighters in the world's order first, then sorted into their cells by counting.
	static TArray<FEntry> Loose;
	const TArray<AActor*>& Units = InWorld.GetActorListForIteration(AVornUnitBase::StaticClass());
	Loose.resize(Units.size());
	size_t Count = 0;
	MinX = MinY = std::numeric_limits<double>::infinity();
	double MaxX = -MinX, MaxY = -MinY;
	for (AActor* Actor : Units)
	{
		// The class's own list: every actor in it is a unit (holes are null).
		AVornUnitBase* Unit = static_cast<AVornUnitBase*>(Actor);
		if (!Unit || !IsFighterKind(Unit->UnitKind) || !IsStillFiled(*Unit)) continue;
		const FVector Place = Unit->GetActorLocation();
		// A place off every grid is near no point.
		if (!std::isfinite(Place.X + Place.Y)) continue;
		Loose[Count++] = {Place.X, Place.Y, Unit};
		MinX = std::min(MinX, Place.X);
		MinY = std::min(MinY, Place.Y);
		MaxX = std::max(MaxX, Place.X);
		MaxY = std::max(MaxY, Place.Y);
	}
	Loose.resize(Count);
	Entries.clear();
	Cells.clear();
	CountX = CountY = 0;
	if (Loose.empty()) return;

	InverseCellSize = 1.0 / std::max(SmallestCell, std::max(MaxX - MinX, MaxY - MinY) / (MaxCellsAcross - 1));
	CountX = CellOf(MaxX - MinX, MaxCellsAcross) + 1;
	CountY = CellOf(MaxY - MinY, MaxCellsAcross) + 1;
	Cells.assign(static_cast<size_t>(CountX) * CountY + 1, 0);
	static TArray<int32> CellOfEntry;
	CellOfEntry.resize(Loose.size());
	// A filed place lies between the corners, so its offsets are at least 0 and at most the span, whose
	// cell closes the file: the cast alone gives CellOf's cell, without the clamps.
	for (size_t Index = 0; Index < Loose.size(); ++Index)
	{
		const int32 Cell = static_cast<int32>((Loose[Index].Y - MinY) * InverseCellSize) * CountX + static_cast<int32>((Loose[Index].X - MinX) * InverseCellSize);
		CellOfEntry[Index] = Cell;
		++Cells[Cell + 1];
	}
	for (size_t Cell = 1; Cell < Cells.size(); ++Cell) Cells[Cell] += Cells[Cell - 1];
	Entries.resize(Loose.size());
	// Each cell's next free place, walked up from its run's start; the runs' starts are put back after.
	for (size_t Index = 0; Index < Loose.size(); ++Index) Entries[Cells[CellOfEntry[Index]]++] = Loose[Index];
	for (size_t Cell = Cells.size() - 1; Cell > 0; --Cell) Cells[Cell] = Cells[Cell - 1];
	Cells[0] = 0;
}
