#include "Engine/Framework/CharacterMovementComponent.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionScene.h"
#include "Engine/Core/Archive.h"
#include "Engine/Core/Prefetch.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/Controller.h"
#include "Engine/Object/Property.h"
#include "Engine/World/World.h"

#include <cmath>
#include <cstring>

VORN_IMPLEMENT_CLASS(UCharacterMovementComponent)

VORN_BEGIN_PROPERTIES(UCharacterMovementComponent)
	VORN_PROPERTY(MaxWalkSpeed);
	VORN_PROPERTY(MaxFlySpeed);
	VORN_PROPERTY(MaxAcceleration);
	VORN_PROPERTY(BrakingDecelerationWalking);
	VORN_PROPERTY(GroundFriction);
	VORN_PROPERTY(GravityScale);
	VORN_PROPERTY(MaxStepHeight);
	VORN_PROPERTY(bOrientRotationToMovement);
	VORN_PROPERTY(bUseControllerDesiredRotation);
	VORN_PROPERTY(RotationRate);
	VORN_PROPERTY(bCanWalkOffLedges);
VORN_END_PROPERTIES()

namespace
{
	constexpr float MinTickTime = 1.e-6f;
	// Below this speed a braking character stops.
	constexpr float BrakeToStopVelocity = 10.f;
	// Braking is integrated in steps no longer than this, so slow frames brake like fast ones.
	constexpr float BrakingSubStepTime = 1.f / 33.f;
	// Degrees; a turn closer than this to its goal is done.
	constexpr double TurnAngleTolerance = 1.e-3;

	double ClampAxis(double Angle)
	{
		// fmod gives back an angle within one turn as it is, bit for bit: only the others pay for it.
		if (!(Angle > -360.0 && Angle < 360.0)) Angle = std::fmod(Angle, 360.0);
		return Angle < 0.0 ? Angle + 360.0 : Angle;
	}

	// From Current toward Desired by at most Rate degrees, the short way round.
	double FixedTurn(double Current, double Desired, double Rate)
	{
		if (Rate == 0.0) return ClampAxis(Current);
		if (Rate >= 360.0) return ClampAxis(Desired);
		double Result = ClampAxis(Current);
		Current = Result;
		Desired = ClampAxis(Desired);
		const double Step = std::fabs(Rate);
		if (Current > Desired)
		{
			if (Current - Desired < 180.0)
				Result -= std::min(Current - Desired, Step);
			else
				Result += std::min(Desired + 360.0 - Current, Step);
		}
		else
		{
			if (Desired - Current < 180.0)
				Result += std::min(Desired - Current, Step);
			else
				Result -= std::min(Current + 360.0 - Desired, Step);
		}
		return ClampAxis(Result);
	}

	double AxisDeltaRotation(double Rate, float DeltaTime)
	{
		return Rate >= 0.0 ? std::min(Rate * DeltaTime, 360.0) : 360.0;
	}
}

void FFindFloorResult::SetFromLineTrace(const FHitResult& InHit, float InSweepFloorDist, float InLineDist, bool bIsWalkableFloor)
{
	// The sweep's hit is kept as the result's place; the line trace's normal and point describe the floor.
	if (HitResult.bBlockingHit && InHit.bBlockingHit)
	{
		const FHitResult SweepHit = HitResult;
		HitResult = InHit;
		HitResult.Time = SweepHit.Time;
		HitResult.Location = SweepHit.Location;
		HitResult.Distance = SweepHit.Distance;
		HitResult.TraceStart = SweepHit.TraceStart;
		HitResult.TraceEnd = SweepHit.TraceEnd;
	}
	else
		HitResult = InHit;
	bBlockingHit = InHit.IsValidBlockingHit();
	bWalkableFloor = bIsWalkableFloor;
	bLineTrace = true;
	FloorDist = InSweepFloorDist;
	LineDist = InLineDist;
}

void FCharacterNetworkMoveData::Serialize(FArchive& Ar)
{
	Ar << TimeStamp << Acceleration << Location << ControlRotation << MovementMode;
}

