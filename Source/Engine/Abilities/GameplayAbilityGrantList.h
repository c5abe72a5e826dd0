#pragma once
// FGameplayAbilitySpecContainer, the abilities given to a component, in the order they were given. The component sends the list to the
// owner's connection; Version moves with every MarkAbilitySpecDirty, and two lists compare equal by it,
// so an unchanged list costs nothing to check.
#include "Engine/Abilities/GameplayAbilityGrant.h"

class FArchive;

struct FGameplayAbilitySpecContainer
{
	TArray<FGameplayAbilitySpec> Items;
	uint32 Version = 0;

	void Serialize(FArchive& Ar);
	bool operator==(const FGameplayAbilitySpecContainer& O) const { return Version == O.Version && Items.size() == O.Items.size(); }
};
