#pragma once
// The unarmed lane barracks ("Quartel"): the match flow counts the living barracks of each lane and side
// for the lane waves' stronger creeps and for its announcements. Sorted by position, the barracks of a
// lane alternate between two models.
#include "Korvandrel/Units/VornStructure.h"

class AVornBarracks : public AVornStructure
{
	VORN_CLASS(AVornBarracks, AVornStructure)

public:
	AVornBarracks();

	void BeginPlay() override;

	// Barracks of the same side and lane placed before this one (smaller x, or equal x and smaller y).
	int32 CountBarracksBefore() const;
};
