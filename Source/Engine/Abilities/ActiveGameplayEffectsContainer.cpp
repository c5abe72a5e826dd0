#include "Engine/Abilities/ActiveGameplayEffectsContainer.h"

const FActiveGameplayEffect* FActiveGameplayEffectsContainer::Find(FActiveGameplayEffectHandle Handle) const
{
	return const_cast<FActiveGameplayEffectsContainer*>(this)->Find(Handle);
}

FActiveGameplayEffect* FActiveGameplayEffectsContainer::Find(FActiveGameplayEffectHandle Handle)
{
	if (!Handle.IsValid()) return nullptr;
	for (FActiveGameplayEffect& Effect : Effects)
		if (Effect.Handle == Handle) return &Effect;
	return nullptr;
}
