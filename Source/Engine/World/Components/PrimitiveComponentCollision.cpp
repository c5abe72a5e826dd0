// UPrimitiveComponent: collision settings, moves that sweep, and queries against one primitive.
#include "Engine/Collision/CollisionGeometry.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

namespace
{
	bool IsFiniteQuat(const FQuat& Q)
	{
		return std::isfinite(Q.X) && std::isfinite(Q.Y) && std::isfinite(Q.Z) && std::isfinite(Q.W) &&
			Q.X * Q.X + Q.Y * Q.Y + Q.Z * Q.Z + Q.W * Q.W > 0.25;
	}

	// Whether a move asks for the very rotation the component has (Current, to the bit), of unit length
	// within a ten-billionth: normalised, such a rotation moves by less than a billionth in every part,
	// so the move is no turn and its rotation is finite, told without the norm's root. Nearly every move
	// of a walk is asked so.
	bool IsSameUnitRotation(const FQuat& NewRotation, const FQuat& Current)
	{
		if (std::memcmp(&NewRotation, &Current, sizeof(FQuat)) != 0) return false;
		const double SquareSum = Current.X * Current.X + Current.Y * Current.Y + Current.Z * Current.Z + Current.W * Current.W;
		return std::fabs(SquareSum - 1.0) <= 1.e-10;
	}

	template <class T> void SetIgnored(TArray<TWeakObjectPtr<T>>& List, T* Object, bool bIgnore)
	{
		List.erase(std::remove_if(List.begin(), List.end(), [Object](const TWeakObjectPtr<T>& Entry) { return !Entry.IsValid() || Entry.Get() == Object; }),
			List.end());
		if (bIgnore && Object) List.push_back(Object);
	}

	bool SweepAgainst(const UPrimitiveComponent& Target, FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation,
		const FCollisionShape& Shape)
	{
		OutHit.Init(Start, End);
		const FCollisionShape TargetShape = Target.GetCollisionShape();
		if (TargetShape.IsLine() || Start.ContainsNaN() || End.ContainsNaN() || !IsFiniteQuat(Rotation) || !Shape.IsFinite()) return false;
		if (!Shape.IsLine() && Shape.IsNearlyZero()) return false;
		const FTransform Placement = Target.GetComponentTransform();
		const FConvexPrimitive Moving = FConvexPrimitive::FromShape(Shape, Start, Rotation.GetNormalized());
		const FConvexPrimitive Still = FConvexPrimitive::FromShape(TargetShape, Placement.GetLocation(), Placement.GetRotation());
		FSweepContact Contact;
		const FVector Delta = End - Start;
		if (!FCollisionGeometry::Sweep(Moving, Delta, Still, Contact)) return false;
		OutHit.bBlockingHit = true;
		OutHit.bStartPenetrating = Contact.bStartPenetrating;
		OutHit.Time = static_cast<float>(Contact.Time);
		OutHit.Distance = static_cast<float>(Contact.Time * Delta.Size());
		OutHit.Location = Start + Delta * Contact.Time;
		OutHit.ImpactPoint = Shape.IsLine() ? OutHit.Location : Contact.ImpactPoint;
		OutHit.Normal = OutHit.ImpactNormal = Contact.Normal;
		if (Shape.IsLine() && Contact.bStartPenetrating && !Delta.IsNearlyZero()) OutHit.Normal = OutHit.ImpactNormal = -Delta.GetSafeNormal();
		OutHit.PenetrationDepth = static_cast<float>(Contact.PenetrationDepth);
		OutHit.Actor = Target.GetOwner();
		OutHit.Component = const_cast<UPrimitiveComponent*>(&Target);
		return true;
	}
}

bool UPrimitiveComponent::IsQueryCollisionEnabled() const
{
	if (CollisionEnabled != ECollisionEnabled::QueryOnly && CollisionEnabled != ECollisionEnabled::QueryAndPhysics) return false;
	const AActor* Actor = GetOwner();
	return !Actor || Actor->GetActorEnableCollision();
}

void UPrimitiveComponent::IgnoreActorWhenMoving(AActor* Actor, bool bShouldIgnore)
{
	SetIgnored(MoveIgnoreActors, Actor, bShouldIgnore);
}

void UPrimitiveComponent::IgnoreComponentWhenMoving(UPrimitiveComponent* Component, bool bShouldIgnore)
{
	SetIgnored(MoveIgnoreComponents, Component, bShouldIgnore);
}

FCollisionShape UPrimitiveComponent::GetCollisionShape(float) const
{
	return FCollisionShape::LineShape;
}

