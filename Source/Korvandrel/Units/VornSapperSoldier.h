#pragma once
// The Engineer's soldier: standing still and not attacking, it repairs allied structures near it.
#include "Korvandrel/Units/VornSquadSoldier.h"

class AVornSapperSoldier : public AVornSquadSoldier
{
	VORN_CLASS(AVornSapperSoldier, AVornSquadSoldier)

public:
	AVornSapperSoldier();
	void BeginPlay() override;
};
