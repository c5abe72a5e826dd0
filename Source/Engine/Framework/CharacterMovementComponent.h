#pragma once
// A character's movement: the tuning and the movement mode. The walking itself (along paths, on the
// ground, driven by the server) comes with the navigation work; until then the component holds its
// settings and velocity.
#include "Engine/Framework/PawnMovementComponent.h"

class ACharacter;

enum EMovementMode : uint8
{
	MOVE_None,
	MOVE_Walking,
	MOVE_NavWalking,
	MOVE_Falling,
	MOVE_Swimming,
	MOVE_Flying,
	MOVE_Custom,
	MOVE_MAX,
};

class UCharacterMovementComponent : public UPawnMovementComponent
{
	VORN_CLASS(UCharacterMovementComponent, UPawnMovementComponent)

public:
	UCharacterMovementComponent();

	float MaxWalkSpeed = 600.f;
	float MaxAcceleration = 2048.f;
	float BrakingDecelerationWalking = 2048.f;
	float MaxStepHeight = 45.f;
	// Turn toward the direction of movement at RotationRate (degrees per second per axis).
	bool bOrientRotationToMovement = false;
	// Turn toward the controller's aim at RotationRate.
	bool bUseControllerDesiredRotation = false;
	FRotator RotationRate = FRotator(0, 360, 0);
	bool bCanWalkOffLedges = true;
	bool bUseRVOAvoidance = false;
	// The mode a character takes when it begins play (unless one was set before), and when it lands.
	EMovementMode DefaultLandMovementMode = MOVE_Walking;

	EMovementMode MovementMode = MOVE_None;
	uint8 CustomMovementMode = 0;

	ACharacter* GetCharacterOwner() const;

	void SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode = 0);
	// Stops and stays put until a new mode is set.
	void DisableMovement();

	// Degrees; the floor slope a character can walk up. Clamped to [0, 90].
	void SetWalkableFloorAngle(float InWalkableFloorAngle);
	float GetWalkableFloorAngle() const { return WalkableFloorAngle; }
	// The cosine of the walkable angle: floors whose normal has at least this Z are walkable.
	float GetWalkableFloorZ() const { return WalkableFloorZ; }

	float GetMaxSpeed() const override;
	bool IsMovingOnGround() const override { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
	bool IsFalling() const override { return MovementMode == MOVE_Falling; }

	void BeginPlay() override;

private:
	float WalkableFloorAngle = 44.765f;
	float WalkableFloorZ = 0.71f;
	// A mode chosen before BeginPlay (DisableMovement in a constructor) is kept.
	bool bMovementModeChosen = false;
};
