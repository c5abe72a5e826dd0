#pragma once
// The air-support radio (the hangar's prize): calls an air strike on a point the caller's side can see,
// unless the side already has one in the air.
#include "Korvandrel/Economy/VornItemAbilities.h"

class UGA_ItemAirstrike : public UVornItemAbility
{
	VORN_CLASS(UGA_ItemAirstrike, UVornItemAbility)

public:
	UGA_ItemAirstrike();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
};
