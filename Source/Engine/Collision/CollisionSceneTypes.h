#pragma once
// The collision scene's own records, shared by its source files.
#include "Engine/Assets/HeightField.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/CollisionGeometry.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/World/Actor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// Bad input meets nothing: numbers that are not finite, shapes without size, object queries
// without object types.
[[gnu::always_inline]] inline bool IsQueryUsable(const FCollisionQuery& Query, bool bAllowLine)
{
	const FQuat& Q = Query.Rotation;
	if (!std::isfinite(Q.X) || !std::isfinite(Q.Y) || !std::isfinite(Q.Z) || !std::isfinite(Q.W)) return false;
	if (Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W < 0.25) return false;
	if (!Query.Params || !Query.Shape.IsFinite()) return false;
	if (Query.Shape.IsLine())
	{
		if (!bAllowLine) return false;
	}
	else if (Query.Shape.IsNearlyZero())
		return false;
	if (Query.Shape.IsBox() && (Query.Shape.Size.X < 0 || Query.Shape.Size.Y < 0 || Query.Shape.Size.Z < 0)) return false;
	if (Query.Shape.IsCapsule() && Query.Shape.Size.Z <= 0) return false;
	return !Query.bByObjectType || Query.ObjectParams.IsValid();
}

// The turn a query's moving solid is made with (FromShape): the query's, normalised, except that a
// sphere, a line or a capsule turned about the upright alone stands as with no turn at all (FromShape reads
// such a turn only for a box), so nothing needs normalising.
inline FQuat SolidTurnOf(const FCollisionQuery& Query)
{
	if (!Query.Shape.IsBox() && Query.Rotation.X == 0.0 && Query.Rotation.Y == 0.0) return FQuat::Identity;
	return Query.Rotation.GetNormalized();
}

// A height field with cells to collide against: at least 2 x 2 vertices, a height for each, a cell size.
inline bool IsFieldUsable(const FHeightField& Field)
{
	return Field.Columns >= 2 && Field.Rows >= 2 && Field.Heights.size() == static_cast<size_t>(Field.Columns) * Field.Rows &&
		std::isfinite(Field.CellSize) && Field.CellSize > 0.0;
}

inline FBox Union(FBox A, const FBox& B)
{
	A += B.Min;
	A += B.Max;
	return A;
}

// Whether the region's XY meets the height field's grid.
inline bool MeetsField(const FHeightField& Field, const FBox& Region)
{
	const double MaxX = Field.Origin.X + Field.GetSizeX(), MaxY = Field.Origin.Y + Field.GetSizeY();
	return !(Region.Max.X < Field.Origin.X || Region.Min.X > MaxX || Region.Max.Y < Field.Origin.Y || Region.Min.Y > MaxY);
}

// A height field's cells whose XY square meets the region, clamped to the grid; false when the region
// misses the grid.
inline bool CellRange(const FHeightField& Field, const FBox& Region, int32& C0, int32& R0, int32& C1, int32& R1)
{
	if (!MeetsField(Field, Region)) return false;
	auto ToCell = [&](double V, double Origin, int32 Count) { return FMath::FloorToIntClamped((V - Origin) / Field.CellSize, 0, Count - 2); };
	C0 = ToCell(Region.Min.X, Field.Origin.X, Field.Columns);
	C1 = ToCell(Region.Max.X, Field.Origin.X, Field.Columns);
	R0 = ToCell(Region.Min.Y, Field.Origin.Y, Field.Rows);
	R1 = ToCell(Region.Max.Y, Field.Origin.Y, Field.Rows);
	return true;
}

// The grid column (or row) of a world coordinate, bounded: a body or a query far beyond any map lands in
// the edge cell instead of overflowing the index (and a walk over cells stays finite).
constexpr int32 MaxGridCoord = 1 << 29;
inline int32 GridCoord(double World, double CellSize)
{
	return FMath::FloorToIntClamped(World / CellSize, -MaxGridCoord, MaxGridCoord);
}

