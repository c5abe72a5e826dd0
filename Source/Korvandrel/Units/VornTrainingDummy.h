#pragma once
// The tutorial's training target ("Alvo de treino"): it stands still, never fights back, does not heal
// and pays no bounty.
#include "Korvandrel/Units/VornNeutralCreep.h"

class AVornTrainingDummy : public AVornNeutralCreep
{
	VORN_CLASS(AVornTrainingDummy, AVornNeutralCreep)

public:
	AVornTrainingDummy();
};
