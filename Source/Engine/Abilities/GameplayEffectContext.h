#pragma once
// Who and what caused an effect: the instigator (the actor credited with it), the effect causer (the actor
// that physically applied it, a projectile or the caster), a source object, and the ability behind it.
// An application keeps its context by handle; copies of it share one context.
#include "Engine/Object/WeakObjectPtr.h"

#include <memory>

class AActor;
class UAbilitySystemComponent;
class UGameplayAbility;

class FGameplayEffectContext
{
public:
	// Sets both actors and looks up the instigator's ability-system component.
	void AddInstigator(AActor* InInstigator, AActor* InEffectCauser);
	AActor* GetInstigator() const;
	AActor* GetOriginalInstigator() const { return GetInstigator(); }
	AActor* GetEffectCauser() const;
	UAbilitySystemComponent* GetInstigatorAbilitySystemComponent() const;
	UAbilitySystemComponent* GetOriginalInstigatorAbilitySystemComponent() const { return GetInstigatorAbilitySystemComponent(); }

	void AddSourceObject(const UObject* NewSourceObject) { SourceObject = NewSourceObject; }
	UObject* GetSourceObject() const { return SourceObject.Get(); }

	void SetAbility(const UGameplayAbility* InAbility, int32 InAbilityLevel);
	const UGameplayAbility* GetAbilityInstance_NotReplicated() const;
	int32 GetAbilityLevel() const { return AbilityLevel; }

private:
	FWeakObjectPtr Instigator;
	FWeakObjectPtr EffectCauser;
	FWeakObjectPtr InstigatorAbilitySystemComponent;
	FWeakObjectPtr SourceObject;
	FWeakObjectPtr AbilityInstance;
	int32 AbilityLevel = 1;
};

struct FGameplayEffectContextHandle
{
	FGameplayEffectContextHandle() = default;
	explicit FGameplayEffectContextHandle(std::shared_ptr<FGameplayEffectContext> InData) : Data(std::move(InData)) {}
	static FGameplayEffectContextHandle MakeNew() { return FGameplayEffectContextHandle(std::make_shared<FGameplayEffectContext>()); }

	bool IsValid() const { return Data != nullptr; }
	FGameplayEffectContext* Get() const { return Data.get(); }
	// A separate copy (a handle copy shares the context).
	FGameplayEffectContextHandle Duplicate() const;

	// Forwarders; harmless on an invalid handle.
	void AddInstigator(AActor* InInstigator, AActor* InEffectCauser) const
	{
		if (Data) Data->AddInstigator(InInstigator, InEffectCauser);
	}
	AActor* GetInstigator() const { return Data ? Data->GetInstigator() : nullptr; }
	AActor* GetOriginalInstigator() const { return Data ? Data->GetOriginalInstigator() : nullptr; }
	AActor* GetEffectCauser() const { return Data ? Data->GetEffectCauser() : nullptr; }
	UAbilitySystemComponent* GetInstigatorAbilitySystemComponent() const { return Data ? Data->GetInstigatorAbilitySystemComponent() : nullptr; }
	void AddSourceObject(const UObject* NewSourceObject) const
	{
		if (Data) Data->AddSourceObject(NewSourceObject);
	}
	UObject* GetSourceObject() const { return Data ? Data->GetSourceObject() : nullptr; }

	bool operator==(const FGameplayEffectContextHandle& O) const { return Data == O.Data; }

private:
	std::shared_ptr<FGameplayEffectContext> Data;
};
