#pragma once
// Random draws of presentation: spread of effects, sound variation, which way a body falls. A stream of
// its own for the whole process, apart from FVornRand's combat rolls, so that whatever a machine draws
// for its looks never shifts a gameplay roll. Seeded from the clock at first use (fixed under
// "-FixedSeed"); tests seed it for a
// repeatable draw.
#include "Engine/Core/RandomStream.h"

struct FVornFXRand
{
	static FRandomStream& Stream();
	static void Seed(int32 Seed);
	// [0, 1).
	static float FRand() { return Stream().FRand(); }
	// [Min, Max).
	static float FRandRange(float Min, float Max) { return Stream().FRandRange(Min, Max); }
	// -1 or +1 with even chance.
	static float RandSign() { return Stream().FRand() < 0.5f ? -1.f : 1.f; }
	static int32 RandRange(int32 Min, int32 Max) { return Stream().RandRange(Min, Max); }
};
