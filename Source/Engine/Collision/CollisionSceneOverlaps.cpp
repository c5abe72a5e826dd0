// The collision scene's overlap events: which primitives overlap which, kept up to date as they change,
// and the begin and end broadcasts on both sides of each pair and of each actor pair.
#include "Engine/Collision/CollisionSceneTypes.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/World.h"

#include <algorithm>

namespace
{
	// Whether the primitive has overlaps at all right now. An actor's primitives join once the actor is
	// initialised (its spawn has finished setting it up) and leave as soon as it is being destroyed. In
	// line: every moving unit's update asks it of its own body.
	[[gnu::always_inline]] inline bool TakesPartInOverlaps(const UPrimitiveComponent* Primitive)
	{
		if (!Primitive || !Primitive->GetGenerateOverlapEvents() || !Primitive->IsRegistered() || Primitive->IsBeingDestroyed() ||
			!Primitive->IsQueryCollisionEnabled())
			return false;
		const AActor* Owner = Primitive->GetOwner();
		return !Owner || (Owner->IsActorInitialized() && !Owner->IsActorBeingDestroyed());
	}

	// Neither ignores the other's object type: Overlap and Block both count.
	bool ResponsesMeet(const UPrimitiveComponent& A, const UPrimitiveComponent& B)
	{
		return A.GetCollisionResponseToChannel(B.GetCollisionObjectType()) != ECR_Ignore &&
			B.GetCollisionResponseToChannel(A.GetCollisionObjectType()) != ECR_Ignore;
	}

	template <class T> bool Holds(const TArray<T*>& List, const T* Item)
	{
		return std::find(List.begin(), List.end(), Item) != List.end();
	}

	void Forget(TArray<TWeakObjectPtr<UPrimitiveComponent>>& List, const UPrimitiveComponent* Primitive)
	{
		std::erase_if(List, [Primitive](const TWeakObjectPtr<UPrimitiveComponent>& Entry) { return !Entry.IsValid() || Entry.Get() == Primitive; });
	}

	// Whether any primitive of A overlaps any primitive of B.
	bool ActorsOverlap(const AActor* A, const AActor* B)
	{
		for (const UActorComponent* Component : A->GetComponents())
		{
			const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
			if (Primitive && Primitive->IsOverlappingActor(B)) return true;
		}
		return false;
	}

	struct FOverlapEvent
	{
		TWeakObjectPtr<UPrimitiveComponent> Self;
		TWeakObjectPtr<UPrimitiveComponent> Other;
		TWeakObjectPtr<AActor> SelfActor;
		TWeakObjectPtr<AActor> OtherActor;
		bool bBegin = false;
		// The first pair between the two actors began, or the last one ended.
		bool bActorPair = false;
	};

