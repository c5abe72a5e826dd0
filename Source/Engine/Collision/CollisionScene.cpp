#include "Engine/Collision/CollisionScene.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Assets/HeightField.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/WaterBody.h"
#include "Engine/Collision/CollisionGeometry.h"
#include "Engine/Collision/CollisionProfile.h"
#include "Engine/Collision/CollisionSceneTypes.h"
#include "Engine/Collision/PhysicalMaterial.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/World.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

VORN_IMPLEMENT_CLASS(UCollisionScene)

namespace
{
	// Larger than this many cells, a body is checked by every query instead of being binned.
	constexpr int64 MaxBinnedCells = 256;

	FCollisionResponseContainer WaterResponses()
	{
		FCollisionResponseContainer Responses(ECR_Block);
		Responses.SetResponse(ECC_Pawn, ECR_Overlap);
		Responses.SetResponse(ECC_Vehicle, ECR_Overlap);
		Responses.SetResponse(ECC_PhysicsBody, ECR_Overlap);
		Responses.SetResponse(ECC_Destructible, ECR_Overlap);
		Responses.SetResponse(ECC_Camera, ECR_Ignore);
		return Responses;
	}
}

FCollisionQuery FCollisionQuery::ByObjectType(const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
	const FQuat& Rotation, const FCollisionQueryParams& Params)
{
	FCollisionQuery Query;
	Query.Shape = Shape;
	Query.Rotation = Rotation;
	Query.bByObjectType = true;
	Query.ObjectParams = ObjectParams;
	Query.Params = &Params;
	return Query;
}

namespace
{
	// Shared by every scene, so that a static revision read in one scene never turns up in another.
	std::atomic<uint64> LastStaticRevision{0};
}

UCollisionScene::UCollisionScene()
{
	ReviseTerrain();
}
UCollisionScene::~UCollisionScene() = default;

UCollisionScene* UCollisionScene::Get(const UWorld* World)
{
	return World ? World->GetSubsystem<UCollisionScene>() : nullptr;
}

bool UCollisionScene::DoesSupportWorldType(EWorldType::Type WorldType) const
{
	return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::Editor;
}

void UCollisionScene::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	UWorld* World = GetWorld();
	if (!World) return;
	SpawnHandlerId = World->AddOnActorSpawnedHandler([this](AActor* Actor) { OnActorSpawned(Actor); });
	DestroyHandlerId = World->AddOnActorDestroyedHandler([this](AActor* Actor) { OnActorDestroyed(Actor); });
	for (AActor* Actor : World->GetActorListForIteration())
		if (Actor && Actor->IsSpawnFinished()) AddActorGeometry(Actor);
}

void UCollisionScene::Deinitialize()
{
	if (UWorld* World = GetWorld())
	{
		World->RemoveOnActorSpawnedHandler(SpawnHandlerId);
		World->RemoveOnActorDestroyedHandler(DestroyHandlerId);
	}
	// The overlaps go with the scene, without events (the world is going away).
	for (FBody& Body : Bodies)
		if (UPrimitiveComponent* Primitive = Body.Primitive.Get())
		{
			Primitive->OverlappingComponents.clear();
			Primitive->bOverlapUpdatePending = false;
		}
	for (int32 I = 0; I < NumPendingOverlapUpdates; ++I)
		if (UPrimitiveComponent* Primitive = PendingOverlapUpdates[I].Get()) Primitive->bOverlapUpdatePending = false;
	PendingOverlapUpdates.clear();
	NumPendingOverlapUpdates = 0;
	OverlapDeferDepth = 0;
	Bodies.clear();
	BodyCulls.clear();
	FreeBodies.clear();
	DirtyBodies.clear();
	OversizeBodies.clear();
	BodyOfObject.clear();
	Cells.clear();
	CellTable.clear();
	CellTableColumns = CellTableRows = 0;
	CellRevisions.clear();
	Terrains.clear();
	NumUsedBodies = 0;
	ReviseTerrain();
	LayoutRevision = GridRevision = ++NextRevision;
	Super::Deinitialize();
}

// Bodies ------------------------------------------------------------------------------------------------

int32 UCollisionScene::AllocateBody()
{
	int32 Index;
	if (!FreeBodies.empty())
	{
		Index = FreeBodies.back();
		FreeBodies.pop_back();
		Bodies[Index] = FBody();
	}
	else
	{
		Index = static_cast<int32>(Bodies.size());
		Bodies.emplace_back();
		BodyCulls.emplace_back();
	}
	Bodies[Index].bUsed = true;
	Bodies[Index].Revision = ++NextRevision;
	++NumUsedBodies;
	return Index;
}

void UCollisionScene::FreeBody(int32 Index)
{
	FBody& Body = Bodies[Index];
	if (!Body.bUsed) return;
	if (Body.ObjectType == ECC_WorldStatic) ReviseStatic();
	RemoveFromGrid(Index);
	SetBodyOf(Body.ObjectId, INDEX_NONE);
	Body = FBody();
	BodyCulls[Index].bOwned = false;
	BodyCulls[Index].CopyRound(Body.Convex);
	FreeBodies.push_back(Index);
	--NumUsedBodies;
}

void UCollisionScene::AddPrimitive(UPrimitiveComponent* Primitive)
{
	if (!Primitive || FindBodyOf(Primitive->GetUniqueID()) != INDEX_NONE) return;
	const int32 Index = AllocateBody();
	FBody& Body = Bodies[Index];
	Body.Source = FBody::ESource::Primitive;
	Body.Primitive = Primitive;
	Body.ObjectId = Primitive->GetUniqueID();
	SetBodyOf(Body.ObjectId, Index);
	UpdateBody(Index);
}

void UCollisionScene::RemovePrimitive(UPrimitiveComponent* Primitive)
{
	if (!Primitive) return;
	const int32 Index = FindBodyOf(Primitive->GetUniqueID());
	if (Index == INDEX_NONE) return;
	// Leaving the scene ends every overlap (the others hear of it).
	if (!Primitive->OverlappingComponents.empty()) ApplyOverlaps(Primitive, {});
	FreeBody(Index);
}

void UCollisionScene::MarkPrimitiveDirty(UPrimitiveComponent* Primitive)
{
	if (!Primitive) return;
	const int32 Index = FindBodyOf(Primitive->GetUniqueID());
	if (Index == INDEX_NONE) return;
	FBody& Body = Bodies[Index];
	Body.bMovedOnly = false;
	if (Body.bDirty) return;
	Body.bDirty = true;
	DirtyBodies.push_back(Index);
}

