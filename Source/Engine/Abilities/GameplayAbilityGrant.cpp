/*
 * Gives each granted ability its handle and writes or reads the grant through an archive. A spec
 * built from a class or an ability object takes a new handle at once, while a default-built one
 * stays invalid until it is filled in.
 */
#include "Engine/Abilities/GameplayAbilityGrant.h"

#include "Engine/Abilities/GameplayAbility.h"
#include "Engine/Net/NetSerialization.h"

void FGameplayAbilitySpecHandle::GenerateNewHandle()
{
	// One counter serves all grants: the first handle is 1, the next 2.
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
	// The list holds one entry at most and is empty while no instance exists.
	if (UGameplayAbility* Instance = PrimaryInstance.Get()) Instances.push_back(Instance);
	return Instances;
}

void FGameplayAbilitySpecHandle::Serialize(FArchive& Ar)
{
	Ar << Handle;
}

void FGameplayAbilitySpec::Serialize(FArchive& Ar)
{
	UClass* AbilityClass = Ability ? Ability->GetClass() : nullptr;
	// This order is the data format, shared by writing and reading.
	Ar << Handle << AbilityClass << Level << InputID << ActiveCount << DynamicAbilityTags;
	if (!Ar.IsLoading()) return;
	// The class is checked before the cast; an unsuitable or null one leaves Ability null, and
	// IsActive() then returns false whatever ActiveCount says.
	Ability = AbilityClass && AbilityClass->IsChildOf(UGameplayAbility::StaticClass())
		? static_cast<UGameplayAbility*>(AbilityClass->GetDefaultObject()) : nullptr;
}
