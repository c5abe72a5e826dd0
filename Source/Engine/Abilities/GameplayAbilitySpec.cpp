/*
 * Builds the records of granted abilities. The class constructor resolves the class to its default
 * object and hands over to the object constructor, which draws a fresh handle. The instance
 * getters both read PrimaryInstance.
 */
#include "Engine/Abilities/GameplayAbilitySpec.h"

#include "Engine/Abilities/GameplayAbility.h"

void FGameplayAbilitySpecHandle::GenerateNewHandle()
{
	// One counter serves the whole process and is raised before use, so the first handle is 1.
	static int32 NextHandle = 0;
	if (++NextHandle < 0) NextHandle = 1;
	Handle = NextHandle;
}

FGameplayAbilitySpec::FGameplayAbilitySpec(TSubclassOf<UGameplayAbility> InAbilityClass, int32 InLevel, int32 InInputID, UObject* InSourceObject)
	: FGameplayAbilitySpec(InAbilityClass ? static_cast<UGameplayAbility*>(InAbilityClass->GetDefaultObject()) : nullptr, InLevel, InInputID,
		  InSourceObject)
{
}

FGameplayAbilitySpec::FGameplayAbilitySpec(UGameplayAbility* InAbility, int32 InLevel, int32 InInputID, UObject* InSourceObject)
	: Ability(InAbility), Level(InLevel), InputID(InInputID), SourceObject(InSourceObject)
{
	Handle.GenerateNewHandle();
}

UGameplayAbility* FGameplayAbilitySpec::GetPrimaryInstance() const
{
	return PrimaryInstance.Get();
}

TArray<UGameplayAbility*> FGameplayAbilitySpec::GetAbilityInstances() const
{
	TArray<UGameplayAbility*> Instances;
	// An instance that is gone leaves the list empty, so callers never meet a null entry.
	if (UGameplayAbility* Instance = PrimaryInstance.Get()) Instances.push_back(Instance);
	return Instances;
}