void UCollisionScene::SetBodyOf(uint32 ObjectId, int32 Index)
{
	if (ObjectId >= BodyOfObject.size())
	{
		if (Index == INDEX_NONE) return;
		BodyOfObject.resize(static_cast<size_t>(ObjectId) + 1, INDEX_NONE);
	}
	BodyOfObject[ObjectId] = Index;
}

bool UCollisionScene::ContainsPrimitive(const UPrimitiveComponent* Primitive) const
{
	return Primitive && FindBodyOf(Primitive->GetUniqueID()) != INDEX_NONE;
}

void UCollisionScene::UpdateBody(int32 Index)
{
	FBody& Body = Bodies[Index];
	Body.bDirty = false;
	const bool bMovedOnly = Body.bMovedOnly;
	Body.bMovedOnly = false;
	// A new body's record starts out as WorldStatic: a body added counts as a static one changing.
	const bool bWasStatic = Body.ObjectType == ECC_WorldStatic;
	// The surface queries met before: with the solid and its bounds (compared below, before they are
	// replaced), a body turning in place (an upright capsule) stays the same.
	const FName OldMaterial = Body.PhysicalMaterialName;
	// A sphere or capsule that keeps its shape (a unit's body on every step) has its solid moved where it
	// stands: its shape alone gives everything but its points, whatever its place and turn.
	bool bMovesItsSolid = false;
	// Whether the shape is one a solid is made of (no line, finite sizes): told without looking again when it
	// is the same, to the bit, as the shape the body's valid bounds were made of.
	bool bShapeUsable = false;
	if (Body.Source == FBody::ESource::Primitive)
	{
		UPrimitiveComponent* Primitive = Body.Primitive.Get();
		if (!Primitive)
		{
			FreeBody(Index);
			return;
		}
		// Read into the record's place and compared there: the shape, place and turn the solid was last
		// made from are the record's own until then.
		const FCollisionShape NewShape = Primitive->GetCollisionShape();
		// A body that has only moved keeps the settings it copied: each of their changes marks it dirty
		// in full, and a unit's body moves on every step.
		if (!bMovedOnly)
		{
			Body.ObjectType = Primitive->GetCollisionObjectType();
			Body.Responses = Primitive->GetCollisionResponseToChannels();
			Body.bQueryEnabled = Primitive->IsQueryCollisionEnabled();
			Body.Owner = Primitive->GetOwner();
			Body.OwnerId = Body.Owner ? Body.Owner->GetUniqueID() : 0;
			BodyCulls[Index].bOwned = Body.Owner != nullptr;
			BodyCulls[Index].OwnerId = Body.OwnerId;
		}
		if (bWasStatic || Body.ObjectType == ECC_WorldStatic) ReviseStatic();
		FVector NewLocation;
		FQuat NewRotation;
		if (Primitive->GetAttachParent())
		{
			const FTransform Transform = Primitive->GetComponentTransform();
			NewLocation = Transform.GetLocation();
			NewRotation = Transform.GetRotation();
		}
		else
		{
			// Unattached, the world transform is the relative one; the component keeps its rotator's
			// quaternion while the rotator stays the same, for its own moves and for this.
			NewLocation = Primitive->GetRelativeLocation();
			NewRotation = Primitive->GetRelativeQuat();
		}
		// The same shape in the same place to the bit, turned in a way the solid does not show (a
		// standing capsule facing somewhere new): the solid, its bounds and its cells come out as they
		// are, and a body in the grid exactly when its bounds are valid is already where they put it.
		const bool bSameShape = Body.Shape.ShapeType == NewShape.ShapeType && std::memcmp(&Body.Shape.Size, &NewShape.Size, sizeof(FVector)) == 0;
		const bool bUnchanged = bSameShape && std::memcmp(&Body.Location, &NewLocation, sizeof(FVector)) == 0 &&
			(std::memcmp(&Body.Rotation, &NewRotation, sizeof(FQuat)) == 0 || FConvexPrimitive::IsTurnUnseen(NewShape, Body.Rotation, NewRotation)) &&
			Body.bInGrid == Body.Bounds.bIsValid;
		Body.Shape = NewShape;
		Body.Location = NewLocation;
		Body.Rotation = NewRotation;
		if (bUnchanged) return;
		bShapeUsable = (bSameShape && Body.Bounds.bIsValid) || (!NewShape.IsLine() && NewShape.IsFinite());
		bMovesItsSolid = bSameShape && !NewShape.IsBox() && (bShapeUsable || NewShape.IsFinite());
	}
	else
	{
		AActor* Actor = Body.Actor.Get();
		if (!Actor)
		{
			FreeBody(Index);
			return;
		}
		// Map geometry is WorldStatic, and its actor's collision switch is read by every query.
		ReviseStatic();
		const FTransform Transform = Actor->GetActorTransform();
		const FVector Scale = Transform.GetScale3D();
		Body.Location = Transform.GetLocation();
		Body.Rotation = Transform.GetRotation();
		if (const ABlockingVolume* Volume = Cast<ABlockingVolume>(Actor))
			Body.Shape = FCollisionShape::MakeBox(FVector(Volume->BoxExtent.X * std::fabs(Scale.X), Volume->BoxExtent.Y * std::fabs(Scale.Y),
				Volume->BoxExtent.Z * std::fabs(Scale.Z)));
		else if (const AWaterBody* Water = Cast<AWaterBody>(Actor))
		{
			Body.Shape = FCollisionShape::MakeBox(
				FVector(AWaterBody::LocalHalfSize * std::fabs(Scale.X), AWaterBody::LocalHalfSize * std::fabs(Scale.Y), 0.0));
			Body.PhysicalMaterialName = Water->PhysicalMaterial;
		}
		bShapeUsable = !Body.Shape.IsLine() && Body.Shape.IsFinite();
	}
	const bool bValid = bShapeUsable && !Body.Location.ContainsNaN();
	bool bSolidChanged = false;
	if (bMovesItsSolid)
	{
		const FVector OldP0 = Body.Convex.P0, OldP1 = Body.Convex.P1;
		Body.Convex.MoveTo(Body.Shape, Body.Location, Body.Rotation);
		BodyCulls[Index].CopyRound(Body.Convex);
		bSolidChanged = Body.Convex.P0 != OldP0 || Body.Convex.P1 != OldP1;
	}
	else
	{
		const FConvexPrimitive NewPrimitive = MakeBodyPrimitive(Body);
		bSolidChanged = !SameConvex(Body.Convex, NewPrimitive);
		Body.Convex = NewPrimitive;
		BodyCulls[Index].CopyRound(Body.Convex);
	}
	const FBox NewBounds = bValid ? Body.Convex.GetBounds() : FBox();
	if (bSolidChanged || Body.Bounds.bIsValid != NewBounds.bIsValid || Body.Bounds.Min != NewBounds.Min || Body.Bounds.Max != NewBounds.Max ||
		OldMaterial != Body.PhysicalMaterialName)
	{
		// One body's moves in a row leave the other bodies as a kept gather saw them.
		if (RevisionRunBody != Index || RevisionRunEnd != NextRevision)
		{
			RevisionRunBody = Index;
			RevisionRunStart = NextRevision;
		}
		Body.Revision = ++NextRevision;
		RevisionRunEnd = NextRevision;
	}
	Body.Bounds = NewBounds;
	BodyCulls[Index].Bounds = NewBounds;
	// Within its cells (a unit's body on nearly every step): only the copies of its bounds there change.
	if (Body.StaysInCells(NewBounds))
	{
		RefreshCellEntries(Index);
		return;
	}
	InsertIntoGrid(Index);
}