	void Broadcast(const FOverlapEvent& Event)
	{
		static const FHitResult NoSweep;
		UPrimitiveComponent* Self = Event.Self.Get();
		UPrimitiveComponent* Other = Event.Other.Get();
		// A handler of an earlier event may have changed the pair again since: say only what still holds.
		if (Self && Other && Self->IsOverlappingComponent(Other) == Event.bBegin)
		{
			if (Event.bBegin)
				Self->OnComponentBeginOverlap.Broadcast(Self, Other->GetOwner(), Other, INDEX_NONE, false, NoSweep);
			else
				Self->OnComponentEndOverlap.Broadcast(Self, Other->GetOwner(), Other, INDEX_NONE);
			Self = Event.Self.Get();
			Other = Event.Other.Get();
			if (Self && Other)
			{
				if (Event.bBegin)
					Other->OnComponentBeginOverlap.Broadcast(Other, Self->GetOwner(), Self, INDEX_NONE, false, NoSweep);
				else
					Other->OnComponentEndOverlap.Broadcast(Other, Self->GetOwner(), Self, INDEX_NONE);
			}
		}
		if (!Event.bActorPair) return;
		AActor* SelfActor = Event.SelfActor.Get();
		AActor* OtherActor = Event.OtherActor.Get();
		if (!SelfActor || !OtherActor || ActorsOverlap(SelfActor, OtherActor) != Event.bBegin) return;
		if (Event.bBegin)
		{
			SelfActor->NotifyActorBeginOverlap(OtherActor);
			if (Event.SelfActor.IsValid() && Event.OtherActor.IsValid()) OtherActor->NotifyActorBeginOverlap(SelfActor);
			if (Event.SelfActor.IsValid() && Event.OtherActor.IsValid()) SelfActor->OnActorBeginOverlap.Broadcast(SelfActor, OtherActor);
			if (Event.SelfActor.IsValid() && Event.OtherActor.IsValid()) OtherActor->OnActorBeginOverlap.Broadcast(OtherActor, SelfActor);
		}
		else
		{
			SelfActor->NotifyActorEndOverlap(OtherActor);
			if (Event.SelfActor.IsValid() && Event.OtherActor.IsValid()) OtherActor->NotifyActorEndOverlap(SelfActor);
			if (Event.SelfActor.IsValid() && Event.OtherActor.IsValid()) SelfActor->OnActorEndOverlap.Broadcast(SelfActor, OtherActor);
			if (Event.SelfActor.IsValid() && Event.OtherActor.IsValid()) OtherActor->OnActorEndOverlap.Broadcast(OtherActor, SelfActor);
		}
	}
}

UCollisionScene::FScopedOverlapUpdateDeferral::FScopedOverlapUpdateDeferral(const UWorld* World)
{
	UCollisionScene* Target = UCollisionScene::Get(World);
	if (!Target) return;
	Scene = Target;
	Target->BeginDeferOverlapUpdates();
}

// Out of line and cold: growing is rare, and kept beside the slot written it would make every request
// save and restore the registers it needs.
[[gnu::cold, gnu::noinline]] void UCollisionScene::GrowPendingOverlapUpdates()
{
	PendingOverlapUpdates.resize(std::max<size_t>(16, PendingOverlapUpdates.size() * 2));
}

bool UCollisionScene::bOverlapsFromClearMove = true;

inline bool UCollisionScene::IsLeftApartByClearMove(const FBody& Body) const
{
	// Every other body meeting the shown box kept its axis, seen from above, further than the move's
	// radius and the round bodies' clearance beyond its own radius from the path, and so from its end:
	// an upright round body no wider than the move's, standing at that end inside the box, meets none.
	const FClearMove& Move = ClearMove;
	const FBox& Bounds = Body.Bounds;
	return Body.Owner && Body.OwnerId == Move.OwnerId && IsUprightRound(Body.Convex) && Body.Convex.Radius <= Move.Radius &&
		Body.Convex.P0.X == Move.End.X && Body.Convex.P0.Y == Move.End.Y && Bounds.bIsValid && IsBoxWithin(Bounds, Move.Shown);
}

