#include "Engine/Framework/PawnMovementComponent.h"

#include "Engine/Collision/CollisionGeometry.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

VORN_IMPLEMENT_CLASS(UPawnMovementComponent)

bool UPawnMovementComponent::bAnswerRoundContactsAcrossTheGround = true;

namespace
{
	// Extra distance a push out of penetration goes beyond the contact.
	constexpr float PenetrationPullback = 0.125f;
}

UPawnMovementComponent::UPawnMovementComponent() = default;

APawn* UPawnMovementComponent::CastPawnOwner(AActor* Owner) const
{
	PawnOwnerOf = Owner;
	PawnOwner = Cast<APawn>(Owner);
	return PawnOwner;
}

void UPawnMovementComponent::SetUpdatedComponent(USceneComponent* NewUpdatedComponent)
{
	UpdatedComponent = NewUpdatedComponent;
	UpdatedPrimitive = Cast<UPrimitiveComponent>(NewUpdatedComponent);
}

void UPawnMovementComponent::OnRegister()
{
	Super::OnRegister();
	if (!UpdatedComponent.IsValid() && GetOwner()) SetUpdatedComponent(GetOwner()->GetRootComponent());
}

bool UPawnMovementComponent::CanMoveOnThisMachine() const
{
	const AActor* Owner = GetOwner();
	const UWorld* World = GetWorld();
	return Owner && World && !World->IsNetMode(NM_Client) && Owner->HasAuthority() && UpdatedComponent.IsValid();
}

// Requests ----------------------------------------------------------------------------------------------

void UPawnMovementComponent::RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed)
{
	if (MoveVelocity.ContainsNaN()) return;
	TakeRequestedMove(MoveVelocity, bForceMaxSpeed);
}

void UPawnMovementComponent::TakeRequestedMove(const FVector& MoveVelocity, bool bForceMaxSpeed)
{
	RequestedVelocity = MoveVelocity;
	bHasRequestedVelocity = true;
	bRequestedMoveWithMaxSpeed = bForceMaxSpeed;
}

void UPawnMovementComponent::RequestPathMove(const FVector& MoveInput)
{
	AddInputVector(MoveInput);
}

void UPawnMovementComponent::StopActiveMovement()
{
	ClearRequestedMove();
}

void UPawnMovementComponent::ClearRequestedMove()
{
	RequestedVelocity = FVector::ZeroVector;
	bHasRequestedVelocity = false;
	bRequestedMoveWithMaxSpeed = false;
}

void UPawnMovementComponent::AddInputVector(const FVector& WorldVector, bool)
{
	if (!WorldVector.ContainsNaN()) PendingInput += WorldVector;
}

FVector UPawnMovementComponent::ConsumeInputVector()
{
	const FVector Input = PendingInput;
	PendingInput = FVector::ZeroVector;
	return Input;
}

// Moves -------------------------------------------------------------------------------------------------

bool UPawnMovementComponent::MoveUpdatedNonPrimitive(const FVector& Delta, const FQuat& NewRotation, FHitResult* OutHit)
{
	USceneComponent* Updated = UpdatedComponent.Get();
	if (OutHit) *OutHit = FHitResult(1.f);
	if (!Updated) return false;
	Updated->SetWorldLocationAndRotation(Updated->GetComponentLocation() + Delta, NewRotation.Rotator());
	return true;
}

bool UPawnMovementComponent::MoveOutOfPenetrationAndAgain(bool bMoved, const FVector& Delta, const FQuat& NewRotation, bool bSweep, FHitResult& OutHit,
	ETeleportType Teleport)
{
	if (ResolvePenetration(GetPenetrationAdjustment(OutHit), OutHit, NewRotation)) bMoved = MoveUpdatedComponent(Delta, NewRotation, bSweep, &OutHit, Teleport);
	return bMoved;
}

namespace
{
	// How much a move's direction must head into a kept contact (the cosine to its normal) to be answered
	// by it: a move along the body, rounding aside, is swept.
	constexpr double MinHeadingInto = 0.01;

	// Whether a move of Moving would still be blocked by Body, as far as the settings of both tell. A move
	// told to pass through some actors or components sweeps, whatever it is told to pass through.
	bool StillBlocks(const UPrimitiveComponent& Moving, const UPrimitiveComponent& Body)
	{
		return Moving.GetMoveIgnoreActors().empty() && Moving.GetMoveIgnoreComponents().empty() && Body.IsQueryCollisionEnabled() &&
			Moving.IsQueryCollisionEnabled() &&
			Moving.GetCollisionResponseToChannel(Body.GetCollisionObjectType()) == ECR_Block &&
			Body.GetCollisionResponseToChannel(Moving.GetCollisionObjectType()) == ECR_Block;
	}

