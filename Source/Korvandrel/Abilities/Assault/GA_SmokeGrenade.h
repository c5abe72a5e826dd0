#pragma once
// Assault W: a smoke cloud at the clicked point that hides and protects the Assault's own side.
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class AVornSmokeCloud;

class UGA_SmokeGrenade : public UVornGameplayAbility
{
	VORN_CLASS(UGA_SmokeGrenade, UVornGameplayAbility)

public:
	UGA_SmokeGrenade();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TSubclassOf<AVornSmokeCloud> CloudClass;
	float Radius = 350.f;
	// Seconds.
	float Duration = 6.f;
};
