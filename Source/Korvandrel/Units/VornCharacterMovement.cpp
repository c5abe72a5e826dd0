#include "Korvandrel/Units/VornCharacterMovement.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Prefetch.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Navigation/PathFollowingComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseFacing.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UVornCharacterMovement)

namespace
{
	// One warning per run is enough to tell a tester that a client tried; the moves keep coming.
	bool bClientMoveReported = false;

	double YawOf(const FVector& Direction)
	{
		return std::atan2(Direction.Y, Direction.X) * 180.0 / 3.14159265358979323846;
	}

	UCapsuleComponent* CapsuleOf(APawn* Pawn)
	{
		const ACharacter* Character = Cast<ACharacter>(Pawn);
		return Character ? Character->GetCapsuleComponent() : nullptr;
	}
}

UVornCharacterMovement::UVornCharacterMovement() = default;

float UVornCharacterMovement::GetWorldNow() const
{
	const UWorld* World = GetWorld();
	return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
}

AActor* UVornCharacterMovement::GetRecentImpactActor(float Seconds) const
{
	AActor* Actor = LastImpactActor.Get();
	if (!Actor || GetWorldNow() - LastImpactTime > Seconds) return nullptr;
	return Actor;
}

bool UVornCharacterMovement::HasReportedClientMove()
{
	return bClientMoveReported;
}

void UVornCharacterMovement::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	// Only a commander makes its allies yield: every other unit is told no here, without the yield's
	// own call.
	AVornUnitBase* Unit = GetOwner<AVornUnitBase>();
	if (Unit && Unit->GetUnitKind() == EVornUnitKind::Commander && GetUpdatedComponent()) UpdateAllyYield(Unit, DeltaTime);
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
}

void UVornCharacterMovement::PrefetchForTick() const
{
	Super::PrefetchForTick();
	// This class's own state after the engine component's, which the turn reads.
	const char* Own = reinterpret_cast<const char*>(this) + sizeof(UCharacterMovementComponent);
	FPrefetch::Span<sizeof(UVornCharacterMovement) - sizeof(UCharacterMovementComponent)>(Own);
}

void UVornCharacterMovement::UpdateAllyYield(AVornUnitBase* Commander, float DeltaTime)
{
	AllyYieldTimer -= DeltaTime;
	if (AllyYieldTimer > 0.f) return;
	AllyYieldTimer = AllyYieldInterval;

	UCapsuleComponent* OwnCapsule = Commander->GetCapsuleComponent();
	for (const TWeakObjectPtr<APawn>& Weak : YieldingAllies)
	{
		APawn* Ally = Weak.Get();
		if (!Ally) continue;
		if (OwnCapsule) OwnCapsule->IgnoreActorWhenMoving(Ally, false);
		if (UCapsuleComponent* AllyCapsule = CapsuleOf(Ally)) AllyCapsule->IgnoreActorWhenMoving(Commander, false);
	}
	YieldingAllies.clear();

	if (!UVornGameSettings::Get()->bCommanderMovePriority || !Commander->IsAlive() || !OwnCapsule) return;
	const UWorld* World = GetWorld();
	if (!World) return;
	static const FName TraceTag("AllyYield");
	TArray<FOverlapResult> Overlaps;
	World->OverlapMultiByObjectType(Overlaps, Commander->GetActorLocation(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(AllyYieldRadius), FCollisionQueryParams(TraceTag, false, Commander));
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Ally = Cast<AVornUnitBase>(Overlap.GetActor());
		if (!Ally || !Commander->IsAlliedTroop(Ally)) continue;
		if (std::any_of(YieldingAllies.begin(), YieldingAllies.end(), [Ally](const TWeakObjectPtr<APawn>& Known) { return Known.Get() == Ally; }))
			continue;
		OwnCapsule->IgnoreActorWhenMoving(Ally, true);
		if (UCapsuleComponent* AllyCapsule = Ally->GetCapsuleComponent()) AllyCapsule->IgnoreActorWhenMoving(Commander, true);
		YieldingAllies.push_back(Ally);
	}
}

void UVornCharacterMovement::HandleImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta)
{
	Super::HandleImpact(Hit, TimeSlice, MoveDelta);
	if (AActor* Actor = Hit.GetActor())
	{
		LastImpactActor = Actor;
		LastImpactTime = GetWorldNow();
	}
}