// The least coordinate whose grid column (or row) is Cell or beyond: minus infinity for the first, plus
// infinity past the last. GridCoord never falls as its coordinate grows, so the coordinates in Cell are
// exactly those from CellStart(Cell) up to, not including, CellStart(Cell + 1).
inline double CellStart(int32 Cell, double CellSize)
{
	constexpr double Inf = std::numeric_limits<double>::infinity();
	if (Cell <= -MaxGridCoord) return -Inf;
	if (Cell > MaxGridCoord) return Inf;
	// Doubles by their order (minus infinity lowest, plus infinity highest, no NaN between them), so that
	// one step of the last digit is one step of the key.
	auto Order = [](double V) {
		const uint64 Bits = std::bit_cast<uint64>(V);
		return Bits >> 63 ? ~Bits : Bits | (uint64(1) << 63);
	};
	auto FromOrder = [](uint64 Key) { return std::bit_cast<double>(Key >> 63 ? Key & ~(uint64(1) << 63) : ~Key); };
	auto IsIn = [&](uint64 Key) { return GridCoord(FromOrder(Key), CellSize) >= Cell; };
	const uint64 Lowest = Order(-Inf), Highest = Order(Inf);
	// Cell * CellSize lies a step or two from the start, except next to zero, where a quotient runs out of
	// digits long before its coordinate does: widen the steps until they pass it (minus infinity lies
	// below Cell, plus infinity in it or beyond), then halve the run between the last two.
	uint64 Below, In;
	uint64 Step = 1;
	const uint64 Guess = Order(static_cast<double>(Cell) * CellSize);
	if (IsIn(Guess))
	{
		In = Guess;
		for (Below = In - Step; IsIn(Below); Below = In - Lowest > Step ? In - Step : Lowest)
		{
			In = Below;
			Step = Step < (uint64(1) << 62) ? Step * 2 : Step;
		}
	}
	else
	{
		Below = Guess;
		for (In = Below + Step; !IsIn(In); In = Highest - Below > Step ? Below + Step : Highest)
		{
			Below = In;
			Step = Step < (uint64(1) << 62) ? Step * 2 : Step;
		}
	}
	while (In - Below > 1)
	{
		const uint64 Middle = Below + (In - Below) / 2;
		(IsIn(Middle) ? In : Below) = Middle;
	}
	return FromOrder(In);
}

// The grid's key of the cell at column X, row Y.
inline int64 CellKey(int32 X, int32 Y)
{
	return (static_cast<int64>(X) << 32) ^ static_cast<int64>(static_cast<uint32>(Y));
}

inline UCollisionScene::FCell** UCollisionScene::FindCellTableEntry(int32 X, int32 Y)
{
	const uint32 Column = static_cast<uint32>(X) - static_cast<uint32>(CellTableX0);
	const uint32 Row = static_cast<uint32>(Y) - static_cast<uint32>(CellTableY0);
	if (Column >= static_cast<uint32>(CellTableColumns) || Row >= static_cast<uint32>(CellTableRows)) return nullptr;
	return &CellTable[static_cast<size_t>(Column) * CellTableRows + Row];
}

inline UCollisionScene::FCell* UCollisionScene::FindCell(int32 X, int32 Y) const
{
	if (FCell* const* Entry = const_cast<UCollisionScene*>(this)->FindCellTableEntry(X, Y)) return *Entry;
	const auto It = Cells.find(CellKey(X, Y));
	return It == Cells.end() ? nullptr : const_cast<FCell*>(&It->second);
}

// How far apart two round solids must stay for no sweep or overlap test to find them touching: well
// beyond those tests' contact distance and the rounding of their own arithmetic.
constexpr double RoundBodyClearance = 0.01;

// How far beyond the radii two upright round solids, one of them moving straight up or down, must stay
// apart (seen from above) for the sweep to miss for certain, before the narrow phase's advancement
// (whose give is 0.05; the margin beyond it leaves rounding far behind).
constexpr double BeyondUprightSweepGive = 0.06;

