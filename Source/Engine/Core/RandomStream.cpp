#include "Engine/Core/RandomStream.h"

#include "Engine/Core/CoreGlobals.h"

#include <chrono>

void FRandomStream::Initialize(int32 InSeed)
{
	InitialSeed = InSeed;
	State = static_cast<uint32>(InSeed);
}

uint32 FRandomStream::Next()
{
	// A Weyl sequence through a strong 32-bit mixer: every seed (0 included) gives a full-period stream
	// of 2^32 values whose low bits are as good as the high ones.
	State += 0x6D2B79F5u;
	uint32 Z = State;
	Z = (Z ^ (Z >> 15)) * (Z | 1u);
	Z ^= Z + (Z ^ (Z >> 7)) * (Z | 61u);
	return Z ^ (Z >> 14);
}

int32 FRandomStream::Rand15()
{
	return static_cast<int32>(Next() >> 17);
}

float FRandomStream::FRand()
{
	// 24 bits fill a float's mantissa exactly, so the result is never rounded up to 1.
	return static_cast<float>(Next() >> 8) * (1.f / 16777216.f);
}

int32 FRandomStream::RandRange(int32 Min, int32 Max)
{
	if (Max <= Min) return Min;
	const uint64 Span = static_cast<uint64>(static_cast<int64>(Max) - static_cast<int64>(Min)) + 1;
	// Scales 32 random bits onto the span without the bias of a modulo.
	const uint64 Offset = (static_cast<uint64>(Next()) * Span) >> 32;
	return static_cast<int32>(static_cast<int64>(Min) + static_cast<int64>(Offset));
}

float FRandomStream::FRandRange(float Min, float Max)
{
	return Min + (Max - Min) * FRand();
}

bool FRandomStream::RandBool(float Chance)
{
	return FRand() < Chance;
}

FVector FRandomStream::VRand()
{
	// Uniform on the sphere: a uniform height and a uniform angle around the axis.
	const double Z = 2.0 * FRand() - 1.0;
	const double Angle = 2.0 * FMath::Pi * FRand();
	const double Radius = std::sqrt(std::max(0.0, 1.0 - Z * Z));
	return FVector(Radius * std::cos(Angle), Radius * std::sin(Angle), Z);
}

// ---------------------------------------------------------------------------------------------------

FRandomStream& FProcessRandomStream::Get()
{
	if (!bSeeded)
	{
		// Under "-FixedSeed" the salt alone picks the start, so each stream still starts apart from the others.
		const uint64 Ticks = GUseFixedSeed ? 0 : static_cast<uint64>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
		const uint64 Mixed = (Ticks ^ Salt) * 0x9E3779B97F4A7C15ull;
		Stream.Initialize(static_cast<int32>(Mixed >> 32));
		bSeeded = true;
	}
	return Stream;
}

void FProcessRandomStream::Seed(int32 Seed)
{
	Stream.Initialize(Seed);
	bSeeded = true;
}

namespace
{
	FProcessRandomStream& CombatStream()
	{
		static FProcessRandomStream Rand(0);
		return Rand;
	}
}

FRandomStream& FVornRand::Stream()
{
	return CombatStream().Get();
}

void FVornRand::Seed(int32 Seed)
{
	CombatStream().Seed(Seed);
}
