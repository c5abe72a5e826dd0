/*
 * Answers a request for a view with the component's world place, rotation and lens values.
 */
#include "Engine/Framework/CameraComponent.h"

#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UCameraComponent)

VORN_BEGIN_PROPERTIES(UCameraComponent)
	VORN_PROPERTY(FieldOfView);
	VORN_PROPERTY(AspectRatio);
	VORN_PROPERTY(bUsePawnControlRotation);
VORN_END_PROPERTIES()

UCameraComponent::UCameraComponent() = default;

void UCameraComponent::GetCameraView(float /*DeltaTime*/, FMinimalViewInfo& DesiredView)
{
	// Turns the component itself, so this must precede reading the rotation below. Without a pawn
	// owner or a controller, the component keeps its own rotation.
	if (bUsePawnControlRotation)
		if (const APawn* Pawn = GetOwner<APawn>(); Pawn && Pawn->GetController())
			SetWorldRotation(Pawn->GetControlRotation());
	DesiredView.Location = GetComponentLocation();
	DesiredView.Rotation = GetComponentRotation();
	DesiredView.FOV = FieldOfView;
	DesiredView.AspectRatio = AspectRatio;
}