void UCollisionScene::UpdateDirtyBodies()
{
	++NumBodyUpdateRounds;
	// Updating may free bodies (their component is gone), which never adds to the list.
	for (size_t I = 0; I < DirtyBodies.size(); ++I)
	{
		const int32 Index = DirtyBodies[I];
		if (Index < static_cast<int32>(Bodies.size()) && Bodies[Index].bUsed && Bodies[Index].bDirty) UpdateBody(Index);
	}
	DirtyBodies.clear();
}

void UCollisionScene::SetCellSize(double InCellSize)
{
	if (!std::isfinite(InCellSize) || InCellSize <= 1.0 || InCellSize == CellSize) return;
	for (int32 I = 0; I < static_cast<int32>(Bodies.size()); ++I) RemoveFromGrid(I);
	// Every cell is gone; the window of cells starts again in the new columns and rows.
	CellTable.clear();
	CellTableColumns = CellTableRows = 0;
	CellSize = InCellSize;
	LayoutRevision = ++NextRevision;
	ReviseStatic();
	for (int32 I = 0; I < static_cast<int32>(Bodies.size()); ++I)
		if (Bodies[I].bUsed) InsertIntoGrid(I);
}

inline void UCollisionScene::RefreshCellEntries(int32 Index)
{
	const FBody& Body = Bodies[Index];
	const FBox& Bounds = Body.Bounds;
	auto Write = [&Bounds](FCell& Cell, int32 Slot) {
		Cell.Areas[Slot] = {Bounds.Min.X, Bounds.Max.X, Bounds.Min.Y, Bounds.Max.Y};
		Cell.Members[Slot].MinZ = Bounds.Min.Z;
		Cell.Members[Slot].MaxZ = Bounds.Max.Z;
	};
	const int32 NumCells = (Body.CellX1 - Body.CellX0 + 1) * (Body.CellY1 - Body.CellY0 + 1);
	if (NumCells <= FBody::MaxTrackedCells)
	{
		// The body keeps every cell it is in and its place there.
		for (int32 Tracked = 0; Tracked < NumCells; ++Tracked) Write(*Body.TrackedCells[Tracked], Body.CellSlots[Tracked]);
		return;
	}
	for (int32 X = Body.CellX0; X <= Body.CellX1; ++X)
		for (int32 Y = Body.CellY0; Y <= Body.CellY1; ++Y)
		{
			FCell* Cell = FindCell(X, Y);
			if (!Cell) continue;
			const int32 Slot = FindCellSlot(*Cell, Index, X, Y);
			if (Slot != INDEX_NONE) Write(*Cell, Slot);
		}
}

void UCollisionScene::InsertIntoGrid(int32 Index)
{
	FBody& Body = Bodies[Index];
	if (!Body.Bounds.bIsValid)
	{
		RemoveFromGrid(Index);
		return;
	}
	// Sides within the columns and rows of its cells: the same cells, without working them out.
	if (Body.StaysInCells(Body.Bounds))
	{
		RefreshCellEntries(Index);
		return;
	}
	const int32 X0 = GridCoord(Body.Bounds.Min.X, CellSize), Y0 = GridCoord(Body.Bounds.Min.Y, CellSize);
	const int32 X1 = GridCoord(Body.Bounds.Max.X, CellSize), Y1 = GridCoord(Body.Bounds.Max.Y, CellSize);
	const bool bOversize = (static_cast<int64>(X1) - X0 + 1) * (static_cast<int64>(Y1) - Y0 + 1) > MaxBinnedCells;
	if (Body.bInGrid && Body.bOversize == bOversize && (bOversize || (X0 == Body.CellX0 && Y0 == Body.CellY0 && X1 == Body.CellX1 && Y1 == Body.CellY1)))
	{
		// Still in the same cells: only the copies of its bounds there change.
		if (!bOversize) RefreshCellEntries(Index);
		return;
	}
	// The starts of the columns and rows the body covered and of those just past them, from its last
	// binning: a body stepping into the next column or row finds most of its new ones among them.
	const bool bKnownStarts = Body.bInGrid && !Body.bOversize;
	const int32 OldSides[4] = {Body.CellX0, Body.CellY0, Body.CellX1, Body.CellY1};
	double OldFrom[4], OldTo[4];
	std::copy(std::begin(Body.SideFrom), std::end(Body.SideFrom), OldFrom);
	std::copy(std::begin(Body.SideTo), std::end(Body.SideTo), OldTo);
	// CellStart(Cell), the same for a column as for a row.
	auto StartOf = [&](int32 Cell) {
		if (bKnownStarts)
			for (int32 Side = 0; Side < 4; ++Side)
			{
				if (Cell == OldSides[Side]) return OldFrom[Side];
				if (Cell == OldSides[Side] + 1) return OldTo[Side];
			}
		return CellStart(Cell, CellSize);
	};
	RemoveFromGrid(Index);
	GridRevision = ++NextRevision;
	Body.bInGrid = true;
	Body.bOversize = bOversize;
	Body.CellX0 = X0;
	Body.CellY0 = Y0;
	Body.CellX1 = X1;
	Body.CellY1 = Y1;
	if (bOversize)
	{
		OversizeBodies.push_back(Index);
		LayoutRevision = GridRevision;
		return;
	}
	const int32 Sides[4] = {X0, Y0, X1, Y1};
	for (int32 Side = 0; Side < 4; ++Side)
	{
		// A body within one column (row) has both sides there.
		const bool bSameAsLow = Side >= 2 && Sides[Side] == Sides[Side - 2];
		Body.SideFrom[Side] = bSameAsLow ? Body.SideFrom[Side - 2] : StartOf(Sides[Side]);
		Body.SideTo[Side] = bSameAsLow ? Body.SideTo[Side - 2] : StartOf(Sides[Side] + 1);
	}
	const FBox& Bounds = Body.Bounds;
	for (int32 X = X0; X <= X1; ++X)
		for (int32 Y = Y0; Y <= Y1; ++Y)
		{
			FCell& Cell = FindOrAddCell(X, Y);
			const int32 Tracked = Body.TrackedSlot(X, Y);
			if (Tracked != INDEX_NONE)
			{
				Body.CellSlots[Tracked] = static_cast<int32>(Cell.Members.size());
				Body.TrackedCells[Tracked] = &Cell;
			}
			Cell.Areas.push_back({Bounds.Min.X, Bounds.Max.X, Bounds.Min.Y, Bounds.Max.Y});
			Cell.Members.push_back({Bounds.Min.Z, Bounds.Max.Z, Index, X0, Y0});
			CellRevisions[CellKey(X, Y)] = GridRevision;
		}
}

