#pragma once
// A volume whose post-process materials apply to views inside it, or to every view when unbound. Each
// material has a weight; the view blends them in order. Nothing draws them headless, but the volume
// keeps what a view would apply.
#include "Engine/Assets/Volume.h"
#include "Engine/Render/PostProcessSettings.h"

class APostProcessVolume : public AVolume
{
	VORN_CLASS(APostProcessVolume, AVolume)

public:
	FPostProcessSettings Settings;
	// Higher priorities are applied after lower ones.
	float Priority = 0.f;
	// The share of the whole volume in the view.
	float BlendWeight = 1.f;
	// Applies to every view, wherever the camera is.
	bool bUnbound = false;
	bool bEnabled = true;

	// The weight of Object in the list, or -1 when it is not listed.
	float GetBlendableWeight(const UObject* Object) const;
	// Sets the weight of Object, appending it when it is not listed yet.
	void SetBlendableWeight(UObject* Object, float Weight);
	// Whether a view at Location takes this volume's materials.
	bool AffectsViewAt(const FVector& Location) const;
};