UCharacterMovementComponent::UCharacterMovementComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
	SetWalkableFloorAngle(44.765f);
}

ACharacter* UCharacterMovementComponent::GetCharacterOwner() const
{
	return GetOwner<ACharacter>();
}

void UCharacterMovementComponent::BeginPlay()
{
	Super::BeginPlay();
	if (!bMovementModeChosen) SetMovementMode(DefaultLandMovementMode);
	if (const USceneComponent* Updated = GetUpdatedComponent()) LastUpdateLocation = GetWorldLocationOf(*Updated);
}

// Modes -------------------------------------------------------------------------------------------------

void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode)
{
	const EMovementMode PreviousMode = MovementMode;
	const uint8 PreviousCustomMode = CustomMovementMode;
	MovementMode = NewMovementMode;
	bMovementModeChosen = true;
	CustomMovementMode = NewMovementMode == MOVE_Custom ? NewCustomMode : 0;
	if (NewMovementMode == MOVE_None)
	{
		Velocity = FVector::ZeroVector;
		Acceleration = FVector::ZeroVector;
		ClearRequestedMove();
	}
	if (IsMovingOnGround())
	{
		Velocity.Z = 0.0;
		bForceNextFloorCheck = true;
		if (CanMoveOnThisMachine() && HasBegunPlay())
		{
			FindFloor(GetUpdatedComponent()->GetComponentLocation(), CurrentFloor);
			AdjustFloorHeight();
		}
	}
	else
		CurrentFloor.Clear();
	if (PreviousMode != MovementMode || PreviousCustomMode != CustomMovementMode) OnMovementModeChanged(PreviousMode, PreviousCustomMode);
}

void UCharacterMovementComponent::DisableMovement()
{
	SetMovementMode(MOVE_None);
}

void UCharacterMovementComponent::SetWalkableFloorAngle(float InWalkableFloorAngle)
{
	WalkableFloorAngle = FMath::Clamp(InWalkableFloorAngle, 0.f, 90.f);
	WalkableFloorZ = static_cast<float>(FMath::Cos(FMath::DegreesToRadians(WalkableFloorAngle)));
}

bool UCharacterMovementComponent::IsWalkable(const FHitResult& Hit) const
{
	if (!Hit.IsValidBlockingHit()) return false;
	// Never walk up vertical or overhanging surfaces; a tiny epsilon keeps a 90 degree walkable angle usable.
	if (Hit.ImpactNormal.Z < FMath::KindaSmallNumber) return false;
	return Hit.ImpactNormal.Z >= WalkableFloorZ - 1.e-6;
}

float UCharacterMovementComponent::GetMaxSpeed() const
{
	switch (MovementMode)
	{
	case MOVE_None: return 0.f;
	case MOVE_Flying: return MaxFlySpeed;
	default: return MaxWalkSpeed;
	}
}

float UCharacterMovementComponent::GetMaxBrakingDeceleration() const
{
	switch (MovementMode)
	{
	case MOVE_Walking:
	case MOVE_NavWalking: return BrakingDecelerationWalking;
	case MOVE_Falling: return BrakingDecelerationFalling;
	case MOVE_Flying: return BrakingDecelerationFlying;
	default: return 0.f;
	}
}

void UCharacterMovementComponent::GetCapsuleSize(float& OutRadius, float& OutHalfHeight) const
{
	OutRadius = OutHalfHeight = 0.f;
	if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(GetUpdatedComponent()))
		Capsule->GetScaledCapsuleSize(OutRadius, OutHalfHeight);
	else if (const UPrimitiveComponent* Primitive = GetUpdatedPrimitive())
	{
		const FVector Extent = Primitive->GetCollisionShape().GetExtent();
		OutRadius = static_cast<float>(std::max(Extent.X, Extent.Y));
		OutHalfHeight = static_cast<float>(Extent.Z);
	}
}

// Requests ----------------------------------------------------------------------------------------------

