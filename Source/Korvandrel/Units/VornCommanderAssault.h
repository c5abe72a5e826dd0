#pragma once
// "Martelo": the close-range commander. Its passive gives armour for each live enemy unit around it.
#include "Korvandrel/Units/VornCommander.h"

class AVornCommanderAssault : public AVornCommander
{
	VORN_CLASS(AVornCommanderAssault, AVornCommander)

public:
	AVornCommanderAssault();
	void BeginPlay() override;

	// Server, every 0.5 s: armour bonus from the enemies (structures excluded) within the passive's radius.
	void UpdateArmorPassive();
	// Replaces the passive's armour effect with one of Bonus (none at 0).
	void SetArmorPassiveBonus(float Bonus);

	FTimerHandle ArmorPassiveTimer;
	FActiveGameplayEffectHandle ArmorPassiveEffect;
	float ArmorPassiveBonus = 0.f;
};
