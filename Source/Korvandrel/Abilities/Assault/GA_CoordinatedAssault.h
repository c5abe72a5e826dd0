#pragma once
// Assault R: the Assault and its living squad attack faster and shrug off slows for a few seconds; the
// soldiers also get armour. A countdown badge shows over each of them.
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class UGA_CoordinatedAssault : public UVornGameplayAbility
{
	VORN_CLASS(UGA_CoordinatedAssault, UVornGameplayAbility)

public:
	UGA_CoordinatedAssault();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// Attack-speed points per level.
	TArray<float> AttackSpeedBonus{40.f, 60.f, 80.f};
	// Seconds.
	float Duration = 8.f;
	float SoldierArmorBonus = 5.f;
};
