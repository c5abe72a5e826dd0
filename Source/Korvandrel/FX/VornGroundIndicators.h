#pragma once
// Markings drawn flat on the ground (target discs, strips, shop pads) and the one ground-height query they
// and the abilities that place things on the ground share, so a spot and its marking always agree.
#include "Engine/World/Actor.h"

class AVornGroundIndicators : public AActor
{
	VORN_CLASS(AVornGroundIndicators, AActor)

public:
	// The ground height under Location's X and Y: the first world-static surface met by a downward trace
	// from HintZ + 300 to HintZ - 600 whose actor is neither a vision blocker nor a prop's collision;
	// HintZ when nothing qualifies or there is no world.
	static float TraceGroundZ(const UObject* WorldContext, const FVector& Location, float HintZ);
};
