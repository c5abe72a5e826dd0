#pragma once
// A top-down camera for tests and benchmarks to look through: a pitched arm with a camera at its end,
// standing on the spot it looks at. A client's controller views through it with SetViewTarget.
#include "Engine/World/Actor.h"

class USpringArmComponent;
class UCameraComponent;

class AVornTestCameraRig : public AActor
{
	VORN_CLASS(AVornTestCameraRig, AActor)

public:
	AVornTestCameraRig();

	// Pitch in degrees (negative looks down), arm length in units, horizontal field of view in degrees.
	void Configure(float Pitch, float ArmLength, float FieldOfView);

private:
	TObjectPtr<USpringArmComponent> Arm;
	TObjectPtr<UCameraComponent> Camera;
};
