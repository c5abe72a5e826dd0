#pragma once
// An actor's movement as it crosses the network (bReplicateMovement): location and velocity to a tenth of
// a unit (packed, so small numbers take few bytes), rotation to 16 bits an axis. Two states that quantize alike compare equal, so jitter below the
// wire's precision sends nothing.
#include "Engine/Core/Archive.h"
#include "Engine/Core/Math.h"

struct FRepMovement
{
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	FVector LinearVelocity = FVector::ZeroVector;

	void Serialize(FArchive& Ar);
	bool operator==(const FRepMovement& Other) const;
	bool operator!=(const FRepMovement& Other) const { return !(*this == Other); }

	// The values exactly as a receiver will see them.
	FRepMovement Quantized() const;
};
