#pragma once
// What changes the picture after it is drawn, as a camera or a post-process volume holds it. Headless
// nothing is drawn; a renderer (or a test) reads the overrides and the blendables from here. One type for
// both holders: two of one name would be one program's two layouts of the same thing.
#include "Engine/Core/CoreTypes.h"
#include "Engine/Object/WeakObjectPtr.h"

// A post-process material (or other blendable) with the weight it is mixed in with (0 keeps it listed
// without effect).
struct FWeightedBlendable
{
	float Weight = 1.f;
	TObjectPtr<UObject> Object;
};

// The blendables in the order a view mixes them.
struct FWeightedBlendables
{
	TArray<FWeightedBlendable> Array;
};

struct FPostProcessSettings
{
	bool bOverride_AutoExposureSpeedUp = false;
	float AutoExposureSpeedUp = 3.f;
	bool bOverride_AutoExposureSpeedDown = false;
	float AutoExposureSpeedDown = 1.f;
	bool bOverride_MotionBlurAmount = false;
	float MotionBlurAmount = 0.5f;
	FWeightedBlendables WeightedBlendables;
};