inline void UCollisionScene::RunRequestedOverlapUpdate(UPrimitiveComponent* Primitive)
{
	int32 Index = INDEX_NONE;
	if (!Primitive->bOverlapFullUpdateWanted)
	{
		// A body with no overlaps whose actor's last move was clear, seeing nothing but round bodies
		// off its path, finds none where that move left it: told before the update of its own bodies
		// that the proof allows, and checked against where the body stands after it.
		const AActor* Owner = Primitive->GetOwner();
		const bool bAfterApartMove = bOverlapsFromClearMove && Owner && Primitive->OverlappingComponents.empty() && ClearMove.bValid &&
			ClearMove.bShownApart && IsClearMoveCurrentFor(Owner->GetUniqueID());
		// The other side of every pair updates both lists when it moves or changes, so a body that is
		// where and as it was has the same overlaps.
		FlushDirtyBodies();
		Index = FindBodyOf(Primitive->GetUniqueID());
		if (Index != INDEX_NONE)
		{
			FBody& Body = Bodies[Index];
			if (Body.bOverlapConvexValid && SameConvex(Body.Convex, Body.OverlapConvex)) return;
			if (bAfterApartMove && IsLeftApartByClearMove(Body) && TakesPartInOverlaps(Primitive))
			{
				// Where the body stands is forgotten rather than copied: a body that stays put until its
				// next update is rare, and is then worked out in full.
				Body.bOverlapConvexValid = false;
				++NumApartMoveAnswers;
				return;
			}
			// After a blocked move (or any whose last sweep was a full one), from what that sweep saw.
			if (bOverlapsFromClearMove && Primitive->OverlappingComponents.empty() && TakesPartInOverlaps(Primitive) && IsLeftApartBySweep(Primitive, Index))
			{
				Body.bOverlapConvexValid = false;
				++NumSweptApartAnswers;
				return;
			}
		}
	}
	// Flushed and found already (or found missing): the update starts from there.
	UpdateOverlaps(Primitive, Index);
}

void UCollisionScene::RunRequestedOverlapUpdateNow(UPrimitiveComponent* Primitive)
{
	RunRequestedOverlapUpdate(Primitive);
}

void UCollisionScene::RunPendingOverlapUpdates()
{
	// Handlers run at depth 0 and update at once; one that defers and ends again walks this same list
	// (some primitives are then updated twice, none is missed).
	for (int32 I = 0; I < NumPendingOverlapUpdates; ++I)
	{
		UPrimitiveComponent* Primitive = PendingOverlapUpdates[I].Get();
		if (!Primitive) continue;
		Primitive->bOverlapUpdatePending = false;
		RunRequestedOverlapUpdate(Primitive);
	}
	NumPendingOverlapUpdates = 0;
}

inline void UCollisionScene::AskForOverlapUpdate(UPrimitiveComponent* Primitive, bool bMoveOnly)
{
	if (!Primitive || (!Primitive->GetGenerateOverlapEvents() && Primitive->OverlappingComponents.empty())) return;
	if (!bMoveOnly) Primitive->bOverlapFullUpdateWanted = true;
	if (OverlapDeferDepth > 0)
	{
		if (Primitive->bOverlapUpdatePending) return;
		Primitive->bOverlapUpdatePending = true;
		if (NumPendingOverlapUpdates == static_cast<int32>(PendingOverlapUpdates.size())) GrowPendingOverlapUpdates();
		PendingOverlapUpdates[NumPendingOverlapUpdates++] = Primitive;
		return;
	}
	RunRequestedOverlapUpdateNow(Primitive);
}

void UCollisionScene::RequestOverlapUpdate(UPrimitiveComponent* Primitive, bool bMoveOnly)
{
	AskForOverlapUpdate(Primitive, bMoveOnly);
}

// Beside the request it makes: a shape's move marks its body and asks for its update in one call.
void UCollisionScene::MarkPrimitiveMoved(UPrimitiveComponent* Primitive)
{
	if (!Primitive) return;
	const int32 Index = FindBodyOf(Primitive->GetUniqueID());
	// A body already dirty in full stays so.
	if (Index != INDEX_NONE && !Bodies[Index].bDirty)
	{
		FBody& Body = Bodies[Index];
		Body.bDirty = true;
		Body.bMovedOnly = true;
		DirtyBodies.push_back(Index);
	}
	AskForOverlapUpdate(Primitive, true);
}

