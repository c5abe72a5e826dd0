#pragma once
// "Mira": the long-range commander. Standing still it steadies (more range, one precise step less);
// its special ammunition burns or strips armour on every hit.
#include "Korvandrel/Units/VornCommander.h"

class AVornCommanderSniper : public AVornCommander
{
	VORN_CLASS(AVornCommanderSniper, AVornCommander)

public:
	AVornCommanderSniper();
	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	int32 GetPrecisionStepsNeeded() const override;
	float ModifyAttackDamage(AVornUnitBase* Target, float Damage, bool& bCritical) override;
	void OnAttackHit(AVornUnitBase* Target, float Damage) override;
	EVornShotFX GetShotFX(const AVornUnitBase* Target) const override;

	EVornSpecialAmmo GetAmmoMode() const { return AmmoMode; }
	bool IsSteady() const { return bSteady; }
	// Server: flips between Incendiary and Piercing (the special-ammo ability's cast).
	void ToggleAmmoMode();
	// Server, every 0.25 s: the steady stance after standing still long enough.
	void UpdateSteadyAim();
	// Enters or leaves the steady stance: the range bonus and State.Steady come and go with it.
	void SetSteady(bool bNowSteady, float RangeBonus);

	// Replicated.
	EVornSpecialAmmo AmmoMode = EVornSpecialAmmo::Incendiary;
	FTimerHandle SteadyTimer;
	FActiveGameplayEffectHandle RangePassiveEffect;
	float StillTime = 0.f;
	// Replicated.
	bool bSteady = false;
};
