#pragma once
// "Cruz": the medic commander, whose squad carries stretchers. Its passive works inside its abilities.
#include "Korvandrel/Units/VornCommander.h"

class AVornCommanderMedic : public AVornCommander
{
	VORN_CLASS(AVornCommanderMedic, AVornCommander)

public:
	AVornCommanderMedic();
};
