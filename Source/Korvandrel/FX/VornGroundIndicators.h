#pragma once
// Markings drawn flat on the ground (target discs, strips, shop pads) and the one ground-height query they
// and the abilities that place things on the ground share, so a spot and its marking always agree.
#include "Engine/Core/Math.h"
#include "Engine/World/Actor.h"

// The look of one ground indicator: colour (linear), ring and fill, glow, pulse and progress; a rectangle
// or, with Angle above 0, a cone instead of a disc.
struct FVornIndicatorStyle
{
	FLinearColor Color = FLinearColor(0.25f, 1.f, 0.4f, 1.f);
	float RingWidth = 10.f;
	float Fill = 0.12f;
	float Glow = 0.35f;
	float GlowWidth = 40.f;
	float Intensity = 2.f;
	float Pulse = 0.f;
	float Progress = 1.f;
	bool bRectangle = false;
	// Degrees.
	float Angle = 0.f;
};

class AVornGroundIndicators : public AActor
{
	VORN_CLASS(AVornGroundIndicators, AActor)

public:
	// The ground height under Location's X and Y: the first world-static surface met by a downward trace
	// from HintZ + 300 to HintZ - 600 whose actor is neither a vision blocker nor a prop's collision;
	// HintZ when nothing qualifies or there is no world.
	static float TraceGroundZ(const UObject* WorldContext, const FVector& Location, float HintZ);
};