int32 UCollisionScene::FindCellSlot(const FCell& Cell, int32 Index, int32 X, int32 Y) const
{
	const FBody& Body = Bodies[Index];
	const int32 Tracked = Body.TrackedSlot(X, Y);
	if (Tracked != INDEX_NONE) return Body.CellSlots[Tracked];
	for (size_t Slot = 0; Slot < Cell.Members.size(); ++Slot)
		if (Cell.Members[Slot].Body == Index) return static_cast<int32>(Slot);
	return INDEX_NONE;
}

void UCollisionScene::RemoveFromGrid(int32 Index)
{
	FBody& Body = Bodies[Index];
	if (!Body.bInGrid) return;
	Body.bInGrid = false;
	GridRevision = ++NextRevision;
	if (Body.bOversize)
	{
		const auto It = std::find(OversizeBodies.begin(), OversizeBodies.end(), Index);
		if (It != OversizeBodies.end())
		{
			*It = OversizeBodies.back();
			OversizeBodies.pop_back();
			// Among bodies met at one moment a trace keeps the first listed, so a static body that
			// changes places in the list may change a static-only answer.
			if (It != OversizeBodies.end() && Bodies[*It].ObjectType == ECC_WorldStatic) ReviseStatic();
		}
		LayoutRevision = GridRevision;
		return;
	}
	for (int32 X = Body.CellX0; X <= Body.CellX1; ++X)
		for (int32 Y = Body.CellY0; Y <= Body.CellY1; ++Y)
		{
			CellRevisions[CellKey(X, Y)] = GridRevision;
			FCell* Found = FindCell(X, Y);
			if (!Found) continue;
			FCell& Cell = *Found;
			const int32 Slot = FindCellSlot(Cell, Index, X, Y);
			if (Slot == INDEX_NONE) continue;
			// The last body of the list takes the place left.
			const int32 Last = static_cast<int32>(Cell.Members.size()) - 1;
			if (Slot != Last)
			{
				Cell.Areas[Slot] = Cell.Areas[Last];
				Cell.Members[Slot] = Cell.Members[Last];
				FBody& Moved = Bodies[Cell.Members[Slot].Body];
				const int32 Tracked = Moved.TrackedSlot(X, Y);
				if (Tracked != INDEX_NONE) Moved.CellSlots[Tracked] = Slot;
				if (Moved.ObjectType == ECC_WorldStatic) ReviseStatic();
			}
			Cell.Areas.pop_back();
			Cell.Members.pop_back();
			if (Cell.Members.empty()) EraseCell(X, Y);
		}
}

UCollisionScene::FCell& UCollisionScene::FindOrAddCell(int32 X, int32 Y)
{
	// The window holds every occupied cell within it.
	if (FCell** Entry = FindCellTableEntry(X, Y); Entry && *Entry) return **Entry;
	const auto [It, bAdded] = Cells.try_emplace(CellKey(X, Y));
	if (bAdded)
	{
		GrowCellTable(X, Y);
		if (FCell** Entry = FindCellTableEntry(X, Y)) *Entry = &It->second;
	}
	return It->second;
}

void UCollisionScene::EraseCell(int32 X, int32 Y)
{
	if (FCell** Entry = FindCellTableEntry(X, Y)) *Entry = nullptr;
	Cells.erase(CellKey(X, Y));
}

void UCollisionScene::GrowCellTable(int32 X, int32 Y)
{
	if (FindCellTableEntry(X, Y)) return;
	// Grown with room to spare, so that bodies spreading out rebuild it a few times only.
	constexpr int32 Margin = 16;
	int64 NewX0 = static_cast<int64>(X) - Margin, NewX1 = static_cast<int64>(X) + Margin;
	int64 NewY0 = static_cast<int64>(Y) - Margin, NewY1 = static_cast<int64>(Y) + Margin;
	if (CellTableColumns > 0)
	{
		NewX0 = std::min<int64>(NewX0, CellTableX0);
		NewX1 = std::max<int64>(NewX1, static_cast<int64>(CellTableX0) + CellTableColumns - 1);
		NewY0 = std::min<int64>(NewY0, CellTableY0);
		NewY1 = std::max<int64>(NewY1, static_cast<int64>(CellTableY0) + CellTableRows - 1);
	}
	const int64 Columns = NewX1 - NewX0 + 1, Rows = NewY1 - NewY0 + 1;
	// A cell far from the rest stays in the map alone.
	if (Columns * Rows > MaxCellTableSize) return;
	CellTable.assign(static_cast<size_t>(Columns * Rows), nullptr);
	CellTableX0 = static_cast<int32>(NewX0);
	CellTableY0 = static_cast<int32>(NewY0);
	CellTableColumns = static_cast<int32>(Columns);
	CellTableRows = static_cast<int32>(Rows);
	// Filled from the map, not from the old window: a cell that once lay beyond the window's reach (kept
	// in the map alone) may lie inside it now, and the window is believed without asking the map.
	for (auto& [Key, Cell] : Cells)
		if (FCell** Entry = FindCellTableEntry(static_cast<int32>(Key >> 32), static_cast<int32>(static_cast<uint32>(Key)))) *Entry = &Cell;
}

