#include "Engine/Framework/PawnMovementComponent.h"

#include "Engine/Collision/CollisionScene.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

#include <cmath>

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
