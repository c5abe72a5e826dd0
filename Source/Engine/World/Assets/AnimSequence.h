#pragma once
// An animation asset; its length lets a playing skeletal mesh loop or stop at the end.
#include "Engine/World/Assets/AssetObject.h"

class UAnimSequence : public UAssetObject
{
	VORN_CLASS(UAnimSequence, UAssetObject)

public:
	// Seconds; 0 when unknown (playback then never ends by itself).
	float SequenceLength = 0.f;
	float GetPlayLength() const { return SequenceLength; }
};
