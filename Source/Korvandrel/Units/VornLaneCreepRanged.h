#pragma once
// The long-range shooter of the lane waves ("Atirador").
#include "Korvandrel/Units/VornLaneCreep.h"

class AVornLaneCreepRanged : public AVornLaneCreep
{
	VORN_CLASS(AVornLaneCreepRanged, AVornLaneCreep)

public:
	AVornLaneCreepRanged();
};
