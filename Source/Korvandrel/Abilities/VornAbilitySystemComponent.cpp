#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornAbilitySystemComponent)

UVornAbilitySystemComponent::UVornAbilitySystemComponent()
{
	// Active effects reach nobody until the unit gets a player owner, which switches to Mixed so that
	// only that player's machine sees its own units' cooldowns and statuses.
	SetReplicationMode(EGameplayEffectReplicationMode::Minimal);
	SetIsReplicatedByDefault(true);
}

float UVornAbilitySystemComponent::GetCooldownRemaining(FGameplayTag CooldownTag) const
{
	if (!CooldownTag.IsValid()) return 0.f;
	const FGameplayEffectQuery Query = FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(FGameplayTagContainer(CooldownTag));
	float Longest = 0.f;
	for (const float Remaining : GetActiveEffectsTimeRemaining(Query)) Longest = std::max(Longest, Remaining);
	return Longest;
}