	bool SameBits(const FVector& A, const FVector& B)
	{
		return std::memcmp(&A, &B, sizeof(FVector)) == 0;
	}

	// How far short of its contact a blocked move stops, and a hair for roundings.
	constexpr double StopReach = UPrimitiveComponent::MovePullBack + 1.e-4;
	// How far from touching a round body stays kept: one pushed back a little is often pressed into again.
	constexpr double KeptReach = 1.0;

	// An upright round shape (a sphere, or a capsule standing on its axis): its radius (zero for any other
	// shape) and the half length of its core about its centre (zero for a sphere).
	struct FUprightRound
	{
		double Radius = 0.0, CoreHalf = 0.0;

		explicit FUprightRound(const UPrimitiveComponent& Primitive)
		{
			const FCollisionShape Shape = Primitive.GetCollisionShape();
			const FQuat Rotation = Primitive.GetComponentQuat();
			if (Shape.IsSphere())
				Radius = Shape.GetSphereRadius();
			else if (Shape.IsCapsule() && Rotation.X == 0.0 && Rotation.Y == 0.0)
			{
				Radius = Shape.GetCapsuleRadius();
				CoreHalf = Shape.GetCapsuleAxisHalfLength();
			}
		}
	};

	double UprightRoundRadius(const UPrimitiveComponent& Primitive)
	{
		return FUprightRound(Primitive).Radius;
	}

	// The radii of two upright round shapes together; zero unless both are such shapes.
	double RoundRadii(const UPrimitiveComponent& Moving, const UPrimitiveComponent& Body)
	{
		const double MovingRadius = UprightRoundRadius(Moving), BodyRadius = UprightRoundRadius(Body);
		return MovingRadius > 0.0 && BodyRadius > 0.0 ? MovingRadius + BodyRadius : 0.0;
	}

	// Whether two upright round shapes, Radii together, whose axes stand Apart across the ground (from
	// the moving one to the other), can meet within StopReach of a move by Delta: their circles across
	// the ground must, and meet no later than the shapes themselves. Only a filter, for the answer across
	// the ground or the sweep of the two: shapes turned or grown since Radii was taken are at worst swept
	// with the rest.
	// OutMeetTime: the share of the move at which the circles meet (zero for circles overlapping already).
	bool MayStopAtOnce(double ApartX, double ApartY, const FVector& Delta, double Radii, double& OutMeetTime)
	{
		OutMeetTime = 0.0;
		const double Clear = ApartX * ApartX + ApartY * ApartY - Radii * Radii;
		// Already overlapping across the ground: the shapes themselves tell.
		if (Clear <= 0.0) return true;
		const double Toward = Delta.X * ApartX + Delta.Y * ApartY, Across = Delta.X * Delta.X + Delta.Y * Delta.Y;
		if (Toward <= 0.0) return false;
		const double Discriminant = Toward * Toward - Across * Clear;
		// The circles pass each other by.
		if (Discriminant < 0.0) return false;
		OutMeetTime = (Toward - std::sqrt(Discriminant)) / Across;
		return OutMeetTime * Delta.Size() <= StopReach;
	}
}

