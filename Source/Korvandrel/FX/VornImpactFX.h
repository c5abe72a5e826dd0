#pragma once
// The full local presentation of an explosion, made on every machine that renders.
#include "Engine/Core/Math.h"
#include "Korvandrel/VornTypes.h"

class UObject;

class UVornImpactFX
{
public:
	// Flash, fire, smoke and sound of Radius at Location (with a camera shake when bShake) and, for a
	// mark kind other than None, a blast mark sized by MarkRadius when positive, else by Radius.
	static void SpawnExplosion(const UObject* WorldContext, const FVector& Location, float Radius, bool bShake, EVornBlastMark BlastMark,
		uint16 Seed, float MarkRadius);
};
