#pragma once
// The jammer kit item: a jammer zone at the clicked point within reach.
#include "Korvandrel/Economy/VornItemAbilities.h"

class AVornJammerZone;

class UGA_ItemJammerKit : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemJammerKit, UVornItemAbility)

public:
	UGA_ItemJammerKit();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;

	TSubclassOf<AVornJammerZone> ZoneClass;
	float Radius = 450.f;
	// Seconds.
	float Duration = 6.f;
};
