#pragma once
// "Colmeia": the drone commander. Its passive works inside its abilities.
#include "Korvandrel/Units/VornCommander.h"

class AVornCommanderDroneOperator : public AVornCommander
{
	VORN_CLASS(AVornCommanderDroneOperator, AVornCommander)

public:
	AVornCommanderDroneOperator();
};
