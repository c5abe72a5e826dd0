#pragma once
// The active effects of one component, in application order. Read-only for everyone but the component:
//   for (const FActiveGameplayEffect& Effect : Component->GetActiveGameplayEffects()) ...
// The component replicates this list by its replication mode (all connections in Full mode, the owner's in
// Mixed mode, none in Minimal mode); Version changes whenever an entry is added, changed or removed, and
// two lists compare equal by it, so an unchanged list costs nothing to check.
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

	void Serialize(FArchive& Ar);
	bool operator==(const FActiveGameplayEffectsContainer& O) const { return Version == O.Version && Effects.size() == O.Effects.size(); }

private:
	friend class UAbilitySystemComponent;
	FActiveGameplayEffect* Find(FActiveGameplayEffectHandle Handle);
	void MarkChanged() { ++Version; }

	TArray<FActiveGameplayEffect> Effects;
	uint32 Version = 0;
};