// Whether Inner lies inside Outer, faces included (written so that a coordinate that is no number fails).
inline bool IsBoxWithin(const FBox& Inner, const FBox& Outer)
{
	return Inner.Min.X >= Outer.Min.X && Inner.Min.Y >= Outer.Min.Y && Inner.Min.Z >= Outer.Min.Z && Inner.Max.X <= Outer.Max.X &&
		Inner.Max.Y <= Outer.Max.Y && Inner.Max.Z <= Outer.Max.Z;
}

// A sphere, or a capsule standing upright: seen from above, every point of it lies within its radius
// of one point.
inline bool IsUprightRound(const FConvexPrimitive& Body)
{
	return Body.Radius > 0.0 && Body.IsUprightCore();
}

// The segment Start to End seen from above (an upright round shape's axis moving, or standing when the
// two are one point) and a reach beyond a round body's radius: worked out once for a query, then asked
// of every round body it meets.
struct FRoundPathReach
{
	double StartX, StartY, Dx, Dy, Length, Reach;

	FRoundPathReach(const FVector& Start, const FVector& End, double InReach)
		: StartX(Start.X), StartY(Start.Y), Dx(End.X - Start.X), Dy(End.Y - Start.Y), Length(Dx * Dx + Dy * Dy), Reach(InReach)
	{
	}
	// Whether an upright round body of Radius, its axis at (AxisX, AxisY) seen from above, keeps it more
	// than Reach beyond its radius from the segment, so that a shape of radius Reach - RoundBodyClearance
	// there never touches it.
	bool IsClearOf(double AxisX, double AxisY, double Radius) const
	{
		const double Px = AxisX - StartX, Py = AxisY - StartY;
		const double T = Length > 0.0 ? std::clamp((Px * Dx + Py * Dy) / Length, 0.0, 1.0) : 0.0;
		const double Ox = Px - Dx * T, Oy = Py - Dy * T;
		const double Apart = Reach + Radius;
		return Ox * Ox + Oy * Oy > Apart * Apart;
	}
};

// Whether Body is an upright round body clear of the path from Start to End by Reach (FRoundPathReach).
inline bool IsRoundBodyOffPath(const FConvexPrimitive& Body, const FVector& Start, const FVector& End, double Reach)
{
	return IsUprightRound(Body) && FRoundPathReach(Start, End, Reach).IsClearOf(Body.P0.X, Body.P0.Y, Body.Radius);
}

// FRoundPathReach::IsClearOf for a shape moving straight up or down through Axis (or standing there), to
// the bit: a path whose ends share Axis's X and Y has no length seen from above, and its nearest point is
// Axis itself.
inline bool IsRoundAxisOffAxis(double AxisX, double AxisY, double Radius, const FVector& Axis, double Reach)
{
	const double Px = AxisX - Axis.X, Py = AxisY - Axis.Y;
	const double Apart = Reach + Radius;
	return Px * Px + Py * Py > Apart * Apart;
}

// The actor a query is made for, the first it ignores (the character whose move or floor check it is):
// every such query meets that character's own body, which ScreenBody then turns away.
struct FQueryOwner
{
	bool bKnown = false;
	uint32 ActorId = 0;

	explicit FQueryOwner(const FCollisionQuery& Query)
	{
		const TArray<uint32>& Ignored = Query.Params->GetIgnoredActors();
		bKnown = !Ignored.empty();
		ActorId = bKnown ? Ignored.front() : 0;
	}
};

inline bool UCollisionScene::FBodyCull::IsOwnBodyOf(const FQueryOwner& QueryOwner) const
{
	return QueryOwner.bKnown && IsOwnedBy(QueryOwner.ActorId);
}

// IsRoundBodyOffPath of the body, from the copy: the same numbers.
inline bool UCollisionScene::FBodyCull::IsRoundOffPath(const FRoundPathReach& Path) const
{
	return RoundRadius > 0.0 && Path.IsClearOf(AxisX, AxisY, RoundRadius);
}

// The same test of the body against a straight drop or a standing axis (IsRoundAxisOffAxis).
inline bool UCollisionScene::FBodyCull::IsRoundOffAxis(const FVector& Axis, double Reach) const
{
	return RoundRadius > 0.0 && IsRoundAxisOffAxis(AxisX, AxisY, RoundRadius, Axis, Reach);
}

