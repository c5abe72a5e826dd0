// The collision scene's kept neighbourhood: the bodies around a walking character, gathered a single
// time (straight away, or when a second query of its step asks) for the sweeps, floor checks and
// overlap update it makes one after another.
#include "Engine/Collision/CollisionSceneTypes.h"
#include "Engine/World/Components/PrimitiveComponent.h"

bool UCollisionScene::bAnswerFromKeptBodies = true;

void UCollisionScene::NoteGathersOfKept()
{
	FKeptBodies& Kept = KeptBodies;
	if (Kept.Asker == INDEX_NONE || Kept.Asker >= static_cast<int32>(Bodies.size())) return;
	// The gathers answered from the kept bodies, and the one a pending neighbourhood left to the grid.
	FBody& Body = Bodies[Kept.Asker];
	if (Body.bUsed) Body.bKeptGatheredOften = NumKeptAnswers - Kept.AnswersBefore + (Kept.bPendingAsked ? 1 : 0) >= 2;
	Kept.Asker = INDEX_NONE;
}

void UCollisionScene::KeepFlushedBodiesAround(const FBox& Region, bool bManyGathersLikely, int32 Asker)
{
	KeptBodies.Asker = Asker;
	KeptBodies.AnswersBefore = NumKeptAnswers;
	KeptBodies.bPendingAsked = false;
	int32 Changed = INDEX_NONE;
	// Kept already (a step within the reach of the one before, as after a blocked move): those bodies
	// still answer.
	if (CanAnswerFromKept(Region, Changed) && Changed == INDEX_NONE) return;
	KeptBodies.bValid = false;
	KeptBodies.bPending = false;
	if (!Region.bIsValid) return;
	if (bManyGathersLikely)
	{
		GatherKeptBodies(Region);
		return;
	}
	KeptBodies.bPending = true;
	KeptBodies.Pending = Region;
}

void UCollisionScene::KeepBodiesAround(const FBox& Region, bool bManyGathersLikely)
{
	FlushDirtyBodies();
	NoteGathersOfKept();
	KeepFlushedBodiesAround(Region, bManyGathersLikely, INDEX_NONE);
}

void UCollisionScene::KeepBodiesAround(const FBox& Region, const UPrimitiveComponent& Asker)
{
	FlushDirtyBodies();
	// First, as the asker may be the character they were last kept for.
	NoteGathersOfKept();
	const int32 AskerIndex = FindBodyOf(Asker.GetUniqueID());
	KeepFlushedBodiesAround(Region, AskerIndex != INDEX_NONE && Bodies[AskerIndex].bKeptGatheredOften, AskerIndex);
}

void UCollisionScene::NoteGatherInPending(const FBox& Region)
{
	FKeptBodies& Kept = KeptBodies;
	const FBox& Pending = Kept.Pending;
	if (!bAnswerFromKeptBodies || !Region.bIsValid || !IsBoxWithin(Region, Pending)) return;
	if (!Kept.bPendingAsked)
	{
		Kept.bPendingAsked = true;
		return;
	}
	Kept.bPending = false;
	GatherKeptBodies(Pending);
}

void UCollisionScene::GatherKeptBodies(const FBox& Region)
{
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