void UCharacterMovementComponent::RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed)
{
	if (MoveVelocity.ContainsNaN() || MoveVelocity.SizeSquared() < FMath::KindaSmallNumber) return;
	// Checked to be a number already: kept without the base's own check.
	TakeRequestedMove(MoveVelocity, bForceMaxSpeed);
	if (IsMovingOnGround()) RequestedVelocity.Z = 0.0;
}

void UCharacterMovementComponent::StopActiveMovement()
{
	Super::StopActiveMovement();
	Acceleration = FVector::ZeroVector;
}

void UCharacterMovementComponent::StopMovementImmediately()
{
	Super::StopMovementImmediately();
	Acceleration = FVector::ZeroVector;
	ClearRequestedMove();
	ConsumeInputVector();
}

// Frame -------------------------------------------------------------------------------------------------

void UCharacterMovementComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	if (!CanMoveOnThisMachine())
	{
		ConsumeInputVector();
		ClearRequestedMove();
		return;
	}
	if (DeltaTime < MinTickTime) return;
	PerformMovement(DeltaTime);
}

void UCharacterMovementComponent::PrefetchForTick() const
{
	FPrefetch::Object(this);
	FPrefetch::Span<sizeof(UCapsuleComponent)>(PeekUpdatedComponentForPrefetch());
	if (const AActor* Owner = GetOwner()) Owner->PrefetchActorState();
}

void UCharacterMovementComponent::PerformMovement(float DeltaTime)
{
	USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated) return;
	// The steps of one move (sweeps, step ups, floor adjustments) update the overlaps once, at its end.
	const UCollisionScene::FScopedOverlapUpdateDeferral DeferOverlaps(GetWorld());
	if (!LastUpdateLocation.Equals(GetWorldLocationOf(*Updated), 0.01)) bForceNextFloorCheck = true;
	bJustTeleported = false;
	if (MovementMode == MOVE_None)
	{
		Velocity = FVector::ZeroVector;
		Acceleration = FVector::ZeroVector;
		ConsumeInputVector();
		ClearRequestedMove();
		LastUpdateLocation = GetWorldLocationOf(*Updated);
		return;
	}
	FVector Input = ConsumeInputVector();
	if (IsMovingOnGround()) Input.Z = 0.0;
	Acceleration = Input.GetClampedToMaxSize(1.0) * GetMaxAcceleration();

	if (IsMovingOnGround() && bForceNextFloorCheck)
	{
		// Put somewhere new: find the floor there before walking on.
		FindFloor(GetWorldLocationOf(*Updated), CurrentFloor);
		bForceNextFloorCheck = false;
		if (CurrentFloor.IsWalkableFloor())
			AdjustFloorHeight();
		else if (!CurrentFloor.HitResult.bStartPenetrating)
			SetMovementMode(MOVE_Falling);
	}
	StartNewPhysics(DeltaTime, 0);
	PhysicsRotation(DeltaTime);
	ClearRequestedMove();
	LastUpdateLocation = GetWorldLocationOf(*Updated);
}

void UCharacterMovementComponent::StartNewPhysics(float DeltaTime, int32 Iterations)
{
	// Each mode's step looks up the component it moves, and stops without one.
	if (DeltaTime < MinTickTime || Iterations >= MaxSimulationIterations) return;
	switch (MovementMode)
	{
	case MOVE_Walking:
	case MOVE_NavWalking: PhysWalking(DeltaTime, Iterations); break;
	case MOVE_Falling: PhysFalling(DeltaTime, Iterations); break;
	case MOVE_Flying:
	case MOVE_Swimming:
	case MOVE_Custom: PhysFlying(DeltaTime, Iterations); break;
	default: break;
	}
}

float UCharacterMovementComponent::GetSimulationTimeStep(float RemainingTime, int32 Iterations) const
{
	if (RemainingTime > MaxSimulationTimeStep && Iterations < MaxSimulationIterations)
		// Split what is left in two when it is little more than one step, so the last step is not tiny.
		return std::min(MaxSimulationTimeStep, RemainingTime * 0.5f);
	return std::max(MinTickTime, RemainingTime);
}

