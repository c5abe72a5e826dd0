#pragma once
// A gameplay effect defined in code: a subclass constructor fills the class default object (duration,
// period, modifiers, granted tags through components, stacking), and appliers use the class through an application record
// (FGameplayEffectSpec) that carries the level, the context and the set-by-caller values.
#include "Engine/Abilities/GameplayEffectComponent.h"
#include "Engine/Abilities/GameplayEffectTypes.h"
#include "Engine/Object/WeakObjectPtr.h"

struct FGameplayEffectSpec;

enum class EGameplayEffectDurationType : uint8
{
	// Executes once on application and leaves nothing behind.
	Instant,
	// Stays until removed.
	Infinite,
	// Stays for DurationMagnitude seconds.
	HasDuration,
};

enum class EGameplayEffectStackingType : uint8
{
	// Every application is an active effect of its own.
	None,
	// One stack per instigator's component.
	AggregateBySource,
	// One stack on the target, whoever applies it.
	AggregateByTarget,
};

enum class EGameplayEffectStackingDurationPolicy : uint8
{
	RefreshOnSuccessfulApplication,
	NeverRefresh,
};

enum class EGameplayEffectStackingPeriodPolicy : uint8
{
	ResetOnSuccessfulApplication,
	NeverReset,
};

enum class EGameplayEffectStackingExpirationPolicy : uint8
{
	ClearEntireStack,
	RemoveSingleStackAndRefreshDuration,
	RefreshDuration,
};

enum class EGameplayEffectMagnitudeCalculation : uint8
{
	ScalableFloat,
	SetByCaller,
};

// A number that may scale with the effect level; this game's effects use flat values.
struct FScalableFloat
{
	FScalableFloat() = default;
	FScalableFloat(float InValue) : Value(InValue) {}
	float GetValueAtLevel(float /*Level*/) const { return Value; }
	float Value = 0.f;
};

// A magnitude the applier supplies with the application, by name (or by tag).
struct FSetByCallerFloat
{
	FName DataName;
	FGameplayTag DataTag;
};

class FGameplayEffectModifierMagnitude
{
public:
	FGameplayEffectModifierMagnitude() = default;
	FGameplayEffectModifierMagnitude(const FScalableFloat& Value)
		: MagnitudeCalculationType(EGameplayEffectMagnitudeCalculation::ScalableFloat), ScalableFloatMagnitude(Value) {}
	FGameplayEffectModifierMagnitude(const FSetByCallerFloat& Value)
		: MagnitudeCalculationType(EGameplayEffectMagnitudeCalculation::SetByCaller), SetByCallerMagnitude(Value) {}

	EGameplayEffectMagnitudeCalculation GetMagnitudeCalculationType() const { return MagnitudeCalculationType; }
	const FScalableFloat& GetScalableFloat() const { return ScalableFloatMagnitude; }
	const FSetByCallerFloat& GetSetByCallerFloat() const { return SetByCallerMagnitude; }
	// The magnitude for that application. A set-by-caller value it lacks gives Default and false.
	bool AttemptCalculateMagnitude(const FGameplayEffectSpec& Spec, float& OutMagnitude, float Default = 0.f) const;

private:
	EGameplayEffectMagnitudeCalculation MagnitudeCalculationType = EGameplayEffectMagnitudeCalculation::ScalableFloat;
	FScalableFloat ScalableFloatMagnitude;
	FSetByCallerFloat SetByCallerMagnitude;
};

struct FGameplayModifierInfo
{
	FGameplayAttribute Attribute;
	EGameplayModOp::Type ModifierOp = EGameplayModOp::AddBase;
	FGameplayEffectModifierMagnitude ModifierMagnitude;
};

// Tags an effect grants: Added minus Removed, combined in CombinedTags.
struct FInheritedTagContainer
{
	FGameplayTagContainer CombinedTags;
	FGameplayTagContainer Added;
	FGameplayTagContainer Removed;

	void AddTag(const FGameplayTag& TagToAdd);
	void RemoveTag(const FGameplayTag& TagToRemove);
	void UpdateInheritedTagProperties(const FInheritedTagContainer* Parent);
};

class UGameplayEffect : public UObject
{
	VORN_CLASS(UGameplayEffect, UObject)

public:
	static constexpr float INFINITE_DURATION = -1.f;
	static constexpr float INSTANT_APPLICATION = 0.f;
	static constexpr float NO_PERIOD = 0.f;

	EGameplayEffectDurationType DurationPolicy = EGameplayEffectDurationType::Instant;
	// Seconds, for HasDuration.
	FGameplayEffectModifierMagnitude DurationMagnitude;
	// Seconds between executions; 0 is not periodic. A periodic effect executes its modifiers on the base
	// value each period instead of modifying the current value.
	FScalableFloat Period;
	bool bExecutePeriodicEffectOnApplication = true;
	TArray<FGameplayModifierInfo> Modifiers;

	EGameplayEffectStackingType StackingType = EGameplayEffectStackingType::None;
	// 0 is no limit.
	int32 StackLimitCount = 0;
	EGameplayEffectStackingDurationPolicy StackDurationRefreshPolicy = EGameplayEffectStackingDurationPolicy::RefreshOnSuccessfulApplication;
	EGameplayEffectStackingPeriodPolicy StackPeriodResetPolicy = EGameplayEffectStackingPeriodPolicy::ResetOnSuccessfulApplication;
	EGameplayEffectStackingExpirationPolicy StackExpirationPolicy = EGameplayEffectStackingExpirationPolicy::ClearEntireStack;

	// Tags granted to the target while the effect is active (the older field; components add to it).
	FInheritedTagContainer InheritableOwnedTagsContainer;
	// Behaviour chunks of the effect, owned by it.
	TArray<UGameplayEffectComponent*> GEComponents;

	// Creates a subobject of this effect (components in constructors).
	template <class T> T* CreateDefaultSubobject(FName SubobjectName)
	{
		return NewObject<T>(this, nullptr, SubobjectName);
	}
	template <class T> T& AddComponent()
	{
		T* Component = CreateDefaultSubobject<T>(NAME_None);
		GEComponents.push_back(Component);
		return *Component;
	}
	template <class T> T& FindOrAddComponent()
	{
		if (T* Found = FindComponent<T>()) return *Found;
		return AddComponent<T>();
	}
	template <class T> T* FindComponent() const
	{
		for (UGameplayEffectComponent* Component : GEComponents)
			if (T* Typed = Cast<T>(Component)) return Typed;
		return nullptr;
	}

	// Every tag the effect grants its target: the owned-tags container and every component's tags.
	const FGameplayTagContainer& GetGrantedTags() const;

private:
	mutable FGameplayTagContainer CachedGrantedTags;
};
