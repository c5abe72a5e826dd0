#pragma once
// ASpectatorPawn, a bodiless pawn for players who only watch, and the default pawn of a game mode that names none:
// a small sphere that collides with nothing.
#include "Engine/Framework/Pawn.h"

class USphereComponent;

class ASpectatorPawn : public APawn
{
	VORN_CLASS(ASpectatorPawn, APawn)

public:
	ASpectatorPawn();

	USphereComponent* GetCollisionComponent() const;

private:
	TObjectPtr<USphereComponent> CollisionComponent;
};
