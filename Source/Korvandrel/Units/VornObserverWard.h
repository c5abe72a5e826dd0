#pragma once
// The observer ward ("Drone Observador"): vision for six minutes.
#include "Korvandrel/Units/VornWardDrone.h"

class AVornObserverWard : public AVornWardDrone
{
	VORN_CLASS(AVornObserverWard, AVornWardDrone)

public:
	AVornObserverWard();
};
