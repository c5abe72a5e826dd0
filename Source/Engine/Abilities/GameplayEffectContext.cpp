/*
 * Records who and what caused an effect and hands it back as typed pointers. The references are
 * weak, so a context that outlives its actors does not keep them alive.
 */
#include "Engine/Abilities/GameplayEffectContext.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/AbilitySystemGlobals.h"
#include "Engine/Abilities/GameplayAbility.h"
#include "Engine/World/Actor.h"

void FGameplayEffectContext::AddInstigator(AActor* InInstigator, AActor* InEffectCauser)
{
	Instigator = InInstigator;
	EffectCauser = InEffectCauser;
	// Looked up once, here: a component the instigator gains later is not seen until AddInstigator
	// runs again.
	InstigatorAbilitySystemComponent = UAbilitySystemGlobals::GetAbilitySystemComponentFromActor(InInstigator);
}

AActor* FGameplayEffectContext::GetInstigator() const
{
	return Cast<AActor>(Instigator.Get());
}

AActor* FGameplayEffectContext::GetEffectCauser() const
{
	return Cast<AActor>(EffectCauser.Get());
}

UAbilitySystemComponent* FGameplayEffectContext::GetInstigatorAbilitySystemComponent() const
{
	return Cast<UAbilitySystemComponent>(InstigatorAbilitySystemComponent.Get());
}

const UGameplayAbility* FGameplayEffectContext::GetAbilityInstance_NotReplicated() const
{
	return Cast<UGameplayAbility>(AbilityInstance.Get());
}

void FGameplayEffectContext::SetAbility(const UGameplayAbility* InAbility, int32 InAbilityLevel)
{
	AbilityInstance = InAbility;
	AbilityLevel = InAbilityLevel;
}

FGameplayEffectContextHandle FGameplayEffectContextHandle::Duplicate() const
{
	// An invalid handle duplicates to another invalid one, not to an empty context.
	if (!Data) return FGameplayEffectContextHandle();
	// The copy refers to the same actors, but later changes to either context leave the other
	// alone.
	return FGameplayEffectContextHandle(std::make_shared<FGameplayEffectContext>(*Data));
}
