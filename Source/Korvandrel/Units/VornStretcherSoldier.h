#pragma once
// The Medic's soldier: every second it heals the live allies around it.
#include "Korvandrel/Units/VornSquadSoldier.h"

class AVornStretcherSoldier : public AVornSquadSoldier
{
	VORN_CLASS(AVornStretcherSoldier, AVornSquadSoldier)

public:
	AVornStretcherSoldier();
	void BeginPlay() override;
};