inline bool UCollisionScene::OverlapsBody(const UPrimitiveComponent* Primitive, const AActor* Owner, const FBody& Self, int32 SelfIndex, bool bSelfRound,
	double Reach, int32 Index, UPrimitiveComponent*& OutOther) const
{
	if (Index == SelfIndex) return false;
	// A neighbour clear of the axis is told from the copy beside its bounds, as every walk over the bodies
	// tells it, before its large record is read.
	if (bSelfRound && BodyCulls[Index].IsRoundOffAxis(Self.Convex.P0, Reach)) return false;
	const FBody& Body = Bodies[Index];
	if (Body.Source != FBody::ESource::Primitive) return false;
	UPrimitiveComponent* Other = Body.Primitive.Get();
	// The parts of one actor do not overlap each other.
	if (!Other || Other == Primitive || (Owner && Other->GetOwner() == Owner)) return false;
	if (!TakesPartInOverlaps(Other) || !ResponsesMeet(*Primitive, *Other)) return false;
	OutOther = Other;
	return FCollisionGeometry::Overlap(Self.Convex, Body.Convex);
}

// Out of line: kept apart from the sweep's own loop, which every walking unit's blocked move runs.
[[gnu::noinline]] void UCollisionScene::KeepSweptNear(const FBox& Shown, const FVector& Start, const FVector& End, double Radius, uint32 OwnerId, int32 NumNear)
{
	FSweptNear& Kept = SweptNear;
	if (!Shown.bIsValid || NumNear > FSweptNear::MaxNear) return;
	Kept.Shown = Shown;
	Kept.Start = Start;
	Kept.End = End;
	Kept.Radius = Radius;
	Kept.OwnerId = OwnerId;
	Kept.Revision = NextRevision;
	Kept.NumNear = NumNear;
	Kept.bValid = true;
}

bool UCollisionScene::IsLeftApartBySweep(const UPrimitiveComponent* Primitive, int32 SelfIndex)
{
	const FSweptNear& Near = SweptNear;
	const FBody& Self = Bodies[SelfIndex];
	const AActor* Owner = Primitive->GetOwner();
	if (!Near.bValid || !Owner || Owner->GetUniqueID() != Near.OwnerId || !Self.Owner || Self.OwnerId != Near.OwnerId) return false;
	// Every revision since the sweep is this body's own (its moves, one after another): no other body
	// came, went, moved or changed its shape.
	if (NextRevision != Near.Revision && (RevisionRunBody != SelfIndex || RevisionRunEnd != NextRevision || RevisionRunStart > Near.Revision))
		return false;
	// An upright round body no wider than the sweep's shape, inside the box the sweep saw, whose axis
	// stands on the sweep's path seen from above (to well within the sweep's give beyond the clearance
	// of an overlap): every body listed off that path is off this axis by more than the two radii and
	// the clearance, as the full check measures it.
	if (!IsUprightRound(Self.Convex) || Self.Convex.Radius > Near.Radius || !Self.Bounds.bIsValid || !IsBoxWithin(Self.Bounds, Near.Shown)) return false;
	constexpr double PathTolerance = 0.02;
	static_assert(PathTolerance < BeyondUprightSweepGive - RoundBodyClearance, "an axis on the path must keep the sweep's give beyond the clearance");
	// (Off the path by more than the tolerance less its own radius beyond that radius.)
	if (IsRoundBodyOffPath(Self.Convex, Near.Start, Near.End, PathTolerance - Self.Convex.Radius)) return false;
	// The bodies near the path are measured as the full check measures them (whether their bounds meet
	// or not); one that overlaps leaves the answer to it (the order of what begins is its gather's).
	const double Reach = Self.Convex.Radius + RoundBodyClearance;
	for (int32 I = 0; I < Near.NumNear; ++I)
	{
		UPrimitiveComponent* Other = nullptr;
		if (OverlapsBody(Primitive, Owner, Self, SelfIndex, true, Reach, Near.Near[I], Other)) return false;
	}
	return true;
}

