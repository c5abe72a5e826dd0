#pragma once
// An effect system asset (particles). Its duration tells when a one-shot effect is complete.
#include "Engine/World/Assets/AssetObject.h"

class UFXSystemAsset : public UAssetObject
{
	VORN_CLASS(UFXSystemAsset, UAssetObject)

public:
	// Seconds until a one-shot effect completes; 0 runs until deactivated.
	float Duration = 0.f;
};
