#pragma once
// What an attribute set hears about one executed modifier: the application that executed, the evaluated modifier
// (attribute, operation, magnitude) and the component it executed on.
#include "Engine/Abilities/GameplayEffectApplication.h"

class UAbilitySystemComponent;

struct FGameplayEffectModCallbackData
{
	FGameplayEffectModCallbackData(const FGameplayEffectSpec& InEffectSpec, FGameplayModifierEvaluatedData& InEvaluatedData,
		UAbilitySystemComponent& InTarget)
		: EffectSpec(InEffectSpec), EvaluatedData(InEvaluatedData), Target(InTarget) {}

	const FGameplayEffectSpec& EffectSpec;
	FGameplayModifierEvaluatedData& EvaluatedData;
	UAbilitySystemComponent& Target;
};