// Velocity ----------------------------------------------------------------------------------------------

// In line in its one caller, which every walking step of every unit calls: the asked move's results stay
// in registers.
[[gnu::always_inline]] inline bool UCharacterMovementComponent::ApplyRequestedMove(float DeltaTime, float MaxAccel, float MaxSpeed,
	double TurnShare, FVector& OutAcceleration, float& OutRequestedSpeed)
{
	if (!bHasRequestedVelocity) return false;
	const double SpeedSquared = RequestedVelocity.SizeSquared();
	if (SpeedSquared < FMath::KindaSmallNumber) return false;
	double Speed = std::sqrt(SpeedSquared);
	const FVector Direction = RequestedVelocity / Speed;
	Speed = bRequestedMoveWithMaxSpeed ? MaxSpeed : std::min<double>(MaxSpeed, Speed);
	const FVector MoveVelocity = Direction * Speed;
	FVector NewAcceleration = FVector::ZeroVector;
	const double CurrentSpeedSquared = Velocity.SizeSquared();
	if (bRequestedMoveUseAcceleration && CurrentSpeedSquared < Speed * 1.01 * Speed * 1.01)
	{
		// Turn as input would, then accelerate toward the asked velocity.
		const double CurrentSpeed = std::sqrt(CurrentSpeedSquared);
		Velocity = Velocity - (Velocity - Direction * CurrentSpeed) * TurnShare;
		NewAcceleration = ((MoveVelocity - Velocity) / DeltaTime).GetClampedToMaxSize(MaxAccel);
	}
	else
		// Slowing down happens at once, so the character does not run past where it was asked to stop.
		Velocity = MoveVelocity;
	OutRequestedSpeed = static_cast<float>(Speed);
	OutAcceleration = NewAcceleration;
	return true;
}

void UCharacterMovementComponent::CalcVelocity(float DeltaTime, float Friction, bool, float BrakingDeceleration)
{
	// A character standing still with nothing asked of it stays so: braking leaves a zero velocity alone.
	if (DeltaTime < MinTickTime || (!bHasRequestedVelocity && Velocity.IsZero() && Acceleration.IsZero())) return;
	Friction = std::max(0.f, Friction);
	const float MaxAccel = GetMaxAcceleration();
	float MaxSpeed = GetMaxSpeed();
	// How much of a change of direction friction lets through in this step, for the asked move's turn
	// and the acceleration's alike.
	const double TurnShare = std::min(static_cast<double>(DeltaTime) * Friction, 1.0);

	FVector RequestedAcceleration = FVector::ZeroVector;
	float RequestedSpeed = 0.f;
	const bool bZeroRequestedAcceleration = !ApplyRequestedMove(DeltaTime, MaxAccel, MaxSpeed, TurnShare, RequestedAcceleration, RequestedSpeed);
	MaxSpeed = std::max(RequestedSpeed, MaxSpeed);

	const bool bZeroAcceleration = Acceleration.IsZero();
	// The velocity's squared size, taken again only after a change of the velocity.
	double SpeedSquared = Velocity.SizeSquared();
	const bool bVelocityOverMax = SpeedSquared > static_cast<double>(MaxSpeed) * MaxSpeed * 1.0001;
	if ((bZeroAcceleration && bZeroRequestedAcceleration) || bVelocityOverMax)
	{
		const FVector OldVelocity = Velocity;
		ApplyVelocityBraking(DeltaTime, Friction, BrakingDeceleration);
		SpeedSquared = Velocity.SizeSquared();
		// Braking does not take a character that was over its speed below that speed.
		if (bVelocityOverMax && SpeedSquared < static_cast<double>(MaxSpeed) * MaxSpeed && (Acceleration | OldVelocity) > 0.0)
		{
			Velocity = OldVelocity.GetSafeNormal() * MaxSpeed;
			SpeedSquared = Velocity.SizeSquared();
		}
	}
	else if (!bZeroAcceleration)
	{
		// Friction decides how fast a change of direction takes hold.
		const FVector AccelDir = Acceleration.GetSafeNormal();
		const double Speed = std::sqrt(SpeedSquared);
		Velocity = Velocity - (Velocity - AccelDir * Speed) * TurnShare;
		SpeedSquared = Velocity.SizeSquared();
	}
	if (!bZeroAcceleration)
	{
		const double Limit = SpeedSquared > static_cast<double>(MaxSpeed) * MaxSpeed ? std::sqrt(SpeedSquared) : MaxSpeed;
		Velocity += Acceleration * DeltaTime;
		Velocity = Velocity.GetClampedToMaxSize(Limit);
		SpeedSquared = Velocity.SizeSquared();
	}
	if (!bZeroRequestedAcceleration)
	{
		const double Limit = SpeedSquared > static_cast<double>(RequestedSpeed) * RequestedSpeed ? std::sqrt(SpeedSquared) : RequestedSpeed;
		Velocity += RequestedAcceleration * DeltaTime;
		Velocity = Velocity.GetClampedToMaxSize(Limit);
	}
}

