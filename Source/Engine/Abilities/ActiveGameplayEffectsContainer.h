#pragma once
// The active effects of one component, in application order. Read-only for everyone but the component:
//   for (const FActiveGameplayEffect& Effect : Component->GetActiveGameplayEffects()) ...
// Replication: this list is what the net layer sends (all of it in Full mode, to the owner in Mixed mode,
// to nobody in Minimal mode); Version changes whenever an entry is added, changed or removed.
#include "Engine/Abilities/ActiveGameplayEffect.h"

class FActiveGameplayEffectsContainer
{
public:
	int32 Num() const { return static_cast<int32>(Effects.size()); }
	bool IsEmpty() const { return Effects.empty(); }
	auto begin() const { return Effects.cbegin(); }
	auto end() const { return Effects.cend(); }
	const FActiveGameplayEffect* Find(FActiveGameplayEffectHandle Handle) const;
	uint32 GetVersion() const { return Version; }

private:
	friend class UAbilitySystemComponent;
	FActiveGameplayEffect* Find(FActiveGameplayEffectHandle Handle);
	void MarkChanged() { ++Version; }

	TArray<FActiveGameplayEffect> Effects;
	uint32 Version = 0;
};