namespace
{
	// FBox::Intersect, inlined for the gathers' inner loop.
	inline bool BoundsMeet(const FBox& A, const FBox& B)
	{
		return !(A.Min.X > B.Max.X || B.Min.X > A.Max.X || A.Min.Y > B.Max.Y || B.Min.Y > A.Max.Y || A.Min.Z > B.Max.Z || B.Min.Z > A.Max.Z);
	}
}

void UCollisionScene::VisitBody(int32 Index, const FBox& Region, TArray<int32>& OutBodies)
{
	// Once per gather: a body spanning several cells is met in each of them. Whether it meets the region
	// is the same in every cell, so only a body that does is marked as kept, and a kept one is not tested again.
	FBodyCull& Cull = BodyCulls[Index];
	if (Cull.Visit == VisitStamp || !BoundsMeet(Cull.Bounds, Region)) return;
	Cull.Visit = VisitStamp;
	OutBodies.push_back(Index);
}

void UCollisionScene::GatherBodies(const FBox& Region, TArray<int32>& OutBodies)
{
	GatherBodies(Region, GridCoord(Region.Min.X, CellSize), GridCoord(Region.Min.Y, CellSize), GridCoord(Region.Max.X, CellSize),
		GridCoord(Region.Max.Y, CellSize), OutBodies);
}

void UCollisionScene::GatherBodies(const FBox& Region, int64 X0, int64 Y0, int64 X1, int64 Y1, TArray<int32>& OutBodies)
{
	OutBodies.clear();
	++VisitStamp;
	auto Visit = [&](int32 Index) { VisitBody(Index, Region, OutBodies); };
	for (const int32 Index : OversizeBodies) Visit(Index);
	if ((X1 - X0 + 1) * (Y1 - Y0 + 1) > static_cast<int64>(Cells.size()))
	{
		// A region wider than the occupied cells: walk the cells that exist.
		for (const auto& [Key, Cell] : Cells)
			for (const FCellMember& Member : Cell.Members) Visit(Member.Body);
		return;
	}
	const double MinX = Region.Min.X, MinY = Region.Min.Y, MinZ = Region.Min.Z;
	const double MaxX = Region.Max.X, MaxY = Region.Max.Y, MaxZ = Region.Max.Z;
	for (int64 X = X0; X <= X1; ++X)
		for (int64 Y = Y0; Y <= Y1; ++Y)
		{
			const FCell* Found = FindCell(static_cast<int32>(X), static_cast<int32>(Y));
			if (!Found) continue;
			const FCell& Cell = *Found;
			const FCellArea* Areas = Cell.Areas.data();
			const int32 Count = static_cast<int32>(Cell.Areas.size());
			// A body is met in every cell it covers; it is handed back from the first one walked, the
			// corner of its cells and the region's cells that comes first. A body here starts at or
			// before this column and row, so in the region's first column (row) that corner is this one's,
			// and in a later one only a body starting in it is handed back here.
			const bool bLaterColumn = X != X0, bLaterRow = Y != Y0;
			for (int32 I = 0; I < Count; ++I)
			{
				const FCellArea& Area = Areas[I];
				if (Area.MinX > MaxX || MinX > Area.MaxX || Area.MinY > MaxY || MinY > Area.MaxY) continue;
				const FCellMember& Member = Cell.Members[I];
				if (Member.MinZ > MaxZ || MinZ > Member.MaxZ) continue;
				if ((bLaterColumn && Member.CellX0 != X) || (bLaterRow && Member.CellY0 != Y)) continue;
				OutBodies.push_back(Member.Body);
			}
		}
}

void UCollisionScene::GatherBodiesAlongLine(const FVector& Start, const FVector& End, TArray<int32>& OutBodies)
{
	FBox Region(Start, Start);
	Region += End;
	const double CellsAcross = std::max(std::fabs(End.X - Start.X), std::fabs(End.Y - Start.Y)) / CellSize;
	// A ray longer than any map, off the grid's bounded range, or not finite would walk cells for ever:
	// the region's gather bounds it.
	constexpr double MaxCellsWalked = 1 << 16;
	const double Reach = std::max({std::fabs(Start.X), std::fabs(Start.Y), std::fabs(End.X), std::fabs(End.Y)}) / CellSize;
	if (!(CellsAcross >= 4.0 && CellsAcross <= MaxCellsWalked && Reach < MaxGridCoord))
	{
		GatherBodies(Region, OutBodies);
		return;
	}
	// Long rays (the cursor's) walk the cells they cross.
	OutBodies.clear();
	++VisitStamp;
	auto Visit = [&](int32 Index) { VisitBody(Index, Region, OutBodies); };
	for (const int32 Index : OversizeBodies) Visit(Index);
	const double Dx = (End.X - Start.X) / CellSize, Dy = (End.Y - Start.Y) / CellSize;
	const double X = Start.X / CellSize, Y = Start.Y / CellSize;
	int64 CellX = FMath::FloorToInt(X), CellY = FMath::FloorToInt(Y);
	const int32 StepX = Dx > 0 ? 1 : (Dx < 0 ? -1 : 0), StepY = Dy > 0 ? 1 : (Dy < 0 ? -1 : 0);
	const double Inf = std::numeric_limits<double>::infinity();
	// Line parameter (0 at Start, 1 at End) of the next crossing into a new column and row.
	double NextX = StepX != 0 ? ((StepX > 0 ? (CellX + 1 - X) : (X - CellX)) / std::fabs(Dx)) : Inf;
	double NextY = StepY != 0 ? ((StepY > 0 ? (CellY + 1 - Y) : (Y - CellY)) / std::fabs(Dy)) : Inf;
	const double StepTX = StepX != 0 ? 1.0 / std::fabs(Dx) : Inf, StepTY = StepY != 0 ? 1.0 / std::fabs(Dy) : Inf;
	const int64 MaxSteps = static_cast<int64>(std::fabs(Dx) + std::fabs(Dy)) + 4;
	for (int64 Step = 0; Step <= MaxSteps; ++Step)
	{
		if (const FCell* Cell = FindCell(static_cast<int32>(CellX), static_cast<int32>(CellY)))
			for (const FCellMember& Member : Cell->Members) Visit(Member.Body);
		if (NextX > 1.0 && NextY > 1.0) break;
		if (NextX < NextY)
		{
			CellX += StepX;
			NextX += StepTX;
		}
		else
		{
			CellY += StepY;
			NextY += StepTY;
		}
	}
}

