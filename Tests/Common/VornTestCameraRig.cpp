/*
 * Hangs a camera from the socket of a spring arm that starts at the actor's root, with pitch,
 * distance and view angle set through Configure.
 */
#include "Common/VornTestCameraRig.h"

#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/SpringArmComponent.h"

VORN_IMPLEMENT_CLASS(AVornTestCameraRig)

AVornTestCameraRig::AVornTestCameraRig()
{
	USceneComponent* Root = CreateDefaultSubobject<USceneComponent>("Root");
	SetRootComponent(Root);
	Arm = CreateDefaultSubobject<USpringArmComponent>("SpringArm");
	Arm->SetupAttachment(Root);
	Arm->bDoCollisionTest = false;
	Camera = CreateDefaultSubobject<UCameraComponent>("Camera");
	Camera->SetupAttachment(Arm.Get(), USpringArmComponent::SocketName);
	// Comes last because Configure dereferences Arm and Camera.
	Configure(-55.f, 3000.f, 60.f);
}

void AVornTestCameraRig::Configure(float Pitch, float ArmLength, float FieldOfView)
{
	Arm->SetRelativeRotation(FRotator(Pitch, 0, 0));
	Arm->TargetArmLength = ArmLength;
	Camera->FieldOfView = FieldOfView;
}
