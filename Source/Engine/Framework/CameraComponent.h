#pragma once
// Where a view target's camera sits and how wide it sees. The camera manager asks the view target's
// first active camera for the view.
#include "Engine/World/SceneComponent.h"

struct FMinimalViewInfo;

// A post-process material (or other blendable) with the weight it is mixed in with.
struct FWeightedBlendable
{
	float Weight = 1.f;
	TObjectPtr<UObject> Object;
};

// What a camera changes of the picture after it is drawn. Headless nothing is drawn; a renderer (or a
// test) reads the overrides and the blendables from here.
struct FPostProcessSettings
{
	bool bOverride_AutoExposureSpeedUp = false;
	float AutoExposureSpeedUp = 3.f;
	bool bOverride_AutoExposureSpeedDown = false;
	float AutoExposureSpeedDown = 1.f;
	bool bOverride_MotionBlurAmount = false;
	float MotionBlurAmount = 0.5f;
	TArray<FWeightedBlendable> WeightedBlendables;
};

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
