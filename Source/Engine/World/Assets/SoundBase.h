#pragma once
// A sound asset: its length and whether it loops decide when an audio component playing it finishes.
#include "Engine/World/Assets/AssetObject.h"

class USoundBase : public UAssetObject
{
	VORN_CLASS(USoundBase, UAssetObject)

public:
	// Seconds; 0 when unknown (playback then ends only when stopped).
	float Duration = 0.f;
	bool bLooping = false;
	float GetDuration() const { return Duration; }
	bool IsLooping() const { return bLooping; }
};
