#include "Engine/Framework/PawnMovementComponent.h"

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
}

bool UPawnMovementComponent::AnswerFromKeptContact(const FVector& Delta, const FQuat& NewRotation, FHitResult& OutHit)
{
	FKeptContacts& Kept = *KeptContacts;
	const UPrimitiveComponent* Primitive = GetUpdatedPrimitive();
	if (!Primitive) return false;
	const FVector Start = GetWorldLocationOf(*Primitive);
	if (!SameBits(Start, Kept.From) || !Primitive->GetComponentQuat().Equals(NewRotation, 0.0)) return false;
	if (Kept.Answers >= MaxKeptContactAnswers)
	{
		Kept.Num = 0;
		return false;
	}
	for (int32 Index = 0; Index < Kept.Num; ++Index)
	{
		const FKeptContacts::FContact& Contact = Kept.Contacts[Index];
		// Heading into the body, not along it (a slide along what it was blocked by walks on).
		const double Into = -(Delta | Contact.Hit.Normal);
		if (Into <= 0.0 || Into * Into < MinHeadingInto * MinHeadingInto * Delta.SizeSquared()) continue;
		const UPrimitiveComponent* Body = Contact.Hit.GetComponent();
		if (!Body || !SameBits(GetWorldLocationOf(*Body), Contact.BodyLocation) || !Body->GetComponentQuat().Equals(Contact.BodyRotation, 0.0) ||
			!StillBlocks(*Primitive, *Body))
			continue;
		OutHit = Contact.Hit;
		OutHit.TraceStart = Start;
		OutHit.TraceEnd = Start + Delta;
		++Kept.Answers;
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
	if (Kept.Num == 0 || !SameBits(Hit.TraceStart, Kept.From))
	{
		Kept.Num = 0;
		Kept.Next = 0;
		Kept.Answers = 0;
		Kept.From = Hit.TraceStart;
	}
	FKeptContacts::FContact& Contact = Kept.Contacts[Kept.Next];
	Kept.Next = (Kept.Next + 1) % FKeptContacts::MaxContacts;
	Kept.Num = std::min(Kept.Num + 1, FKeptContacts::MaxContacts);
	Contact.Hit = Hit;
	Contact.BodyLocation = GetWorldLocationOf(*Body);
	Contact.BodyRotation = Body->GetComponentQuat();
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
