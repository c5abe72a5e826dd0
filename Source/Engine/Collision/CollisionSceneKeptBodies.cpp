// The collision scene's kept neighbourhood: the bodies around a walking character, gathered once for
// the sweeps, floor checks and overlap update its step makes one after another.
#include "Engine/Collision/CollisionSceneTypes.h"
#include "Engine/World/Components/PrimitiveComponent.h"

bool UCollisionScene::bAnswerFromKeptBodies = true;

bool UCollisionScene::CanAnswerFromKept(const FBox& Region, int32& OutChanged)
{
	OutChanged = INDEX_NONE;
	FKeptBodies& Kept = KeptBodies;
	if (!Kept.bValid || !bAnswerFromKeptBodies) return false;
	// Nothing changed since, or only one body's bounds, one revision after another and none of them
	// moving it to other cells (that would revise the grid too): every other body keeps its bounds and
	// its place in the cells' lists.
	if (NextRevision != Kept.Revision)
	{
		if (RevisionRunEnd != NextRevision || RevisionRunStart > Kept.Revision)
		{
			// Revisions only grow: these bodies never answer again.
			Kept.bValid = false;
			return false;
		}
		OutChanged = RevisionRunBody;
	}
	// Inside the kept region (written so that a coordinate that is no number fails).
	const bool bInside = Region.Min.X >= Kept.Region.Min.X && Region.Min.Y >= Kept.Region.Min.Y && Region.Min.Z >= Kept.Region.Min.Z &&
		Region.Max.X <= Kept.Region.Max.X && Region.Max.Y <= Kept.Region.Max.Y && Region.Max.Z <= Kept.Region.Max.Z;
	if (!bInside || !Region.bIsValid) return false;
	// A gather hands a body back from the first of its cells that the walk reaches, counted from the
	// region's first cell: with the same first cell, the kept order is the region's own. The region
	// starts no lower than the kept one, so it starts in a later cell only past the kept first cell's
	// far side (clearly short of it, the cell is the same without dividing).
	const bool bSameColumn = Region.Min.X < Kept.FirstCellEnd.X || GridCoord(Region.Min.X, CellSize) == Kept.CellX0;
	return bSameColumn && (Region.Min.Y < Kept.FirstCellEnd.Y || GridCoord(Region.Min.Y, CellSize) == Kept.CellY0);
}

bool UCollisionScene::AnswersFromKept(const FBox& Region)
{
	int32 Changed = INDEX_NONE;
	if (!CanAnswerFromKept(Region, Changed)) return false;
	// The changed body was out of reach when the bodies were kept: where it comes in the list now is
	// the grid's to say.
	if (Changed != INDEX_NONE && BodyCulls[Changed].Kept != KeptBodies.Stamp && BodyCulls[Changed].Bounds.Intersect(Region)) return false;
	++NumKeptAnswers;
	return true;
}

void UCollisionScene::KeepBodiesAround(const FBox& Region)
{
	FlushDirtyBodies();
	int32 Changed = INDEX_NONE;
	// Kept already (a step within the reach of the one before, as after a blocked move): those bodies
	// still answer.
	if (CanAnswerFromKept(Region, Changed) && Changed == INDEX_NONE) return;
	KeptBodies.bValid = false;
	if (!Region.bIsValid) return;
	const int64 X0 = GridCoord(Region.Min.X, CellSize), Y0 = GridCoord(Region.Min.Y, CellSize);
	const int64 X1 = GridCoord(Region.Max.X, CellSize), Y1 = GridCoord(Region.Max.Y, CellSize);
	// A region wider than the occupied cells is gathered in the map's order, which no smaller region shares.
	if ((X1 - X0 + 1) * (Y1 - Y0 + 1) > static_cast<int64>(Cells.size())) return;
	GatherBodies(Region, X0, Y0, X1, Y1, KeptBodies.Bodies);
	++KeptBodies.Stamp;
	for (const int32 Index : KeptBodies.Bodies) BodyCulls[Index].Kept = KeptBodies.Stamp;
	KeptBodies.Region = Region;
	KeptBodies.CellX0 = static_cast<int32>(X0);
	KeptBodies.CellY0 = static_cast<int32>(Y0);
	// A millionth of a cell short of the next cell: far beyond the rounding of the division that bins.
	const double Short = CellSize * 1.e-6;
	KeptBodies.FirstCellEnd = FVector((static_cast<double>(X0) + 1.0) * CellSize - Short, (static_cast<double>(Y0) + 1.0) * CellSize - Short, 0.0);
	KeptBodies.Revision = NextRevision;
	KeptBodies.bValid = true;
}
