#include "Engine/Framework/CharacterMovementComponent.h"

#include "Engine/Framework/Character.h"
#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UCharacterMovementComponent)

VORN_BEGIN_PROPERTIES(UCharacterMovementComponent)
	VORN_PROPERTY(MaxWalkSpeed);
	VORN_PROPERTY(MaxAcceleration);
	VORN_PROPERTY(BrakingDecelerationWalking);
	VORN_PROPERTY(MaxStepHeight);
	VORN_PROPERTY(bOrientRotationToMovement);
	VORN_PROPERTY(bUseControllerDesiredRotation);
	VORN_PROPERTY(RotationRate);
	VORN_PROPERTY(bCanWalkOffLedges);
VORN_END_PROPERTIES()

UCharacterMovementComponent::UCharacterMovementComponent()
{
	SetWalkableFloorAngle(44.765f);
}

ACharacter* UCharacterMovementComponent::GetCharacterOwner() const
{
	return GetOwner<ACharacter>();
}

void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode)
{
	MovementMode = NewMovementMode;
	bMovementModeChosen = true;
	CustomMovementMode = NewMovementMode == MOVE_Custom ? NewCustomMode : 0;
	if (NewMovementMode == MOVE_None) Velocity = FVector::ZeroVector;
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

float UCharacterMovementComponent::GetMaxSpeed() const
{
	return MovementMode == MOVE_None ? 0.f : MaxWalkSpeed;
}

void UCharacterMovementComponent::BeginPlay()
{
	Super::BeginPlay();
	if (!bMovementModeChosen) SetMovementMode(DefaultLandMovementMode);
}
