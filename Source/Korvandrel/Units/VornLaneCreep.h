#pragma once
// The rifleman of the lane waves ("Fuzileiro") and the base of every lane and neutral creep: an ordinary
// unit of the unit core that walks, picks targets, shoots and dies through it. Its class fixes its
// name, statistics and look, and the old balance values it reverts to with the bLegacyBalance setting.
#include "Korvandrel/Units/VornUnitBase.h"

class AVornLaneCreep : public AVornUnitBase
{
	VORN_CLASS(AVornLaneCreep, AVornUnitBase)

public:
	AVornLaneCreep();

	void ApplyLegacyBalance() override;

	// The pack soldier look: the base body and rifle, Fixed gear (short pack names), Scale, and the random
	// gear choices drawn from the visual seed. Each choice is {Chance, options}; an option lists parts.
	struct FGearChoice
	{
		float Chance = 1.f;
		TArray<TArray<const char*>> Options;
	};
	void SetSoldierLook(const TArray<const char*>& Fixed, float Scale, const TArray<FGearChoice>& Choices);
};
