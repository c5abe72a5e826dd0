#pragma once
// The light armoured car of the lane waves ("Blindado leve"): a cannon that hits buildings with its full
// damage and everything else with a share of it.
#include "Korvandrel/Units/VornLaneCreep.h"

class AVornLaneCreepSiege : public AVornLaneCreep
{
	VORN_CLASS(AVornLaneCreepSiege, AVornLaneCreep)

public:
	AVornLaneCreepSiege();

	float ModifyAttackDamage(AVornUnitBase* Target, float Damage, bool& bCritical) override;
};
