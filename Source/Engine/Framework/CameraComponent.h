#pragma once
// Where a view target's camera sits and how wide it sees. The camera manager asks the view target's
// first active camera for the view.
#include "Engine/Render/PostProcessSettings.h"
#include "Engine/World/SceneComponent.h"

struct FMinimalViewInfo;

class UCameraComponent : public USceneComponent
{
	VORN_CLASS(UCameraComponent, USceneComponent)

public:
	UCameraComponent();

	// Horizontal field of view in degrees.
	float FieldOfView = 90.f;
	float AspectRatio = 1.777778f;
	// The camera looks along its pawn's control rotation instead of its own.
	bool bUsePawnControlRotation = false;
	FPostProcessSettings PostProcessSettings;
	float PostProcessBlendWeight = 1.f;

	void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }

	virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView);
};