bool UPawnMovementComponent::AnswerRoundContactAcrossTheGround(const UPrimitiveComponent& Body, const FVector& Start, const FVector& BodyLocation,
	const FVector& Delta, double Radii, double MeetTime, FHitResult& OutHit) const
{
	// A kept round neighbour that MayStopAtOnce has found across the ground to meet the unit at MeetTime,
	// within StopReach along the move (or touching already). Where both shapes still stand as they were
	// kept (upright and round, the same radii) and their cores' heights overlap by a unit, the cores'
	// closest points lie level, so their distance is the axes' across the ground and the sweep of the two
	// meets where those circles do. A touch no further along the move than a blocked move pulls back from
	// its contact stops the move at once, with the normal across the ground from the body to the unit
	// where they meet, as the sweep's would: its advancement stops within a ten-thousandth of a unit
	// short of the touch, which turns that normal by about a millionth of a radian. Touches further on, and
	// shapes the sweep must settle (turned, grown, starting inside each other or at heights apart), are
	// left to it.
	const UPrimitiveComponent* Primitive = GetUpdatedPrimitive();
	if (!Primitive) return false;
	const FUprightRound Moving(*Primitive), Still(Body);
	if (!(Moving.Radius > 0.0) || !(Still.Radius > 0.0) || Moving.Radius + Still.Radius != Radii) return false;
	constexpr double HeightOverlap = 1.0;
	const double Low = std::max(Start.Z - Moving.CoreHalf, BodyLocation.Z - Still.CoreHalf);
	const double High = std::min(Start.Z + Moving.CoreHalf, BodyLocation.Z + Still.CoreHalf);
	if (High - Low < HeightOverlap) return false;
	const double ApartX = BodyLocation.X - Start.X, ApartY = BodyLocation.Y - Start.Y;
	const double Apart = std::sqrt(ApartX * ApartX + ApartY * ApartY);
	// Inside each other (beyond the sweep's tolerance of a start inside), or on one axis: the sweep's way out.
	if (Apart - Radii < -FCollisionGeometry::PenetrationTolerance || Apart < 1.0) return false;
	// Touching: stopped only when heading into the body, as the sweep's first step tells.
	constexpr double TouchingGap = 1.e-4;
	if (Apart - Radii <= TouchingGap && Delta.X * ApartX + Delta.Y * ApartY <= 1.e-9 * Apart) return false;
	if (MeetTime * Delta.Size() > UPrimitiveComponent::MovePullBack) return false;
	// Across the ground from where the unit meets the body.
	const double MeetX = ApartX - Delta.X * MeetTime, MeetY = ApartY - Delta.Y * MeetTime;
	const double Meet = std::sqrt(MeetX * MeetX + MeetY * MeetY);
	const FVector Towards(MeetX / Meet, MeetY / Meet, 0.0);
	OutHit.Init(Start, Start + Delta);
	OutHit.bBlockingHit = true;
	OutHit.Time = 0.f;
	OutHit.Distance = 0.f;
	OutHit.Location = Start;
	OutHit.Normal = OutHit.ImpactNormal = -Towards;
	OutHit.ImpactPoint = FVector(BodyLocation.X, BodyLocation.Y, std::clamp(Start.Z, BodyLocation.Z - Still.CoreHalf, BodyLocation.Z + Still.CoreHalf)) -
		Towards * Still.Radius;
	OutHit.Actor = Body.GetOwner();
	OutHit.Component = const_cast<UPrimitiveComponent*>(&Body);
	return true;
}

bool UPawnMovementComponent::AnswerFromKeptContact(const FVector& Delta, const FQuat& NewRotation, FHitResult& OutHit)
{
	FKeptContacts& Kept = *KeptContacts;
	const UPrimitiveComponent* Primitive = GetUpdatedPrimitive();
	if (!Primitive) return false;
	// Its turn and place with one look at its attachment (GetComponentQuat's and GetWorldLocationOf's).
	const bool bAttached = Primitive->GetAttachParent() != nullptr;
	if (!(bAttached ? Primitive->GetComponentQuat() : Primitive->GetRelativeQuat()).Equals(NewRotation, 0.0)) return false;
	const FVector Start = bAttached ? Primitive->GetComponentLocation() : Primitive->GetRelativeLocation();
	const double MinIntoSquared = MinHeadingInto * MinHeadingInto * Delta.SizeSquared();
	for (int32 Index = 0; Index < Kept.Num; ++Index)
	{
		FKeptContacts::FContact& Contact = Kept.Contacts[Index];
		// The hit's handle read in place (the hit's own accessor is out of line, where the component's
		// class is known): a held unit asks for each kept body at every move.
		const UPrimitiveComponent* Body = Contact.Hit.Component.Get();
		if (!Body)
		{
			Kept.Forget(Index--);
			continue;
		}
		if (Contact.Answers >= MaxKeptContactAnswers) continue;
		const bool bBodyAttached = Body->GetAttachParent() != nullptr;
		const FVector BodyLocation = bBodyAttached ? Body->GetComponentLocation() : Body->GetRelativeLocation();
		const bool bFromItsSpot = SameBits(Start, Contact.Hit.TraceStart);
		// The body's turn only where it tells: most kept bodies have moved, and are told by their place.
		if (bFromItsSpot && SameBits(BodyLocation, Contact.BodyLocation) &&
			(bBodyAttached ? Body->GetComponentQuat() : Body->GetRelativeQuat()).Equals(Contact.BodyRotation, 0.0))
		{
			// Heading into the body, not along it (a slide along what it was blocked by walks on).
			const double Into = -(Delta | Contact.Hit.Normal);
			if (Into <= 0.0 || Into * Into < MinIntoSquared || !StillBlocks(*Primitive, *Body)) continue;
			OutHit = Contact.Hit;
			OutHit.TraceEnd = Start + Delta;
		}
		else
		{
			// A body that is not round answers from its spot alone; a round one is kept while it stands
			// within a unit of touching. Either is forgotten until it blocks again.
			const double ApartX = BodyLocation.X - Start.X, ApartY = BodyLocation.Y - Start.Y;
			const double Reach = Contact.Radii + KeptReach;
			if (Contact.Radii <= 0.0 ? !bFromItsSpot : ApartX * ApartX + ApartY * ApartY > Reach * Reach)
			{
				Kept.Forget(Index--);
				continue;
			}
			double MeetTime = 0.0;
			if (Contact.Radii <= 0.0 || !MayStopAtOnce(ApartX, ApartY, Delta, Contact.Radii, MeetTime) || !StillBlocks(*Primitive, *Body)) continue;
			if (!(bAnswerRoundContactsAcrossTheGround && AnswerRoundContactAcrossTheGround(*Body, Start, BodyLocation, Delta, Contact.Radii, MeetTime, OutHit)) &&
				!Primitive->IsMoveStoppedAtOnceBy(*Body, Delta, NewRotation, OutHit))
				continue;
			// The contact as it now is: from this spot the next move into it is answered as above.
			Contact.Hit = OutHit;
			Contact.BodyLocation = BodyLocation;
			Contact.BodyRotation = Body->GetComponentQuat();
		}
		++Contact.Answers;
		++NumKeptContactAnswers;
		return true;
	}
	return false;
}

