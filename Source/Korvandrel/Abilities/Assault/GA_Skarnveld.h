#pragma once
// Assault passive: armour for every enemy near the Assault (buildings do not count), up to a cap. The
// commander (AVornCommanderAssault) recounts every 0.5 s from these values; the ability only describes it.
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class UGA_Skarnveld : public UVornGameplayAbility
{
	VORN_CLASS(UGA_Skarnveld, UVornGameplayAbility)

public:
	UGA_Skarnveld();
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	float Radius = 600.f;
	float ArmorPerEnemy = 1.f;
	float MaxArmor = 8.f;
};