// Clear sweeps ------------------------------------------------------------------------------------------

namespace
{
	// How far clear of the ground a swept shape must stay for it to be out of reach: well beyond the
	// sweep's contact distance and the rounding of its own tests.
	constexpr double GroundClearance = 0.01;

	// How far below its swept box a clear move's check also looks, for the floor check straight down from
	// the move's end that follows it: a walking character keeps its feet a few units over the ground.
	constexpr double ClearMoveReachBelow = 5.0;

	// How much wider than the trace's own box the swept box of an upright capsule is taken, so that the
	// rounding of the trace's placing of the capsule can never leave a body outside it.
	constexpr double SweptBoxMargin = 1.e-3;

	// A capsule turned about the vertical only (every walking character's): seen from above, every point
	// of it lies within its radius of its axis.
	bool IsUprightCapsule(const FCollisionQuery& Query)
	{
		return Query.Shape.IsCapsule() && Query.Shape.Size.X > 0.0 && Query.Rotation.X == 0.0 && Query.Rotation.Y == 0.0;
	}

	// A box holding everything the trace's own swept box holds. An upright capsule reaches its radius
	// sideways and its half height up and down, so its box is written down directly; any other shape
	// takes the trace's own.
	[[gnu::always_inline]] inline FBox UprightCapsuleSweptBox(double Radius, double HalfHeight, const FVector& Start, const FVector& End)
	{
		const double Side = Radius + SweptBoxMargin;
		const FVector Reach(Side, Side, std::max(Radius, HalfHeight) + SweptBoxMargin);
		const FVector Low(std::min(Start.X, End.X), std::min(Start.Y, End.Y), std::min(Start.Z, End.Z));
		const FVector High(std::max(Start.X, End.X), std::max(Start.Y, End.Y), std::max(Start.Z, End.Z));
		return FBox(Low - Reach, High + Reach);
	}

	FBox SweptBox(const FCollisionQuery& Query, const FVector& Start, const FVector& End)
	{
		const FCollisionShape& Shape = Query.Shape;
		if (IsUprightCapsule(Query)) return UprightCapsuleSweptBox(Shape.Size.X, Shape.Size.Z, Start, End);
		const FConvexPrimitive Moving = FConvexPrimitive::FromShape(Shape, Start, Query.Rotation.GetNormalized());
		return Moving.GetSweptBounds(End - Start);
	}

	// Whether every vertex of the height field's cells under Region (as the ground sweep picks them,
	// clamped to the grid) lies more than GroundClearance below the region's bottom.
	bool IsGroundBelow(const FHeightField& Field, const FBox& Region)
	{
		int32 C0, R0, C1, R1;
		if (!CellRange(Field, Region, C0, R0, C1, R1)) return true;
		const double Ceiling = Region.Min.Z - GroundClearance;
		for (int32 Row = R0; Row <= R1 + 1; ++Row)
		{
			const float* Line = Field.Heights.data() + static_cast<size_t>(Row) * Field.Columns;
			for (int32 Column = C0; Column <= C1 + 1; ++Column)
				if (!(Field.Origin.Z + Line[Column] < Ceiling)) return false;
		}
		return true;
	}
}

bool UCollisionScene::IsClearOfTerrain(const FBox& Region, const FCollisionQuery* Query)
{
	for (const FTerrain& Terrain : Terrains)
	{
		const ALandscape* Landscape = Terrain.Landscape.Get();
		if (!Landscape) continue;
		const FHeightField& Field = Landscape->GetHeightField();
		// A field changed since the scene last looked, or one the scene cannot use, is the trace's to judge.
		if (!Terrain.Bounds.bIsValid || !Terrain.IsCurrentFor(Field, Landscape->GetHeightFieldChanges())) return false;
		// Above the highest point of the whole field (any flat map) no cell needs looking at, whatever the
		// ground answers the query.
		if (Terrain.Bounds.Max.Z < Region.Min.Z - GroundClearance) continue;
		ECollisionResponse Response = ECR_Ignore;
		ALandscape* Resolved = nullptr;
		if (Query && !ResolveTerrain(Terrain, *Query, Response, Resolved)) continue;
		if (!IsGroundBelow(Field, Region)) return false;
	}
	return true;
}

void UCollisionScene::KeepClearMove(const FVector& End, const FBox& Shown, bool bShownApart, const FCollisionQuery& Query, const FQueryOwner& QueryOwner)
{
	FClearMove& Move = ClearMove;
	// Told only of an upright capsule's move by channel that ignores its own actor alone, as every
	// walking character's is.
	const FCollisionQueryParams& Params = *Query.Params;
	Move.bValid = IsUprightCapsule(Query) && !Query.bByObjectType && QueryOwner.bKnown && Params.GetIgnoredActors().size() == 1 &&
		Params.GetIgnoredComponents().empty() && !Params.bIgnoreBlocks && !Params.bIgnoreTouches;
	if (!Move.bValid) return;
	// Field by field: copied whole, the box went over a byte at a time (every clear step keeps one).
	Move.Shown.Min = Shown.Min;
	Move.Shown.Max = Shown.Max;
	Move.Shown.bIsValid = Shown.bIsValid;
	Move.bShownApart = bShownApart;
	Move.End = End;
	Move.Radius = Query.Shape.Size.X;
	Move.Channel = Query.Channel;
	Move.Responses = Query.Responses;
	Move.OwnerId = QueryOwner.ActorId;
	Move.Revision = NextRevision;
	Move.StaticRevision = StaticRevision;
	Move.BodyUpdateRounds = NumBodyUpdateRounds;
}

bool UCollisionScene::bAnswerFromClearMove = true;

