/*
 * Links an attribute set to its actor and component, and routes value changes through the
 * component when the set is registered. The weak component pointer is tried first for the
 * component, the outer first for the actor.
 */
#include "Engine/Abilities/AttributeSet.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/AbilitySystemGlobals.h"
#include "Engine/World/Actor.h"

VORN_IMPLEMENT_CLASS(UAttributeSet)

AActor* UAttributeSet::GetOwningActor() const
{
	if (AActor* Actor = GetTypedOuter<AActor>()) return Actor;
	// Reads the pointer directly: GetOwningAbilitySystemComponent falls back to this method, so
	// calling it here could recurse without end.
	if (UAbilitySystemComponent* Component = OwningAbilitySystemComponent.Get()) return Component->GetOwner();
	return nullptr;
}

UAbilitySystemComponent* UAttributeSet::GetOwningAbilitySystemComponent() const
{
	if (UAbilitySystemComponent* Component = OwningAbilitySystemComponent.Get()) return Component;
	// Reached without a registered component, so the result can still be non-null if the actor has
	// one.
	return UAbilitySystemGlobals::GetAbilitySystemComponentFromActor(GetOwningActor());
}

const FGameplayAbilityActorInfo* UAttributeSet::GetActorInfo() const
{
	const UAbilitySystemComponent* Component = GetOwningAbilitySystemComponent();
	return Component ? Component->AbilityActorInfo.get() : nullptr;
}

void UAttributeSet::SetAttributeBaseValue(const FGameplayAttribute& Attribute, FGameplayAttributeData& Data, float NewValue)
{
	UAbilitySystemComponent* Component = OwningAbilitySystemComponent.Get();
	if (Component && Component->HasAttributeSetForAttribute(Attribute))
	{
		Component->SetNumericAttributeBase(Attribute, NewValue);
		return;
	}
	// Both values are written because the generated getter reads the current one.
	Data.SetBaseValue(NewValue);
	Data.SetCurrentValue(NewValue);
}

void UAttributeSet::NotifyAttributeReplicated(const FGameplayAttribute& Attribute, const FGameplayAttributeData& NewValue,
	const FGameplayAttributeData& OldValue)
{
	if (UAbilitySystemComponent* Component = GetOwningAbilitySystemComponent())
		Component->SetBaseAttributeValueFromReplication(Attribute, NewValue, OldValue);
}