inline void UCollisionScene::FBodyCull::CopyRound(const FConvexPrimitive& Convex)
{
	AxisX = Convex.P0.X;
	AxisY = Convex.P0.Y;
	RoundRadius = IsUprightRound(Convex) ? Convex.Radius : 0.0;
}

struct UCollisionScene::FBody
{
	enum class ESource : uint8
	{
		Primitive,
		BlockingVolume,
		WaterBody,
	};

	// What every query reads of each body it gathers comes first, together: in a crowd each body met
	// is a cache miss, and most are turned away on these alone.
	ESource Source = ESource::Primitive;
	// Every body's object type (a primitive's copied at each update, so a query can turn away a type it
	// does not look for without reading the primitive); map geometry also answers with these responses,
	// primitives with their own.
	ECollisionChannel ObjectType = ECC_WorldStatic;
	// A primitive's query switch (its own and its actor's) and its owner (and the owner's id), also
	// copied at each update with its responses: a query answers from the record without reading the
	// component or the actor, which in a crowd is a cache miss per body met. Every collision setting
	// change marks the body dirty.
	bool bQueryEnabled = false;
	// The component's id, or the actor's for map geometry.
	uint32 ObjectId = 0;
	uint32 OwnerId = 0;
	// The id of the actor a query meets in this body (its owner's, or map geometry's own).
	uint32 ActorId() const { return Source == ESource::Primitive ? OwnerId : ObjectId; }
	TWeakObjectPtr<UPrimitiveComponent> Primitive;
	AActor* Owner = nullptr;
	FCollisionResponseContainer Responses;
	// Map geometry that is an actor without a primitive (volumes, water).
	TWeakObjectPtr<AActor> Actor;
	FName PhysicalMaterialName;
	// The body as queries meet it, made from the shape and placement at each update.
	FConvexPrimitive Convex;
	// Placement as of the last update.
	FCollisionShape Shape;
	FVector Location = FVector::ZeroVector;
	FQuat Rotation = FQuat::Identity;
	FBox Bounds;
	// The body as its overlaps were last worked out: a move that leaves it the same (an upright capsule
	// turning, a character standing still) cannot change them.
	FConvexPrimitive OverlapConvex;
	bool bOverlapConvexValid = false;
	// Grid cells covered (inclusive).
	int32 CellX0 = 0, CellY0 = 0, CellX1 = -1, CellY1 = -1;
	// Where each side of bounds covering those cells may lie, from the start of its column (row) up to the
	// start of the next (Min.X, Min.Y, Max.X, Max.Y): bounds moved within them cover the same cells, so a
	// unit walking inside its cells is not binned again.
	double SideFrom[4] = {}, SideTo[4] = {};
	bool AreSidesInCells(const FBox& Box) const
	{
		return Box.Min.X >= SideFrom[0] && Box.Min.X < SideTo[0] && Box.Min.Y >= SideFrom[1] && Box.Min.Y < SideTo[1] && Box.Max.X >= SideFrom[2] &&
			Box.Max.X < SideTo[2] && Box.Max.Y >= SideFrom[3] && Box.Max.Y < SideTo[3];
	}
	// Whether bounds Box would leave the body binned in the very cells it is in.
	bool StaysInCells(const FBox& Box) const { return Box.bIsValid && bInGrid && !bOversize && AreSidesInCells(Box); }
	// Where the body sits in the list of each cell it covers (by column, then row), for a body covering
	// at most MaxTrackedCells cells; a larger one is looked up in the list.
	static constexpr int32 MaxTrackedCells = 4;
	int32 CellSlots[MaxTrackedCells] = {};
	// Those cells themselves (a cell holding a body is never erased, and the map keeps it in place).
	FCell* TrackedCells[MaxTrackedCells] = {};
	// The entry of CellSlots for the covered cell (X, Y); INDEX_NONE when the body covers too many cells
	// for them to be kept.
	int32 TrackedSlot(int32 X, int32 Y) const
	{
		const int32 Rows = CellY1 - CellY0 + 1;
		if ((CellX1 - CellX0 + 1) * Rows > MaxTrackedCells) return INDEX_NONE;
		return (X - CellX0) * Rows + (Y - CellY0);
	}
	// Changes whenever what a query meets of this body could (its shape, place or surface).
	uint64 Revision = 0;
	bool bUsed = false;
	bool bInGrid = false;
	bool bOversize = false;
	bool bDirty = false;
	// Dirty only because its component moved since its last update: every collision setting change
	// marks it dirty in full (MarkPrimitiveDirty), so the settings copied then still stand.
	bool bMovedOnly = false;
	// Whether the neighbourhood last kept for this body's character answered two gathers or more: its
	// next one is then gathered at once (KeepBodiesAround).
	bool bKeptGatheredOften = false;
};