bool UCollisionScene::IsSweepClear(const FVector& Start, const FVector& End, const FCollisionQuery& Query, bool bKeepProof)
{
	// What the trace turns away is not judged here either.
	if (!IsQueryUsable(Query, false) || Start.ContainsNaN() || End.ContainsNaN()) return false;
	FlushDirtyBodies();
	// Every body the trace would test is gathered (and perhaps a few more).
	const FBox Region = SweptBox(Query, Start, End);
	if (!Region.bIsValid) return false;

	// In a crowd the boxes of neighbours often meet the swept box while the characters themselves stay
	// well apart: between an upright capsule and a round body, the distance seen from above decides.
	const bool bUpright = IsUprightCapsule(Query);
	const double Reach = Query.Shape.Size.X + RoundBodyClearance;
	const FQueryOwner QueryOwner(Query);
	// A move keeping its proof also looks at what lies a little below its box, for the sweep straight
	// down from its end: a body there that might block does not stop the move, only the proof's reach.
	const bool bLookBelow = bKeepProof && bUpright;
	FBox Visited = Region;
	if (bLookBelow) Visited.Min.Z -= ClearMoveReachBelow;
	bool bClearBelow = true;
	bool bShownApart = true;
	const bool bMayBlock = VisitBodiesNear(Visited, ScratchBodies, [&](int32 Index) __attribute__((always_inline)) {
		// The moving character itself first (met by every sweep of its move, and ignored by it), then a
		// neighbour clear of the path (and so of the path's end), and only then what the query makes of
		// the body.
		const FBodyCull& Cull = BodyCulls[Index];
		if (Cull.IsOwnBodyOf(QueryOwner)) return false;
		// Worked out for the body that needs it: nearly every check meets its own body alone.
		if (bUpright && Cull.IsRoundOffPath(FRoundPathReach(Start, End, Reach))) return false;
		bShownApart = false;
		const FBody& Body = Bodies[Index];
		ECollisionResponse Response = ECR_Ignore;
		AActor* Actor = nullptr;
		UPrimitiveComponent* Component = nullptr;
		if (!ScreenBody(Body, Query, Response, Actor) || Response != ECR_Block || !ResolveComponent(Body, Component)) return false;
		if (!bLookBelow || Cull.Bounds.Max.Z >= Region.Min.Z) return true;
		bClearBelow = false;
		return false;
	});
	if (bMayBlock || !IsClearOfTerrain(Region, &Query)) return false;
	if (bKeepProof) KeepClearMove(End, bLookBelow && bClearBelow ? Visited : Region, bShownApart, Query, QueryOwner);
	return true;
}

bool UCollisionScene::IsDropClearOfBodies(const FVector& Start, const FVector& End, double Radius, double HalfHeight, uint32 OwnerId)
{
	if (!(Radius > 0.0) || !(HalfHeight > 0.0) || Start.ContainsNaN() || End.ContainsNaN() || End.X != Start.X || End.Y != Start.Y) return false;
	FlushDirtyBodies();
	const FBox Region = UprightCapsuleSweptBox(Radius, HalfHeight, Start, End);
	const double Reach = Radius + RoundBodyClearance;
	return !VisitBodiesNear(Region, ScratchBodies, [&](int32 Index) __attribute__((always_inline)) {
		const FBodyCull& Cull = BodyCulls[Index];
		return !Cull.IsOwnedBy(OwnerId) && !Cull.IsRoundOffAxis(Start, Reach);
	});
}

bool UCollisionScene::IsDropClear(const FVector& Start, const FVector& End, double Radius, double HalfHeight, uint32 OwnerId)
{
	// A capsule too thin for IsSweepClear to take is refused as it refuses it.
	return Radius > FMath::KindaSmallNumber && IsDropClearOfBodies(Start, End, Radius, HalfHeight, OwnerId) &&
		IsClearOfTerrain(UprightCapsuleSweptBox(Radius, HalfHeight, Start, End), nullptr);
}

bool UCollisionScene::IsDropClearAfterMove(const FVector& Start, const FVector& End, double Radius, double HalfHeight, ECollisionChannel Channel,
	const FCollisionResponseContainer& Responses, const AActor& Owner)
{
	const FClearMove& Move = ClearMove;
	if (!Move.bValid || !bAnswerFromClearMove) return false;
	// Straight down from the move's end (a point of its path seen from above), as an upright capsule no
	// wider than the move's: a round body clear of the move's path by the move's reach is clear of this
	// one's by its own.
	if (Start.X != Move.End.X || Start.Y != Move.End.Y || End.X != Start.X || End.Y != Start.Y || End.Z > Start.Z || !(Radius > 0.0) ||
		Radius > Move.Radius || !(HalfHeight > 0.0))
		return false;
	// The same query but for its shape.
	if (Owner.GetUniqueID() != Move.OwnerId || Channel != Move.Channel || std::memcmp(&Responses, &Move.Responses, sizeof(FCollisionResponseContainer)) != 0)
		return false;
	if (!IsClearMoveCurrentFor(Move.OwnerId)) return false;
	// Every body this sweep could meet was within the box the move showed clear.
	const FBox Region = UprightCapsuleSweptBox(Radius, HalfHeight, Start, End);
	if (!IsBoxWithin(Region, Move.Shown)) return false;
	// The ground under it, whatever the query makes of it.
	if (!IsClearOfTerrain(Region, nullptr)) return false;
	++NumClearMoveAnswers;
	return true;
}

// Map geometry ------------------------------------------------------------------------------------------

void UCollisionScene::OnActorSpawned(AActor* Actor)
{
	AddActorGeometry(Actor);
	// The actor is set up now: its primitives find what they stand in.
	if (!Actor) return;
	const TArray<UActorComponent*> Components = Actor->GetComponents();
	for (UActorComponent* Component : Components)
	{
		UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		if (Primitive && Primitive->GetGenerateOverlapEvents() && ContainsPrimitive(Primitive)) RequestOverlapUpdate(Primitive);
	}
}

void UCollisionScene::OnActorDestroyed(AActor* Actor)
{
	RemoveActorGeometry(Actor);
}

