#pragma once
// An actor's movement as it crosses the network (bReplicateMovement): location and velocity to a tenth of
// a unit, rotation to 16 bits an axis. Two states that quantize alike compare equal, so jitter below the
// wire's precision sends nothing.
//
// On the wire: a mask byte, then only the components it names (zig-zag packed, so small numbers take few
// bytes). Absolute, an absent component is zero; as a delta (the mask's top bit) every present component
// is the difference from the state the same channel last carried, and an absent one did not change.
#include "Engine/Core/Archive.h"
#include "Engine/Core/Math.h"

// The wire's integers of one movement state.
struct FRepMovementQuantized
{
	int32 Location[3] = {0, 0, 0};
	uint16 Rotation[3] = {0, 0, 0};
	int32 Velocity[3] = {0, 0, 0};

	bool operator==(const FRepMovementQuantized& Other) const = default;
};

struct FRepMovement
{
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	FVector LinearVelocity = FVector::ZeroVector;

	// Absolute form only: a delta read here (no basis to apply it to) sets the archive's error.
	void Serialize(FArchive& Ar);
	bool operator==(const FRepMovement& Other) const;
	bool operator!=(const FRepMovement& Other) const { return !(*this == Other); }

	// The values exactly as a receiver will see them.
	FRepMovement Quantized() const;

	FRepMovementQuantized Quantize() const;
	static FRepMovement FromQuantized(const FRepMovementQuantized& Q);
	// Writes State, as a delta from Basis when one is given.
	static void WriteQuantized(FArchive& Ar, const FRepMovementQuantized& State, const FRepMovementQuantized* Basis);
	// Reads either form into Out; a delta needs Basis. False (and the archive's error) when the bytes do not read.
	static bool ReadQuantized(FArchive& Ar, FRepMovementQuantized& Out, const FRepMovementQuantized* Basis);
};