// Inline: every query runs it for every body it gathers, and in a crowd that is several per query (the
// call itself cost a fifth of it). The checks that turn a body away read only the record and the query
// (most bodies met are turned away by type or are the query's own character); a primitive's handle is
// not resolved here (ResolveBody does that, and a sweep only for a contact it keeps).
inline bool UCollisionScene::ScreenBody(const FBody& Body, const FCollisionQuery& Query, ECollisionResponse& OutResponse, AActor*& OutActor) const
{
	const ECollisionChannel ObjectType = Body.ObjectType;
	if (Query.bByObjectType ? !Query.ObjectParams.Contains(ObjectType) : Query.Responses.GetResponse(ObjectType) == ECR_Ignore) return false;
	const FCollisionQueryParams& Params = *Query.Params;
	if (Body.Source == FBody::ESource::Primitive)
	{
		// The record holds the primitive's settings, its id and its owner's as of its last change
		// (queries flush changes first), so the ignore lists are read without reading the component.
		if (!Body.bQueryEnabled || Params.IsComponentIdIgnored(Body.ObjectId)) return false;
		if (Body.Owner && Params.IsActorIdIgnored(Body.OwnerId)) return false;
		OutActor = Body.Owner;
	}
	else
	{
		AActor* Actor = Body.Actor.Get();
		if (!Actor || !Actor->GetActorEnableCollision() || Params.IsActorIdIgnored(Body.ObjectId)) return false;
		OutActor = Actor;
	}
	ECollisionResponse Response;
	if (Query.bByObjectType)
		Response = ECR_Block;
	else
		Response = std::min(Body.Responses.GetResponse(Query.Channel), Query.Responses.GetResponse(ObjectType));
	if ((Response == ECR_Block && Params.bIgnoreBlocks) || (Response == ECR_Overlap && Params.bIgnoreTouches)) Response = ECR_Ignore;
	OutResponse = Response;
	return Response != ECR_Ignore;
}

inline bool UCollisionScene::ResolveBody(const FBody& Body, const FCollisionQuery& Query, ECollisionResponse& OutResponse, AActor*& OutActor,
	UPrimitiveComponent*& OutComponent) const
{
	return ScreenBody(Body, Query, OutResponse, OutActor) && ResolveComponent(Body, OutComponent);
}

inline bool UCollisionScene::ResolveComponent(const FBody& Body, UPrimitiveComponent*& OutComponent)
{
	OutComponent = Body.Source == FBody::ESource::Primitive ? Body.Primitive.Get() : nullptr;
	return Body.Source != FBody::ESource::Primitive || OutComponent;
}

// Whether the bodies kept around a walking character (CollisionSceneKeptBodies.cpp) answer a gather: in
// line at every query's walk.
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
	if (!IsBoxWithin(Region, Kept.Region) || !Region.bIsValid) return false;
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