void UCharacterMovementComponent::ApplyVelocityBraking(float DeltaTime, float Friction, float BrakingDeceleration)
{
	if (Velocity.IsZero() || DeltaTime < MinTickTime) return;
	Friction = std::max(0.f, Friction * std::max(0.f, BrakingFrictionFactor));
	BrakingDeceleration = std::max(0.f, BrakingDeceleration);
	const bool bZeroFriction = Friction == 0.f;
	const bool bZeroBraking = BrakingDeceleration == 0.f;
	if (bZeroFriction && bZeroBraking) return;
	const FVector OldVelocity = Velocity;
	const FVector ReverseAcceleration = bZeroBraking ? FVector::ZeroVector : Velocity.GetSafeNormal() * -BrakingDeceleration;
	float Remaining = DeltaTime;
	while (Remaining >= MinTickTime)
	{
		const float Step = (Remaining > BrakingSubStepTime && !bZeroFriction) ? std::min(BrakingSubStepTime, Remaining * 0.5f) : Remaining;
		Remaining -= Step;
		Velocity = Velocity + (Velocity * -Friction + ReverseAcceleration) * Step;
		if ((Velocity | OldVelocity) <= 0.0)
		{
			Velocity = FVector::ZeroVector;
			return;
		}
	}
	const double SpeedSquared = Velocity.SizeSquared();
	if (SpeedSquared <= FMath::KindaSmallNumber || (!bZeroBraking && SpeedSquared <= BrakeToStopVelocity * BrakeToStopVelocity)) Velocity = FVector::ZeroVector;
}

// Rotation ----------------------------------------------------------------------------------------------

FRotator UCharacterMovementComponent::GetDeltaRotation(float DeltaTime) const
{
	return FRotator(AxisDeltaRotation(RotationRate.Pitch, DeltaTime), AxisDeltaRotation(RotationRate.Yaw, DeltaTime),
		AxisDeltaRotation(RotationRate.Roll, DeltaTime));
}

FRotator UCharacterMovementComponent::ComputeOrientToMovementRotation(const FRotator& CurrentRotation, float) const
{
	if (Acceleration.SizeSquared() < FMath::KindaSmallNumber)
	{
		// Path following's request works as an acceleration here.
		if (bHasRequestedVelocity && RequestedVelocity.SizeSquared() > FMath::KindaSmallNumber) return RequestedVelocity.GetSafeNormal().Rotation();
		return CurrentRotation;
	}
	return Acceleration.GetSafeNormal().Rotation();
}

