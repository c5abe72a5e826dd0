#pragma once
// The ability-system component of every unit: the engine's component with the game's replication
// defaults and one query, the remaining cooldown of an ability slot.
#include "Engine/Abilities/AbilitySystemComponent.h"

class UVornAbilitySystemComponent : public UAbilitySystemComponent
{
	VORN_CLASS(UVornAbilitySystemComponent, UAbilitySystemComponent)

public:
	UVornAbilitySystemComponent();

	// Seconds left on the longest active effect granting CooldownTag (a slot's cooldown tag); 0 for the
	// none tag or when nothing matches. Clients that receive no active effects always read 0.
	float GetCooldownRemaining(FGameplayTag CooldownTag) const;
};
