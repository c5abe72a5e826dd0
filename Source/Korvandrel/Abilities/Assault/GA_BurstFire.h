#pragma once
// Assault E: a burst of rifle fire in a cone ahead, announced on the ground during its wind-up. Every
// enemy (not buildings) inside when it fires takes the same damage; tracers go to the first hits and the
// rest spread across the cone.
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class UGA_BurstFire : public UVornGameplayAbility
{
	VORN_CLASS(UGA_BurstFire, UVornGameplayAbility)

public:
	UGA_BurstFire();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// The cone's length: the scaled ConeRange, and never shorter than the caster's own attack reach.
	float GetConeLength(const AVornUnitBase* Caster) const;
	// Damage to each unit hit: the level's Damage plus a share of the caster's attack (55 without one).
	float GetBurstDamage(const AVornUnitBase* Caster, int32 Level) const;

	TArray<float> Damage{50.f, 85.f, 120.f, 155.f};
	float AttackDamageFraction = 1.f;
	float ConeRange = 320.f;
	// Degrees.
	float ConeHalfAngle = 35.f;
	int32 TracerCount = 5;
};
