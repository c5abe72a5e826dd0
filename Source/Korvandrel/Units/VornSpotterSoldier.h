#pragma once
// The Sniper's soldier: it sees farther, and from the air (no line of sight needed).
#include "Korvandrel/Units/VornSquadSoldier.h"

class AVornSpotterSoldier : public AVornSquadSoldier
{
	VORN_CLASS(AVornSpotterSoldier, AVornSquadSoldier)

public:
	AVornSpotterSoldier();
};
