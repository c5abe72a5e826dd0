#pragma once
// The drone hangar ("Hangar de Drones"): a neutral, heavily armoured objective that shoots at any unit of
// either side in its range. The match flow pays the side that destroys it and brings it back later.
#include "Korvandrel/Units/VornStructure.h"

class AVornHangar : public AVornStructure
{
	VORN_CLASS(AVornHangar, AVornStructure)

public:
	AVornHangar();

	// Gold for each player of the side that destroys it.
	int32 TeamGold = 200;
	// The delay before it comes back is uniform in [RespawnMinSeconds, RespawnMaxSeconds].
	float RespawnMinSeconds = 480.f;
	float RespawnMaxSeconds = 660.f;
};
