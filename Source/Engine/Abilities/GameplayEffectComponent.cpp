/*
 * Finds a component's effect through its outer, which CreateDefaultSubobject sets to the effect.
 */
#include "Engine/Abilities/GameplayEffectComponent.h"

#include "Engine/Abilities/GameplayEffect.h"

VORN_IMPLEMENT_CLASS(UGameplayEffectComponent)

UGameplayEffect* UGameplayEffectComponent::GetOwner() const
{
	return GetTypedOuter<UGameplayEffect>();
}
