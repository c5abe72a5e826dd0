#pragma once
// FGameplayEffectSpec, one application of a gameplay effect class: the effect's default object, the level, the context, the
// values the applier sets by name, and the tags this application grants on top of the class's own.
// Magnitudes and the duration are evaluated when it is applied.
#include "Engine/Abilities/GameplayEffectContext.h"
#include "Engine/Abilities/GameplayEffectTypes.h"

#include <memory>

class UGameplayEffect;

struct FGameplayEffectSpec
{
	FGameplayEffectSpec() = default;
	FGameplayEffectSpec(const UGameplayEffect* InDef, const FGameplayEffectContextHandle& InEffectContext, float InLevel = 1.f);

	// The effect's class default object.
	const UGameplayEffect* Def = nullptr;
	// Tags granted by this application only, on top of the class's granted tags.
	FGameplayTagContainer DynamicGrantedTags;
	TMap<FName, float> SetByCallerNameMagnitudes;
	TMap<FGameplayTag, float> SetByCallerTagMagnitudes;

	float GetLevel() const { return Level; }
	void SetLevel(float InLevel) { Level = InLevel; }
	const FGameplayEffectContextHandle& GetContext() const { return EffectContext; }
	const FGameplayEffectContextHandle& GetEffectContext() const { return EffectContext; }
	void SetContext(const FGameplayEffectContextHandle& NewContext) { EffectContext = NewContext; }

	void SetSetByCallerMagnitude(FName DataName, float Magnitude);
	void SetSetByCallerMagnitude(FGameplayTag DataTag, float Magnitude);
	// The value set under DataName; DefaultIfNotFound (and a warning when asked) when it was never set.
	float GetSetByCallerMagnitude(FName DataName, bool bWarnIfNotFound = true, float DefaultIfNotFound = 0.f) const;
	float GetSetByCallerMagnitude(FGameplayTag DataTag, bool bWarnIfNotFound = true, float DefaultIfNotFound = 0.f) const;
	// Quiet lookups: false (and Out = Default) when the value was never set.
	bool FindSetByCallerMagnitude(FName DataName, float& OutMagnitude, float Default = 0.f) const;
	bool FindSetByCallerMagnitude(FGameplayTag DataTag, float& OutMagnitude, float Default = 0.f) const;
	// Values of Other overwrite ours; ours that Other lacks stay.
	void MergeSetByCallerMagnitudes(const FGameplayEffectSpec& Other);

	// Seconds: the evaluated duration (INFINITE_DURATION for infinite effects, 0 for instant ones).
	float GetDuration() const { return Duration; }
	// A duration fixed by the applier; it survives re-evaluation.
	void SetDuration(float NewDuration, bool bLockDuration);
	float GetPeriod() const;
	int32 GetStackCount() const { return StackCount; }
	void SetStackCount(int32 NewStackCount) { StackCount = NewStackCount < 1 ? 1 : NewStackCount; }

	// Evaluates the duration and every modifier magnitude. A set-by-caller value the applier did not set
	// counts as 0, and each such name is reported once per evaluation.
	void CalculateModifierMagnitudes();
	// The evaluated magnitude of modifier ModifierIndex; with stacks: AddBase x stacks, MultiplyAdditive
	// 1 + (factor - 1) x stacks, Override as it is.
	float GetModifierMagnitude(int32 ModifierIndex, bool bFactorInStackCount) const;
	// The class's granted tags plus this application's.
	void GetAllGrantedTags(FGameplayTagContainer& OutContainer) const;
	// "GE_Slow" style name of the effect class, "None" without one.
	FString GetEffectName() const;
	// What another machine needs to read the application: the effect class (its default object on the
	// reading end), level, evaluated duration, stacks and this application's granted tags. The context,
	// set-by-caller values and modifier magnitudes stay where the effect was applied.
	void Serialize(FArchive& Ar);

private:
	void WarnMissingSetByCaller(const FString& DataName, float UsedValue) const;

	FGameplayEffectContextHandle EffectContext;
	TArray<float> ModifierMagnitudes;
	float Level = 1.f;
	float Duration = 0.f;
	int32 StackCount = 1;
	bool bDurationLocked = false;
};

struct FGameplayEffectSpecHandle
{
	FGameplayEffectSpecHandle() = default;
	explicit FGameplayEffectSpecHandle(FGameplayEffectSpec* InSpec) : Data(InSpec) {}
	bool IsValid() const { return Data != nullptr; }
	FGameplayEffectSpec* Get() const { return Data.get(); }

	std::shared_ptr<FGameplayEffectSpec> Data;
};
