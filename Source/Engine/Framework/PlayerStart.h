#pragma once
// A place where players begin, placed by the map. Its tag names the side or role it serves ("West",
// "East"); the game mode picks starts by tag.
#include "Engine/World/Actor.h"

class UCapsuleComponent;

class APlayerStart : public AActor
{
	VORN_CLASS(APlayerStart, AActor)

public:
	APlayerStart();

	FName PlayerStartTag;

	// The room a pawn needs at the start (radius 40, half height 92); it collides with nothing.
	UCapsuleComponent* GetCapsuleComponent() const;

private:
	TObjectPtr<UCapsuleComponent> CapsuleComponent;
};
