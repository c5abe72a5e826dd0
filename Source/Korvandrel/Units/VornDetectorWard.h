#pragma once
// The detector ward ("Drone Detector"): a shorter sight that reveals invisible enemy units in it.
#include "Korvandrel/Units/VornWardDrone.h"

class AVornDetectorWard : public AVornWardDrone
{
	VORN_CLASS(AVornDetectorWard, AVornWardDrone)

public:
	AVornDetectorWard();
};
