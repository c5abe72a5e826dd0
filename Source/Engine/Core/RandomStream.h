#pragma once
// Seeded pseudo-random numbers. Rand15 gives the 15-bit values (0..32767) that combat rolls divide by
// 32767; the C library's rand() is never used because its range differs between platforms.
#include "Engine/Core/Math.h"

class FRandomStream
{
public:
	FRandomStream() : FRandomStream(0) {}
	explicit FRandomStream(int32 InSeed) { Initialize(InSeed); }
	void Initialize(int32 InSeed);
	int32 GetInitialSeed() const { return InitialSeed; }
	void Reset() { Initialize(InitialSeed); }

	int32 Rand15();                         // 0..32767
	float FRand();                          // [0, 1)
	int32 RandRange(int32 Min, int32 Max);  // inclusive
	float FRandRange(float Min, float Max); // [Min, Max)
	bool RandBool(float Chance);            // true with the given chance
	FVector VRand();                        // unit vector
	uint32 GetCurrentSeed() const { return State; }

private:
	uint32 Next();
	int32 InitialSeed = 0;
	uint32 State = 0;
};

// A stream that lives for the whole process and seeds itself from the clock at first use (from its salt
// alone under "-FixedSeed"), unless it was seeded before. Salt keeps two such streams created in the same instant from starting in step.
class FProcessRandomStream
{
public:
	explicit FProcessRandomStream(uint64 InSalt) : Salt(InSalt) {}
	FRandomStream& Get();
	void Seed(int32 Seed);

private:
	FRandomStream Stream;
	uint64 Salt = 0;
	bool bSeeded = false;
};

// The process-wide stream behind combat and effect rolls (the game's "standard generator"). Seeded from
// the clock at start (fixed under "-FixedSeed"); tests and benchmarks seed it for repeatable runs.
struct FVornRand
{
	static FRandomStream& Stream();
	static void Seed(int32 Seed);
	static int32 Rand15() { return Stream().Rand15(); }
	static float Roll() { return static_cast<float>(Stream().Rand15()) / 32767.f; } // [0, 1]
};