// In line at the floor check and the overlap update that follow every walking character's step.
bool UCollisionScene::IsClearMoveCurrentFor(uint32 OwnerId) const
{
	const FClearMove& Move = ClearMove;
	// Nothing changed since: no body added, removed, reshaped or moved in the grid, no map geometry or
	// terrain revised, no marked body brought up to date (which is when a changed setting or place lands);
	// and what is marked since is a body of the query's own actor that has only moved, which it ignores.
	if (!Move.bValid || Move.OwnerId != OwnerId || Move.Revision != NextRevision || Move.StaticRevision != StaticRevision ||
		Move.BodyUpdateRounds != NumBodyUpdateRounds)
		return false;
	for (const int32 Index : DirtyBodies)
	{
		const FBody& Body = Bodies[Index];
		if (!Body.bUsed || !Body.bMovedOnly || !Body.Owner || Body.OwnerId != Move.OwnerId) return false;
	}
	return true;
}

template <class FVisit> bool UCollisionScene::VisitBodiesNear(const FBox& Region, TArray<int32>& Scratch, FVisit&& Visit)
{
	if (KeptBodies.bPending) NoteGatherInPending(Region);
	if (KeptBodies.bValid && AnswersFromKept(Region))
	{
		for (const int32 Index : KeptBodies.Bodies)
			if (BodyCulls[Index].Bounds.Intersect(Region) && Visit(Index)) return true;
		return false;
	}
	GatherBodies(Region, Scratch);
	for (const int32 Index : Scratch)
		if (Visit(Index)) return true;
	return false;
}

struct UCollisionScene::FTerrain
{
	TWeakObjectPtr<ALandscape> Landscape;
	uint32 ObjectId = 0;
	// Bounds of the height field, and what they were computed from (a changed field recomputes them);
	// whether the field was one to collide against then, and all that a sweep may meet of it.
	FBox Bounds;
	bool bUsable = false;
	FBox SolidBounds;
	const float* HeightsData = nullptr;
	size_t NumHeights = 0;
	FVector Origin = FVector::ZeroVector;
	double FieldCellSize = 0.0;
	int32 Columns = 0;
	int32 Rows = 0;
	uint32 FieldChanges = 0;
	// The landscape's count of fields set as the static revision last saw it (the record above is
	// brought up to date only when a query reads it).
	uint32 RevisedFieldChanges = 0;
	// Every height of the field the same, bit for bit (a flat map): any cells of it are level, at the
	// height of the first.
	bool bLevel = false;

	// Whether the bounds were computed from Field as it is now (the same field of its landscape, whose
	// count of fields set is Changes, with the same heights, placement and size).
	bool IsCurrentFor(const FHeightField& Field, uint32 Changes) const
	{
		return Changes == FieldChanges && Field.Heights.data() == HeightsData && Field.Heights.size() == NumHeights && Field.Origin == Origin && Field.CellSize == FieldCellSize &&
			Field.Columns == Columns && Field.Rows == Rows;
	}
};

inline bool UCollisionScene::ResolveTerrain(const FTerrain& Terrain, const FCollisionQuery& Query, ECollisionResponse& OutResponse, ALandscape*& OutLandscape) const
{
	ALandscape* Landscape = Terrain.Landscape.Get();
	if (!Landscape || !Landscape->GetActorEnableCollision() || Query.Params->IsActorIdIgnored(Landscape->GetUniqueID())) return false;
	OutLandscape = Landscape;
	// The ground is static world and blocks every channel.
	ECollisionResponse Response = Query.bByObjectType ? (Query.ObjectParams.Contains(ECC_WorldStatic) ? ECR_Block : ECR_Ignore)
													   : Query.Responses.GetResponse(ECC_WorldStatic);
	if ((Response == ECR_Block && Query.Params->bIgnoreBlocks) || (Response == ECR_Overlap && Query.Params->bIgnoreTouches)) Response = ECR_Ignore;
	OutResponse = Response;
	return Response != ECR_Ignore;
}

struct UCollisionScene::FCandidate
{
	FSweepContact Contact;
	FVector ImpactNormal = FVector::ZeroVector;
	ECollisionResponse Response = ECR_Ignore;
	AActor* Actor = nullptr;
	UPrimitiveComponent* Component = nullptr;
	FName PhysicalMaterialName;
	int32 Item = INDEX_NONE;
	int32 Face = INDEX_NONE;
};