void UPawnMovementComponent::KeepContact(const FHitResult& Hit)
{
	const UPrimitiveComponent* Primitive = GetUpdatedPrimitive();
	const UPrimitiveComponent* Body = Hit.GetComponent();
	// Only a body's block at once is kept.
	if (!Primitive || !Body || !Hit.IsValidBlockingHit() || Hit.Time != 0.f || !StillBlocks(*Primitive, *Body)) return;
	if (!KeptContacts) KeptContacts = std::make_unique<FKeptContacts>();
	FKeptContacts& Kept = *KeptContacts;
	// A body already kept takes its new hit in its place.
	int32 Index = 0;
	while (Index < Kept.Num && Kept.Contacts[Index].Hit.GetComponent() != Body) ++Index;
	if (Index == FKeptContacts::MaxContacts)
	{
		Index = Kept.Next;
		Kept.Next = (Kept.Next + 1) % FKeptContacts::MaxContacts;
	}
	else if (Index == Kept.Num)
		++Kept.Num;
	FKeptContacts::FContact& Contact = Kept.Contacts[Index];
	Contact.Hit = Hit;
	Contact.BodyLocation = GetWorldLocationOf(*Body);
	Contact.BodyRotation = Body->GetComponentQuat();
	Contact.Radii = RoundRadii(*Primitive, *Body);
	Contact.Answers = 0;
}

FVector UPawnMovementComponent::GetPenetrationAdjustment(const FHitResult& Hit) const
{
	if (!Hit.bStartPenetrating) return FVector::ZeroVector;
	const float Depth = Hit.PenetrationDepth > 0.f ? Hit.PenetrationDepth : PenetrationPullback;
	return Hit.Normal * (Depth + PenetrationPullback);
}

bool UPawnMovementComponent::IsEncroachedAt(const FVector& Location, const FQuat& Rotation) const
{
	const UPrimitiveComponent* Primitive = GetUpdatedPrimitive();
	UCollisionScene* Scene = UCollisionScene::Get(GetWorld());
	if (!Primitive || !Scene) return false;
	static const FName TraceTag("MoveEncroachment");
	FCollisionQueryParams Params(TraceTag, false, GetOwner());
	Params.AddIgnoredActors(Primitive->GetMoveIgnoreActors());
	Params.AddIgnoredComponents(Primitive->GetMoveIgnoreComponents());
	const FCollisionQuery Query = FCollisionQuery::ByChannel(Primitive->GetCollisionObjectType(), Primitive->GetCollisionShape(), Rotation, Params,
		FCollisionResponseParams(Primitive->GetCollisionResponseToChannels()));
	return Scene->Overlap(UCollisionScene::EOverlapMode::BlockingTest, nullptr, Location, Query);
}

