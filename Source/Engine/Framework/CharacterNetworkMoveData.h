#pragma once
// One move as a client would send it for a character it controls: when it was made, the input
// acceleration, where the client ended up and in which mode. Characters here are driven by the server,
// so the server's movement decides what (if anything) to do with it.
#include "Engine/Core/Math.h"

class FArchive;

struct FCharacterNetworkMoveData
{
	float TimeStamp = 0.f;
	FVector Acceleration = FVector::ZeroVector;
	FVector Location = FVector::ZeroVector;
	FRotator ControlRotation = FRotator::ZeroRotator;
	uint8 MovementMode = 0;

	void Serialize(FArchive& Ar);
};
