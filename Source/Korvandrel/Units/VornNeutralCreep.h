#pragma once
// The creep that guards a neutral camp ("Desertor"); it belongs to the neutral side and does not grow
// with level.
#include "Korvandrel/Units/VornLaneCreep.h"

class AVornNeutralCreep : public AVornLaneCreep
{
	VORN_CLASS(AVornNeutralCreep, AVornLaneCreep)

public:
	AVornNeutralCreep();
};