void UCharacterMovementComponent::PhysicsRotation(float DeltaTime)
{
	if (!bOrientRotationToMovement && !bUseControllerDesiredRotation) return;
	const USceneComponent* Updated = GetUpdatedComponent();
	if (!Updated) return;
	const FRotator CurrentRotation = GetNormalizedRotationOf(*Updated);
	FRotator Desired = CurrentRotation;
	if (bOrientRotationToMovement)
		Desired = ComputeOrientToMovementRotation(CurrentRotation, DeltaTime);
	else if (const APawn* Pawn = GetPawnOwner(); Pawn && Pawn->GetController())
		Desired = Pawn->GetControlRotation();
	else
		return;
	// Keeping the facing of an upright character: told once per facing (below the pitch and roll are
	// dropped, so the yaw alone decides).
	if (Desired.Yaw == CurrentRotation.Yaw && bUpdatedRotationKeptAsIs) return;
	// Walkers and fliers stay upright.
	Desired.Pitch = 0.0;
	Desired.Roll = 0.0;
	Desired = Desired.GetNormalized();
	if (CurrentRotation.Equals(Desired, TurnAngleTolerance)) return;
	// Most frames nothing turns; the rate is worked out only for a turn.
	const FRotator DeltaRotation = GetDeltaRotation(DeltaTime);
	if (!FMath::IsNearlyEqual(CurrentRotation.Pitch, Desired.Pitch, TurnAngleTolerance)) Desired.Pitch = FixedTurn(CurrentRotation.Pitch, Desired.Pitch, DeltaRotation.Pitch);
	if (!FMath::IsNearlyEqual(CurrentRotation.Yaw, Desired.Yaw, TurnAngleTolerance)) Desired.Yaw = FixedTurn(CurrentRotation.Yaw, Desired.Yaw, DeltaRotation.Yaw);
	if (!FMath::IsNearlyEqual(CurrentRotation.Roll, Desired.Roll, TurnAngleTolerance)) Desired.Roll = FixedTurn(CurrentRotation.Roll, Desired.Roll, DeltaRotation.Roll);
	MoveUpdatedComponent(FVector::ZeroVector, Desired.GetNormalized(), false);
}

const FRotator& UCharacterMovementComponent::GetUpdatedRotation() const
{
	const USceneComponent* Updated = GetUpdatedComponent();
	return Updated ? GetRotationOf(*Updated) : FRotator::ZeroRotator;
}

const FRotator& UCharacterMovementComponent::GetRotationOf(const USceneComponent& Updated) const
{
	// A component that follows no parent's rotation has the quaternion of its relative rotator, worked
	// out from that alone: the same rotator, to the bit, leaves the rotation as it was.
	const bool bOwnRotation = Updated.IsUsingAbsoluteRotation() || !Updated.GetAttachParent();
	if (bOwnRotation && bUpdatedRotationFromRelative && std::memcmp(&Updated.GetRelativeRotation(), &UpdatedRotationRelative, sizeof(FRotator)) == 0)
		return UpdatedRotation;
	bUpdatedRotationFromRelative = bOwnRotation;
	if (bOwnRotation) UpdatedRotationRelative = Updated.GetRelativeRotation();
	const FQuat Quat = Updated.GetComponentQuat();
	if (!bUpdatedRotationKnown || std::memcmp(&Quat, &UpdatedRotationQuat, sizeof(FQuat)) != 0)
	{
		UpdatedRotationQuat = Quat;
		UpdatedRotation = Quat.Rotator();
		UpdatedRotationNormalized = UpdatedRotation.GetNormalized();
		// What the turn makes of a wish to keep this very yaw: nothing, unless pitch or roll stray.
		const FRotator KeepYaw = FRotator(0.0, UpdatedRotationNormalized.Yaw, 0.0).GetNormalized();
		bUpdatedRotationKeptAsIs = UpdatedRotationNormalized.Equals(KeepYaw, TurnAngleTolerance);
		bUpdatedRotationKnown = true;
	}
	return UpdatedRotation;
}

const FRotator& UCharacterMovementComponent::GetNormalizedRotationOf(const USceneComponent& Updated) const
{
	GetRotationOf(Updated);
	return UpdatedRotationNormalized;
}

void UCharacterMovementComponent::HandleImpact(const FHitResult& Hit, float TimeSlice, const FVector& MoveDelta)
{
	Super::HandleImpact(Hit, TimeSlice, MoveDelta);
}

void UCharacterMovementComponent::ServerMove_HandleMoveData(const FCharacterNetworkMoveData&) {}