bool UPawnMovementComponent::ResolvePenetration(const FVector& ProposedAdjustment, const FHitResult& Hit, const FQuat& NewRotation)
{
	if (ProposedAdjustment.IsZero() || !UpdatedComponent.IsValid()) return false;
	// A free spot is taken directly; otherwise sweep out as far as the way allows.
	if (!IsEncroachedAt(Hit.TraceStart + ProposedAdjustment, NewRotation))
	{
		MoveUpdatedComponent(ProposedAdjustment, NewRotation, false, nullptr, ETeleportType::TeleportPhysics);
		bJustTeleported = true;
		return true;
	}
	FHitResult SweepHit;
	bool bMoved = MoveUpdatedComponent(ProposedAdjustment, NewRotation, true, &SweepHit, ETeleportType::TeleportPhysics);
	if (!bMoved && SweepHit.bStartPenetrating)
	{
		// Out of two surfaces at once: both ways out together.
		const FVector Second = GetPenetrationAdjustment(SweepHit);
		const FVector Combined = ProposedAdjustment + Second;
		if (Second != ProposedAdjustment && !Combined.IsZero())
			bMoved = MoveUpdatedComponent(Combined, NewRotation, true, nullptr, ETeleportType::TeleportPhysics);
	}
	if (!bMoved)
	{
		const FVector Attempted = Hit.TraceEnd - Hit.TraceStart;
		if (!Attempted.IsZero()) bMoved = MoveUpdatedComponent(ProposedAdjustment + Attempted, NewRotation, true, nullptr, ETeleportType::TeleportPhysics);
	}
	bJustTeleported = bJustTeleported || bMoved;
	return bMoved;
}

FVector UPawnMovementComponent::ComputeSlideVector(const FVector& Delta, float Time, const FVector& Normal, const FHitResult&) const
{
	return (Delta - Normal * (Delta | Normal)) * Time;
}

void UPawnMovementComponent::TwoWallAdjust(FVector& Delta, const FHitResult& Hit, const FVector& OldHitNormal) const
{
	const FVector Desired = Delta;
	const FVector HitNormal = Hit.Normal;
	if ((OldHitNormal | HitNormal) <= 0.0)
	{
		// A corner of 90 degrees or less: along the crease of the two walls.
		const FVector Crease = FVector::CrossProduct(HitNormal, OldHitNormal).GetSafeNormal();
		Delta = Crease * ((Delta | Crease) * (1.0 - Hit.Time));
		if ((Desired | Delta) < 0.0) Delta = -Delta;
	}
	else
	{
		Delta = ComputeSlideVector(Delta, 1.f - Hit.Time, HitNormal, Hit);
		if ((Delta | Desired) <= 0.0)
			Delta = FVector::ZeroVector;
		else if (std::fabs((HitNormal | OldHitNormal) - 1.0) < FMath::KindaSmallNumber)
			Delta += HitNormal * 0.01; // the same wall again: step off it a little
	}
}

float UPawnMovementComponent::SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit, bool bHandleImpact)
{
	if (!Hit.bBlockingHit || !UpdatedComponent.IsValid()) return 0.f;
	const FVector OldHitNormal = Normal;
	FVector SlideDelta = ComputeSlideVector(Delta, Time, Normal, Hit);
	if ((SlideDelta | Delta) <= 0.0) return 0.f;
	const FQuat Rotation = UpdatedComponent->GetComponentQuat();
	SafeMoveUpdatedComponent(SlideDelta, Rotation, true, Hit);
	const float FirstHitPercent = Hit.Time;
	float PercentTimeApplied = FirstHitPercent;
	if (Hit.IsValidBlockingHit())
	{
		if (bHandleImpact) HandleImpact(Hit, FirstHitPercent * Time, SlideDelta);
		TwoWallAdjust(SlideDelta, Hit, OldHitNormal);
		if (!SlideDelta.IsNearlyZero(1.e-3) && (SlideDelta | Delta) > 0.0)
		{
			SafeMoveUpdatedComponent(SlideDelta, Rotation, true, Hit);
			const float SecondHitPercent = Hit.Time * (1.f - FirstHitPercent);
			PercentTimeApplied += SecondHitPercent;
			if (bHandleImpact && Hit.bBlockingHit) HandleImpact(Hit, SecondHitPercent * Time, SlideDelta);
		}
	}
	return FMath::Clamp(PercentTimeApplied, 0.f, 1.f);
}

void UPawnMovementComponent::HandleImpact(const FHitResult&, float, const FVector&) {}
