#pragma once
// An actor that holds information rather than standing in the world: hidden, without collision, placed
// nowhere in particular (game mode, game state, player states).
#include "Engine/World/Actor.h"

class AInfo : public AActor
{
	VORN_CLASS(AInfo, AActor)

public:
	AInfo();
};
