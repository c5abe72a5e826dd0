#pragma once
// FGameplayAbilitySpec, an ability given to a component: the ability class (its default object), level, input id, source object,
// the instance that runs it and how many activations of it are running.
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <functional>

class FArchive;

class UGameplayAbility;

struct FGameplayAbilitySpecHandle
{
	FGameplayAbilitySpecHandle() = default;
	bool IsValid() const { return Handle != INDEX_NONE; }
	void GenerateNewHandle();
	int32 Get() const { return Handle; }
	FString ToString() const { return std::to_string(Handle); }
	void Serialize(FArchive& Ar);
	bool operator==(const FGameplayAbilitySpecHandle& O) const { return Handle == O.Handle; }
	bool operator!=(const FGameplayAbilitySpecHandle& O) const { return Handle != O.Handle; }

private:
	int32 Handle = INDEX_NONE;
};

template <> struct std::hash<FGameplayAbilitySpecHandle>
{
	size_t operator()(const FGameplayAbilitySpecHandle& H) const noexcept { return std::hash<int32>()(H.Get()); }
};

struct FGameplayAbilitySpec
{
	FGameplayAbilitySpec() = default;
	FGameplayAbilitySpec(TSubclassOf<UGameplayAbility> InAbilityClass, int32 InLevel = 1, int32 InInputID = INDEX_NONE,
		UObject* InSourceObject = nullptr);
	FGameplayAbilitySpec(UGameplayAbility* InAbility, int32 InLevel = 1, int32 InInputID = INDEX_NONE, UObject* InSourceObject = nullptr);

	FGameplayAbilitySpecHandle Handle;
	// The ability's class default object.
	UGameplayAbility* Ability = nullptr;
	int32 Level = 1;
	int32 InputID = INDEX_NONE;
	TWeakObjectPtr<UObject> SourceObject;
	// Running activations.
	uint8 ActiveCount = 0;
	bool InputPressed = false;
	// Cleared as soon as no activation runs any more.
	bool RemoveAfterActivation = false;
	// Waiting to be cleared once the component's ability list is unlocked.
	bool PendingRemove = false;
	// Ability tags added by this grant only.
	FGameplayTagContainer DynamicAbilityTags;

	bool IsActive() const { return Ability && ActiveCount > 0; }
	UObject* GetSourceObject() const { return SourceObject.Get(); }
	// The instance made when the ability was given.
	UGameplayAbility* GetPrimaryInstance() const;
	TArray<UGameplayAbility*> GetAbilityInstances() const;
	const FGameplayTagContainer& GetDynamicSpecSourceTags() const { return DynamicAbilityTags; }
	// What the owner's machine sees of a given ability: handle, ability class (its default object on the
	// reading end), level, input id, running activations and the grant's tags. Instances, the source
	// object and the removal flags stay with the server.
	void Serialize(FArchive& Ar);

private:
	friend class UAbilitySystemComponent;
	TObjectPtr<UGameplayAbility> PrimaryInstance;
};