void UCollisionScene::AddActorGeometry(AActor* Actor)
{
	if (!Actor || FindBodyOf(Actor->GetUniqueID()) != INDEX_NONE) return;
	if (ALandscape* Landscape = Cast<ALandscape>(Actor))
	{
		for (const FTerrain& Terrain : Terrains)
			if (Terrain.ObjectId == Landscape->GetUniqueID()) return;
		FTerrain Terrain;
		Terrain.Landscape = Landscape;
		Terrain.ObjectId = Landscape->GetUniqueID();
		Terrains.push_back(Terrain);
		RefreshTerrainBounds(Terrains.back());
		Terrains.back().RevisedFieldChanges = Terrains.back().FieldChanges;
		LayoutRevision = ++NextRevision;
		ReviseTerrain();
		return;
	}
	FBody::ESource Source;
	FCollisionResponseContainer Responses;
	if (Cast<ABlockingVolume>(Actor))
	{
		Source = FBody::ESource::BlockingVolume;
		FCollisionResponseTemplate Wall;
		UCollisionProfile::GetProfileTemplate(UCollisionProfile::InvisibleWall_ProfileName, Wall);
		Responses = Wall.ResponseToChannels;
	}
	else if (Cast<AWaterBody>(Actor))
	{
		Source = FBody::ESource::WaterBody;
		Responses = WaterResponses();
	}
	else
		return;
	const int32 Index = AllocateBody();
	FBody& Body = Bodies[Index];
	Body.Source = Source;
	Body.Actor = Actor;
	Body.ObjectId = Actor->GetUniqueID();
	Body.ObjectType = ECC_WorldStatic;
	Body.Responses = Responses;
	SetBodyOf(Body.ObjectId, Index);
	UpdateBody(Index);
}

void UCollisionScene::RemoveActorGeometry(AActor* Actor)
{
	if (!Actor) return;
	const uint32 Id = Actor->GetUniqueID();
	const size_t NumTerrains = Terrains.size();
	Terrains.erase(std::remove_if(Terrains.begin(), Terrains.end(), [Id](const FTerrain& T) { return T.ObjectId == Id; }), Terrains.end());
	if (Terrains.size() != NumTerrains)
	{
		LayoutRevision = ++NextRevision;
		ReviseTerrain();
	}
	const int32 Index = FindBodyOf(Id);
	if (Index != INDEX_NONE && Bodies[Index].Source != FBody::ESource::Primitive) FreeBody(Index);
}

void UCollisionScene::RefreshActorGeometry(AActor* Actor)
{
	if (!Actor) return;
	for (FTerrain& Terrain : Terrains)
		if (Terrain.ObjectId == Actor->GetUniqueID())
		{
			// Its collision switch may be what changed.
			RefreshTerrainBounds(Terrain);
			ReviseTerrain();
		}
	const int32 Index = FindBodyOf(Actor->GetUniqueID());
	if (Index != INDEX_NONE) UpdateBody(Index);
}

void UCollisionScene::RefreshTerrainBounds(FTerrain& Terrain)
{
	const ALandscape* Landscape = Terrain.Landscape.Get();
	if (!Landscape) return;
	const FHeightField& Field = Landscape->GetHeightField();
	Terrain.HeightsData = Field.Heights.data();
	Terrain.NumHeights = Field.Heights.size();
	Terrain.Origin = Field.Origin;
	Terrain.FieldCellSize = Field.CellSize;
	Terrain.Columns = Field.Columns;
	Terrain.Rows = Field.Rows;
	Terrain.FieldChanges = Landscape->GetHeightFieldChanges();
	Terrain.bUsable = IsFieldUsable(Field);
	Terrain.Bounds = Terrain.bUsable && !Field.Origin.ContainsNaN() ? Field.GetBounds() : FBox();
	// The ground is solid far below its surface.
	Terrain.SolidBounds = FBox(Terrain.Bounds.Min - FVector(0, 0, 1.e7), Terrain.Bounds.Max);
	Terrain.bLevel = Terrain.bUsable && std::all_of(Field.Heights.begin(), Field.Heights.end(), [&](float Height) {
		return std::bit_cast<uint32>(Height) == std::bit_cast<uint32>(Field.Heights.front());
	});
}

void UCollisionScene::ReviseStatic()
{
	StaticRevision = ++LastStaticRevision;
}

void UCollisionScene::ReviseTerrain()
{
	ReviseStatic();
	TerrainRevision = StaticRevision;
}

void UCollisionScene::NoteFieldChanges()
{
	// A field is only ever replaced whole, which its landscape counts; a landscape gone but not yet
	// removed answers differently from one moment to the next, so it never lets an answer be kept.
	for (FTerrain& Terrain : Terrains)
	{
		const ALandscape* Landscape = Terrain.Landscape.Get();
		if (Landscape && Landscape->GetHeightFieldChanges() == Terrain.RevisedFieldChanges) continue;
		if (Landscape) Terrain.RevisedFieldChanges = Landscape->GetHeightFieldChanges();
		ReviseTerrain();
	}
}

uint64 UCollisionScene::GetStaticRevision()
{
	FlushDirtyBodies();
	NoteFieldChanges();
	return StaticRevision;
}

uint64 UCollisionScene::GetTerrainRevision()
{
	NoteFieldChanges();
	return TerrainRevision;
}

// Physical materials ------------------------------------------------------------------------------------

void UCollisionScene::SetPhysicalMaterial(FName SurfaceName, UPhysicalMaterial* PhysicalMaterial)
{
	if (SurfaceName == NAME_None) return;
	PhysicalMaterials[SurfaceName] = PhysicalMaterial;
	ReviseTerrain();
}

UPhysicalMaterial* UCollisionScene::ResolvePhysicalMaterial(FName SurfaceName)
{
	if (SurfaceName == NAME_None) return nullptr;
	const auto It = PhysicalMaterials.find(SurfaceName);
	if (It != PhysicalMaterials.end())
		if (UPhysicalMaterial* Known = It->second.Get()) return Known;
	// A full content path names its asset directly; a plain name goes through the folder of materials.
	const FString Name = SurfaceName.ToString();
	const FString Path = Name.rfind("/Game/", 0) == 0 ? Name : FString(PhysicalMaterialPathPrefix) + Name;
	UPhysicalMaterial* Material = nullptr;
	if (FAssetManager::IsValidLongPackageName(Path) && FAssetManager::DoesAssetExist(FSoftObjectPath(Path)))
		Material = FAssetManager::LoadAsset<UPhysicalMaterial>(FSoftObjectPath(Path));
	if (!Material) Material = NewObject<UPhysicalMaterial>(this, nullptr, SurfaceName);
	PhysicalMaterials[SurfaceName] = Material;
	return Material;
}
