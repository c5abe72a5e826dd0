/*
 * Looks up active effects by handle and archives the list together with the version it is compared
 * by.
 */
#include "Engine/Abilities/ActiveGameplayEffectsContainer.h"

#include "Engine/Core/Archive.h"

const FActiveGameplayEffect* FActiveGameplayEffectsContainer::Find(FActiveGameplayEffectHandle Handle) const
{
	return const_cast<FActiveGameplayEffectsContainer*>(this)->Find(Handle);
}

FActiveGameplayEffect* FActiveGameplayEffectsContainer::Find(FActiveGameplayEffectHandle Handle)
{
	if (!Handle.IsValid()) return nullptr;
	// The result points into Effects, so do not keep it while entries are added or removed.
	for (FActiveGameplayEffect& Effect : Effects)
		if (Effect.Handle == Handle) return &Effect;
	return nullptr;
}

void FActiveGameplayEffectsContainer::Serialize(FArchive& Ar)
{
	Ar << Version << Effects;
	if (!Ar.IsLoading()) return;
	// A list that failed to read is dropped whole rather than kept half-read.
	if (Ar.IsError()) Effects.clear();
}