// In line at its one caller, the update that follows nearly every step of a walking unit.
[[gnu::always_inline]] inline bool UCollisionScene::ComputeOverlaps(const UPrimitiveComponent* Primitive, TArray<UPrimitiveComponent*>& OutOverlaps, int32 FlushedBodyIndex)
{
	OutOverlaps.clear();
	int32 SelfIndex = FlushedBodyIndex;
	if (SelfIndex == INDEX_NONE)
	{
		// Bodies placed as of now: the primitive's own and those of everything that moved since.
		FlushDirtyBodies();
		SelfIndex = FindBodyOf(Primitive->GetUniqueID());
		if (SelfIndex == INDEX_NONE) return false;
	}
	FBody& Self = Bodies[SelfIndex];
	Self.OverlapConvex = Self.Convex;
	Self.bOverlapConvexValid = true;
	if (!Self.Bounds.bIsValid) return true;
	const AActor* Owner = Primitive->GetOwner();
	// Neighbours in a crowd whose boxes meet but whose upright axes stand well apart are passed over
	// before anything of theirs is read.
	const bool bSelfRound = IsUprightRound(Self.Convex);
	const double Reach = Self.Convex.Radius + RoundBodyClearance;
	VisitBodiesNear(Self.Bounds, ScratchOverlapBodies, [&](int32 Index) __attribute__((always_inline)) {
		UPrimitiveComponent* Other = nullptr;
		if (OverlapsBody(Primitive, Owner, Self, SelfIndex, bSelfRound, Reach, Index, Other)) OutOverlaps.push_back(Other);
		return false;
	});
	return true;
}

void UCollisionScene::UpdateOverlaps(UPrimitiveComponent* Primitive)
{
	UpdateOverlaps(Primitive, INDEX_NONE);
}

void UCollisionScene::UpdateOverlaps(UPrimitiveComponent* Primitive, int32 FlushedBodyIndex)
{
	if (!Primitive) return;
	Primitive->bOverlapFullUpdateWanted = false;
	TArray<UPrimitiveComponent*> NewOverlaps;
	if (TakesPartInOverlaps(Primitive)) ComputeOverlaps(Primitive, NewOverlaps, FlushedBodyIndex);
	if (NewOverlaps.empty() && Primitive->OverlappingComponents.empty()) return;
	ApplyOverlaps(Primitive, NewOverlaps);
}

void UCollisionScene::ApplyOverlaps(UPrimitiveComponent* Primitive, const TArray<UPrimitiveComponent*>& NewOverlaps)
{
	// Both lists of every pair change first, then the events go out, so handlers see the new state.
	TArray<FOverlapEvent> Events;
	AActor* Owner = Primitive->GetOwner();
	TArray<TWeakObjectPtr<UPrimitiveComponent>>& Current = Primitive->OverlappingComponents;
	for (size_t I = 0; I < Current.size();)
	{
		UPrimitiveComponent* Other = Current[I].Get();
		if (Other && Holds(NewOverlaps, static_cast<const UPrimitiveComponent*>(Other)))
		{
			++I;
			continue;
		}
		Current.erase(Current.begin() + static_cast<std::ptrdiff_t>(I));
		if (!Other) continue;
		Forget(Other->OverlappingComponents, Primitive);
		AActor* OtherOwner = Other->GetOwner();
		Events.push_back({Primitive, Other, Owner, OtherOwner, false, Owner && OtherOwner && !ActorsOverlap(Owner, OtherOwner)});
	}
	for (UPrimitiveComponent* Other : NewOverlaps)
	{
		if (Primitive->IsOverlappingComponent(Other)) continue;
		AActor* OtherOwner = Other->GetOwner();
		const bool bFirstOfActors = Owner && OtherOwner && !ActorsOverlap(Owner, OtherOwner);
		Current.push_back(Other);
		Forget(Other->OverlappingComponents, Primitive);
		Other->OverlappingComponents.push_back(Primitive);
		Events.push_back({Primitive, Other, Owner, OtherOwner, true, bFirstOfActors});
	}
	// A world going away takes its overlaps with it quietly.
	const UWorld* World = GetWorld();
	if (Events.empty() || !World || World->IsTearingDown()) return;
	for (const FOverlapEvent& Event : Events) Broadcast(Event);
}
