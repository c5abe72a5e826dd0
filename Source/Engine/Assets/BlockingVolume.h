#pragma once
// An invisible box that units cannot pass: obstacles of test maps and walls the map's art does not
// show. The collision scene treats its box as solid.
#include "Engine/Assets/Volume.h"

class ABlockingVolume : public AVolume
{
	VORN_CLASS(ABlockingVolume, AVolume)
};