bool UPrimitiveComponent::MoveComponent(const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult* OutHit, ETeleportType)
{
	const FVector Start = GetComponentLocation();
	const FVector End = Start + Delta;
	// Every way out but a blocked sweep (which hands back its own hit) reports a move that met nothing.
	auto MetNothing = [OutHit, &Start, &End] {
		if (OutHit) OutHit->Init(Start, End);
	};
	const FQuat Current = GetComponentQuat();
	const bool bSameRotation = IsSameUnitRotation(NewRotation, Current);
	if (Delta.ContainsNaN() || (!bSameRotation && !IsFiniteQuat(NewRotation)))
	{
		MetNothing();
		return false;
	}
	// Only a real turn rewrites the rotation, so a plain move keeps the rotator as it was given.
	const FQuat Rotation = bSameRotation ? Current : NewRotation.GetNormalized();
	const bool bTurns = !bSameRotation && !Current.Equals(Rotation, 1.e-9);
	auto Place = [this, bTurns, &Rotation, &Start](const FVector& Location) {
		if (!bTurns)
		{
			// Stopped at once (a unit pressing against another): an unattached component already stands
			// there to the bit, so nothing that follows its transform has anything to hear.
			if (!GetAttachParent() && std::memcmp(&Location, &Start, sizeof(FVector)) == 0) return;
			SetWorldLocation(Location);
			return;
		}
		// A turn and a move are one change (for the overlaps too).
		SetWorldLocationAndRotation(Location, Rotation);
	};

	auto MoveUnblocked = [&MetNothing, &Place, &End] {
		MetNothing();
		Place(End);
		return true;
	};

	UCollisionScene* Scene = bSweep ? UCollisionScene::Get(GetWorld()) : nullptr;
	if (!Scene || Delta.IsNearlyZero(1.e-6) || !IsQueryCollisionEnabled()) return MoveUnblocked();
	// Only a move that sweeps asks for its shape.
	const FCollisionShape Shape = GetCollisionShape();
	if (Shape.IsLine() || Shape.IsNearlyZero()) return MoveUnblocked();

	// The shape sweeps on its own object type's channel with its own responses, passing through its
	// actor, the actors and components it was told to ignore, and what it is already leaving.
	// The parameters are kept between moves so that a move does not allocate for them; nothing reads
	// them once this move is placed, so a move started from inside it may reuse them.
	thread_local FCollisionQueryParams Params(FName("MoveComponent"));
	Params.IgnoreOnly(GetOwner(), MoveIgnoreActors, MoveIgnoreComponents);
	FCollisionQuery Query = FCollisionQuery::ByChannel(ObjectType, Shape, NewRotation, Params, FCollisionResponseParams(CollisionResponses));
	Query.bIgnoreInitialOverlapsMovingOut = true;
	// Through open ground (most steps of a walk) nothing can stop the move and the full sweep is skipped;
	// right after a blocked move the sweep is asked at once, as the way is seldom clear then. What the
	// check showed is kept for the floor check straight down from the move's end.
	constexpr bool bKeepProof = true;
	if (!bLastSweptMoveBlocked && Scene->IsSweepClear(Start, End, Query, bKeepProof)) return MoveUnblocked();
	// The sweep fills the caller's hit itself, rather than one of its own handed over by a copy (every
	// blocked move of a unit in a crowd). The move is read from a copy, as it may lie in that very hit.
	const FVector Move = Delta;
	std::optional<FHitResult> OwnHit;
	FHitResult& Hit = OutHit ? *OutHit : OwnHit.emplace();
	bLastSweptMoveBlocked = Scene->TraceSingle(Hit, Start, End, Query);
	if (!bLastSweptMoveBlocked) return MoveUnblocked();
	if (Hit.bStartPenetrating)
	{
		if (bTurns) SetWorldRotation(Rotation);
		return false;
	}
	const double Length = Move.Size();
	const double Time = TimeShortOfHit(Hit.Time, Length);
	Hit.Time = static_cast<float>(Time);
	Hit.Distance = static_cast<float>(Time * Length);
	Hit.Location = Start + Move * Time;
	Place(Hit.Location);
	return Time > 0.0;
}

bool UPrimitiveComponent::IsMoveStoppedAtOnceBy(const UPrimitiveComponent& Body, const FVector& Delta, const FQuat& NewRotation, FHitResult& OutHit) const
{
	// The tests MoveComponent makes before it sweeps, and its pull-back from the contact met.
	if (Delta.ContainsNaN() || !IsFiniteQuat(NewRotation) || Delta.IsNearlyZero(1.e-6)) return false;
	const FCollisionShape Shape = GetCollisionShape();
	if (Shape.IsLine() || Shape.IsNearlyZero()) return false;
	const FVector Start = GetComponentLocation();
	if (!SweepAgainst(Body, OutHit, Start, Start + Delta, NewRotation, Shape) || OutHit.bStartPenetrating) return false;
	if (TimeShortOfHit(OutHit.Time, Delta.Size()) > 0.0) return false;
	OutHit.Time = 0.f;
	OutHit.Distance = 0.f;
	OutHit.Location = Start;
	return true;
}

bool UPrimitiveComponent::LineTraceComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionQueryParams&) const
{
	return SweepAgainst(*this, OutHit, Start, End, FQuat::Identity, FCollisionShape::LineShape);
}

bool UPrimitiveComponent::SweepComponent(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& ShapeWorldRotation,
	const FCollisionShape& CollisionShape) const
{
	return SweepAgainst(*this, OutHit, Start, End, ShapeWorldRotation, CollisionShape);
}

bool UPrimitiveComponent::OverlapComponent(const FVector& Position, const FQuat& Rotation, const FCollisionShape& CollisionShape) const
{
	const FCollisionShape TargetShape = GetCollisionShape();
	if (TargetShape.IsLine() || CollisionShape.IsLine() || CollisionShape.IsNearlyZero() || Position.ContainsNaN() || !IsFiniteQuat(Rotation))
		return false;
	const FTransform Placement = GetComponentTransform();
	return FCollisionGeometry::Overlap(FConvexPrimitive::FromShape(CollisionShape, Position, Rotation.GetNormalized()),
		FConvexPrimitive::FromShape(TargetShape, Placement.GetLocation(), Placement.GetRotation()));
}
