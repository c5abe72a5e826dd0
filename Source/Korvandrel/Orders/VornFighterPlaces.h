#pragma once
// The fighters of a world (commanders, lane creeps and squad soldiers) filed by where they stand on the
// plan view, so that the spacing of troops reads the few fighters near a point instead of asking the
// collision scene for every body around it. The answer is a superset: the caller measures the places
// (and, where it must, the bodies) of the fighters handed to it, as it would those the scene lists.
//
// Within a world's frame the fighters are filed once, at the frame's first question, and the file serves
// the rest of the frame: a fighter that walked since is still handed to a question that reaches within a
// margin of where it was filed, the way the fastest walk of a frame (2,000 units a second, several times
// any unit's speed) could have taken it. A fighter spawned, teleported or thrown farther than that within
// the frame is read at its new place from the next frame on; spacing steps are checked again every
// quarter of a second or so, so such a fighter is missed for one check at most. Outside a frame (tests,
// tools) the fighters are filed again at every question, where they stand.
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Korvandrel/VornTypes.h"

#include <cmath>

class AVornUnitBase;
class UWorld;

class FVornFighterPlaces
{
public:
	// The file of World as it is to be read now. Game thread only: one file serves every world in turn.
	static const FVornFighterPlaces& Get(const UWorld* World);
	// The kinds of unit filed.
	static bool IsFighterKind(EVornUnitKind Kind)
	{
		return Kind == EVornUnitKind::Commander || Kind == EVornUnitKind::LaneCreep || Kind == EVornUnitKind::SquadSoldier;
	}

	// Calls Visit with every living fighter filed within Radius of Center in plan view, give or take the
	// frame's margin, that is not being destroyed: cell by cell, each cell's fighters in the world's order.
	template <class FVisit> void ForEachNear(const FVector& Center, double Radius, FVisit&& Visit) const
	{
		const double Reach = Radius + Margin;
		if (Cells.empty() || !(Reach >= 0.0) || !std::isfinite(Center.X) || !std::isfinite(Center.Y)) return;
		const int32 X0 = CellOf(Center.X - Reach - MinX, CountX), X1 = CellOf(Center.X + Reach - MinX, CountX);
		const int32 Y0 = CellOf(Center.Y - Reach - MinY, CountY), Y1 = CellOf(Center.Y + Reach - MinY, CountY);
		const double ReachSquared = Reach * Reach;
		for (int32 Y = Y0; Y <= Y1; ++Y)
		{
			// The cells of a row follow one another in the file: the row's run is read in one loop.
			const int32 End = Cells[Y * CountX + X1 + 1];
			for (int32 Index = Cells[Y * CountX + X0]; Index < End; ++Index)
			{
				const FEntry& Entry = Entries[Index];
				const double DX = Entry.X - Center.X, DY = Entry.Y - Center.Y;
				if (DX * DX + DY * DY > ReachSquared) continue;
				if (IsStillFiled(*Entry.Unit)) Visit(Entry.Unit);
			}
		}
	}

private:
	struct FEntry
	{
		double X = 0.0;
		double Y = 0.0;
		AVornUnitBase* Unit = nullptr;
	};

	void Refile(const UWorld& World);
	// Not dead and not being destroyed (the file only ever holds fighters).
	static bool IsStillFiled(const AVornUnitBase& Unit);
	// The cell of an offset from the file's corner, clamped into the file's cells along one axis (below
	// the first cell's end the cast's truncation clamps to 0 as flooring would).
	int32 CellOf(double Offset, int32 Count) const
	{
		const double Cell = Offset * InverseCellSize;
		return !(Cell > 0.0) ? 0 : Cell >= Count - 1 ? Count - 1 : static_cast<int32>(Cell);
	}

	TWeakObjectPtr<UWorld> World;
	uint64 Frame = 0;
	bool bForFrame = false;
	// The fighters, cell after cell (row by row), and where each cell's run begins (one more entry
	// closes the last run).
	TArray<FEntry> Entries;
	TArray<int32> Cells;
	double MinX = 0.0;
	double MinY = 0.0;
	double InverseCellSize = 1.0;
	int32 CountX = 0;
	int32 CountY = 0;
	// How far a fighter may have walked since it was filed, and a hair for the roundings of the caller.
	double Margin = 0.0;
};