[[gnu::always_inline]] inline bool UVornCharacterMovement::FindTurnYaw(double CurrentYaw, double& OutYaw) const
{
	if (GetWorldNow() < RotationLockUntil) return false;
	// Standing units and units that only drift keep their facing.
	const double SmoothedSpeed = SmoothedMoveDirection.Size2D();
	if (SmoothedSpeed < MinTurnSpeed) return false;
	if (Velocity.Size2D() < 25.0 && SmoothedSpeed < 0.5 * GetMaxSpeed()) return false;
	// Walking about the way it faces: inside the dead band, told without measuring the wanted yaw.
	FacingBand.Set(CurrentYaw, TurnDeadbandDegrees);
	if (FacingBand.SurelyWithin(SmoothedMoveDirection.X, SmoothedMoveDirection.Y)) return false;
	const double DesiredYaw = YawOf(SmoothedMoveDirection);
	if (std::fabs(FMath::UnwindDegrees(DesiredYaw - CurrentYaw)) < TurnDeadbandDegrees) return false;
	OutYaw = DesiredYaw;
	return true;
}

FRotator UVornCharacterMovement::ComputeOrientToMovementRotation(const FRotator& CurrentRotation, float) const
{
	double DesiredYaw = 0.0;
	return FindTurnYaw(CurrentRotation.Yaw, DesiredYaw) ? FRotator(0.0, DesiredYaw, 0.0) : CurrentRotation;
}

void UVornCharacterMovement::PhysicsRotation(float DeltaTime)
{
	if (DeltaTime > 0.f)
	{
		const bool bRequested = HasRequestedVelocity();
		FVector Target = bRequested ? GetRequestedVelocity() : Velocity;
		Target.Z = 0.0;
		const double Speed = Target.Size();
		RequestedSpeed = bRequested ? static_cast<float>(Speed) : 0.f;

		// The path's own direction is steadier than a velocity that bends around every corner and ally.
		if (Speed > 0.0001 && PathDirectionBlend > 0.f)
		{
			const APawn* Pawn = GetPawnOwner();
			const AAIController* Controller = Pawn ? Pawn->GetController<AAIController>() : nullptr;
			const UPathFollowingComponent* PathFollowing = Controller ? Controller->GetPathFollowingComponent() : nullptr;
			if (PathFollowing && PathFollowing->GetStatus() == EPathFollowingStatus::Moving)
			{
				FVector PathDirection = PathFollowing->GetCurrentDirection();
				PathDirection.Z = 0.0;
				const FVector VelocityDirection = Target / Speed;
				if ((PathDirection | Target) > 0.0)
				{
					const double Blend = std::min(static_cast<double>(PathDirectionBlend), 1.0);
					const FVector Mixed = PathDirection * Blend + VelocityDirection * (1.0 - Blend);
					if (!Mixed.IsNearlyZero()) Target = Mixed.GetSafeNormal() * Speed;
				}
			}
		}

		SmoothedMoveDirection += (Target - SmoothedMoveDirection) * SmoothingAlphaFor(DeltaTime);
	}
	// An upright unit turns about the vertical alone, as a yaw (see VornFacing); the facing it wants has
	// no pitch or roll either, so the general turn would only add its round trips.
	USceneComponent* Updated = GetUpdatedComponent();
	double CurrentYaw = 0.0;
	if (!bOrientRotationToMovement || !Updated || !VornFacing::ReadUprightYaw(*Updated, CurrentYaw))
	{
		Super::PhysicsRotation(DeltaTime);
		return;
	}
	double DesiredYaw = CurrentYaw;
	FindTurnYaw(CurrentYaw, DesiredYaw);
	if (DesiredYaw == CurrentYaw) return;
	const double MaxStep = RotationRate.Yaw >= 0.0 ? std::min(RotationRate.Yaw * DeltaTime, 360.0) : 360.0;
	const double Turn = VornFacing::TurnToward(CurrentYaw, DesiredYaw, MaxStep);
	if (Turn != 0.0) VornFacing::WriteUprightYaw(*Updated, CurrentYaw + Turn);
}

void UVornCharacterMovement::WorkOutSmoothingAlpha(float DeltaTime)
{
	SmoothingAlphaDeltaTime = DeltaTime;
	SmoothingAlphaTimeConstant = DirectionSmoothingTime;
	SmoothingAlpha = 1.0 - std::exp(-static_cast<double>(DeltaTime) / std::max(static_cast<double>(DirectionSmoothingTime), 0.01));
}

void UVornCharacterMovement::ServerMove_HandleMoveData(const FCharacterNetworkMoveData&)
{
	// The server drives every unit; a client's idea of where its unit went is not taken, and the engine's
	// handling is not run either.
	if (bClientMoveReported) return;
	bClientMoveReported = true;
	const AActor* Owner = GetOwner();
	VORN_LOG(LogTemp, Warning, "Movimento enviado por cliente ignorado (%s)", Owner ? Owner->GetName().c_str() : "None");
}
