#pragma once
// Vectors that travel quantized: whole units for positions, a compact unit vector for directions. In
// memory they are plain vectors; only their wire form differs.
#include "Engine/Core/Archive.h"
#include "Engine/Core/Math.h"

struct FVector_NetQuantize : FVector
{
	constexpr FVector_NetQuantize() = default;
	constexpr FVector_NetQuantize(const FVector& V) : FVector(V) {}
	constexpr FVector_NetQuantize(double InX, double InY, double InZ) : FVector(InX, InY, InZ) {}
};

struct FVector_NetQuantizeNormal : FVector
{
	constexpr FVector_NetQuantizeNormal() = default;
	constexpr FVector_NetQuantizeNormal(const FVector& V) : FVector(V) {}
	constexpr FVector_NetQuantizeNormal(double InX, double InY, double InZ) : FVector(InX, InY, InZ) {}
};

// Each component rounded to the nearest whole unit (saturating at the int32 range).
inline FArchive& operator<<(FArchive& Ar, FVector_NetQuantize& V)
{
	auto Pack = [](double C) -> int32 {
		if (!(C == C)) return 0; // NaN
		return static_cast<int32>(FMath::Clamp(std::round(C), -2147483648.0, 2147483647.0));
	};
	int32 X = Pack(V.X), Y = Pack(V.Y), Z = Pack(V.Z);
	Ar << X << Y << Z;
	if (Ar.IsLoading()) V = FVector_NetQuantize(X, Y, Z);
	return Ar;
}

// Each component clamped to [-1, 1] and sent in 16 bits.
inline FArchive& operator<<(FArchive& Ar, FVector_NetQuantizeNormal& V)
{
	auto Pack = [](double C) -> int16 {
		if (!(C == C)) return 0; // NaN
		return static_cast<int16>(std::round(FMath::Clamp(C, -1.0, 1.0) * 32767.0));
	};
	int16 X = Pack(V.X), Y = Pack(V.Y), Z = Pack(V.Z);
	Ar << X << Y << Z;
	if (Ar.IsLoading()) V = FVector_NetQuantizeNormal(X / 32767.0, Y / 32767.0, Z / 32767.0);
	return Ar;
}
