#pragma once
// An arm that holds its children at a distance behind it: the end of the arm is the socket
// "SpringEndpoint", TargetArmLength back along the arm's rotation. Axes the arm does not inherit keep
// their relative value as a world value (a top-down arm keeps its pitch while it turns with its pawn).
// Headless there is no collision test and no lag: the end is where the arm says.
#include "Engine/World/SceneComponent.h"

class USpringArmComponent : public USceneComponent
{
	VORN_CLASS(USpringArmComponent, USceneComponent)

public:
	USpringArmComponent();

	static const FName SocketName;

	float TargetArmLength = 300.f;
	// Offset of the end in the arm's frame, and of the arm's origin in world space.
	FVector SocketOffset = FVector::ZeroVector;
	FVector TargetOffset = FVector::ZeroVector;
	bool bDoCollisionTest = true;
	bool bEnableCameraLag = false;
	bool bEnableCameraRotationLag = false;
	bool bUsePawnControlRotation = false;
	bool bInheritPitch = true;
	bool bInheritYaw = true;
	bool bInheritRoll = true;

	// The arm's rotation after the inheritance rules, in world space.
	FRotator GetTargetRotation() const;
	// The end of the arm in world space.
	FTransform GetArmEndTransform() const;

	FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const override;
	bool DoesSocketExist(FName InSocketName) const override { return InSocketName == SocketName; }
	TArray<FName> GetAllSocketNames() const override { return {SocketName}; }
};
