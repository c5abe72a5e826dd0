/*
 * Carries one application of an effect from its set-up to its evaluated numbers. The applier fills
 * in the level, the set-by-caller values and perhaps a locked duration, then
 * CalculateModifierMagnitudes turns them into a duration and one magnitude per modifier.
 * GetModifierMagnitude reads those stored results, so changes made after an evaluation show only
 * after the next one. Names and tags are kept in separate maps, and a value set under one is not
 * found under the other.
 */
#include "Engine/Abilities/GameplayEffectApplication.h"

#include "Engine/Abilities/AbilitySystemLog.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Net/NetSerialization.h"

#include <algorithm>

FGameplayEffectSpec::FGameplayEffectSpec(const UGameplayEffect* InDef, const FGameplayEffectContextHandle& InEffectContext, float InLevel)
	: Def(InDef), EffectContext(InEffectContext), Level(InLevel)
{
}

void FGameplayEffectSpec::SetSetByCallerMagnitude(FName DataName, float Magnitude)
{
	// An invalid name is ignored without a warning; setting a valid one again replaces its value.
	if (DataName.IsValid()) SetByCallerNameMagnitudes[DataName] = Magnitude;
}

void FGameplayEffectSpec::SetSetByCallerMagnitude(FGameplayTag DataTag, float Magnitude)
{
	if (DataTag.IsValid()) SetByCallerTagMagnitudes[DataTag] = Magnitude;
}

bool FGameplayEffectSpec::FindSetByCallerMagnitude(FName DataName, float& OutMagnitude, float Default) const
{
	const auto It = SetByCallerNameMagnitudes.find(DataName);
	OutMagnitude = It != SetByCallerNameMagnitudes.end() ? It->second : Default;
	return It != SetByCallerNameMagnitudes.end();
}

bool FGameplayEffectSpec::FindSetByCallerMagnitude(FGameplayTag DataTag, float& OutMagnitude, float Default) const
{
	const auto It = SetByCallerTagMagnitudes.find(DataTag);
	OutMagnitude = It != SetByCallerTagMagnitudes.end() ? It->second : Default;
	return It != SetByCallerTagMagnitudes.end();
}

float FGameplayEffectSpec::GetSetByCallerMagnitude(FName DataName, bool bWarnIfNotFound, float DefaultIfNotFound) const
{
	float Magnitude = DefaultIfNotFound;
	// The lookup writes Magnitude whether it succeeds or not, so the result decides only about the
	// warning.
	if (!FindSetByCallerMagnitude(DataName, Magnitude, DefaultIfNotFound) && bWarnIfNotFound) WarnMissingSetByCaller(DataName.ToString(), DefaultIfNotFound);
	return Magnitude;
}

float FGameplayEffectSpec::GetSetByCallerMagnitude(FGameplayTag DataTag, bool bWarnIfNotFound, float DefaultIfNotFound) const
{
	float Magnitude = DefaultIfNotFound;
	if (!FindSetByCallerMagnitude(DataTag, Magnitude, DefaultIfNotFound) && bWarnIfNotFound) WarnMissingSetByCaller(DataTag.ToString(), DefaultIfNotFound);
	return Magnitude;
}

void FGameplayEffectSpec::MergeSetByCallerMagnitudes(const FGameplayEffectSpec& Other)
{
	for (const auto& [Name, Value] : Other.SetByCallerNameMagnitudes) SetByCallerNameMagnitudes[Name] = Value;
	for (const auto& [Tag, Value] : Other.SetByCallerTagMagnitudes) SetByCallerTagMagnitudes[Tag] = Value;
}

void FGameplayEffectSpec::SetDuration(float NewDuration, bool bLockDuration)
{
	Duration = NewDuration;
	// The lock is never released here: SetDuration(5, true) followed by SetDuration(8, false)
	// stores 8 and still keeps it from being re-evaluated.
	bDurationLocked = bDurationLocked || bLockDuration;
}

float FGameplayEffectSpec::GetPeriod() const
{
	return Def ? Def->Period.GetValueAtLevel(Level) : UGameplayEffect::NO_PERIOD;
}

void FGameplayEffectSpec::CalculateModifierMagnitudes()
{
	// Cleared before the check for Def, so a spec without an effect ends with no magnitudes rather
	// than old ones.
	ModifierMagnitudes.clear();
	if (!Def) return;

	// Shared by the duration and all modifiers, so a name that several of them use is collected
	// once.
	TArray<FString> Missing;
	auto Evaluate = [this, &Missing](const FGameplayEffectModifierMagnitude& Magnitude) {
		float Value = 0.f;
		if (!Magnitude.AttemptCalculateMagnitude(*this, Value, 0.f))
		{
			const FSetByCallerFloat& Data = Magnitude.GetSetByCallerFloat();
			// Picks the name before the tag, as the lookup in AttemptCalculateMagnitude does, so
			// the warning names the key that was tried.
			const FString Name = Data.DataName.IsValid() ? Data.DataName.ToString() : Data.DataTag.ToString();
			if (std::find(Missing.begin(), Missing.end(), Name) == Missing.end()) Missing.push_back(Name);
		}
		return Value;
	};

	// A locked duration wins over every policy, Instant and Infinite included, and
	// DurationMagnitude is then not evaluated or warned about.
	if (!bDurationLocked)
	{
		switch (Def->DurationPolicy)
		{
		case EGameplayEffectDurationType::Instant: Duration = UGameplayEffect::INSTANT_APPLICATION; break;
		case EGameplayEffectDurationType::Infinite: Duration = UGameplayEffect::INFINITE_DURATION; break;
		case EGameplayEffectDurationType::HasDuration: Duration = Evaluate(Def->DurationMagnitude); break;
		}
	}
	ModifierMagnitudes.reserve(Def->Modifiers.size());
	// One entry per modifier, in the effect's order, even when a value is missing:
	// GetModifierMagnitude uses the same index for both arrays.
	for (const FGameplayModifierInfo& Modifier : Def->Modifiers) ModifierMagnitudes.push_back(Evaluate(Modifier.ModifierMagnitude));

	for (const FString& Name : Missing) WarnMissingSetByCaller(Name, 0.f);
}

float FGameplayEffectSpec::GetModifierMagnitude(int32 ModifierIndex, bool bFactorInStackCount) const
{
	// The bound is the evaluated array, so before the first evaluation every index gives 0.
	if (!Def || ModifierIndex < 0 || ModifierIndex >= static_cast<int32>(ModifierMagnitudes.size())) return 0.f;
	const float Magnitude = ModifierMagnitudes[ModifierIndex];
	if (!bFactorInStackCount || StackCount == 1) return Magnitude;
	switch (Def->Modifiers[ModifierIndex].ModifierOp)
	{
	case EGameplayModOp::AddBase: return Magnitude * static_cast<float>(StackCount);
	// Only the part away from 1 is stacked: a factor of 1.2 with 3 stacks gives 1 + 0.2 x 3 = 1.6,
	// and a factor of 1 stays neutral.
	case EGameplayModOp::MultiplyAdditive: return 1.f + (Magnitude - 1.f) * static_cast<float>(StackCount);
	default: return Magnitude;
	}
}

void FGameplayEffectSpec::GetAllGrantedTags(FGameplayTagContainer& OutContainer) const
{
	// Tags are appended, so whatever the caller already had in the container stays.
	if (Def) OutContainer.AppendTags(Def->GetGrantedTags());
	OutContainer.AppendTags(DynamicGrantedTags);
}

FString FGameplayEffectSpec::GetEffectName() const
{
	return Def ? Def->GetClass()->GetName() : FString("None");
}

void FGameplayEffectSpec::WarnMissingSetByCaller(const FString& DataName, float UsedValue) const
{
	VORN_LOG(LogAbilitySystem, Warning, "%s: set-by-caller magnitude %s was not set; using %s", GetEffectName().c_str(),
		DataName.c_str(), StringUtil::SanitizeFloat(UsedValue).c_str());
}

void FGameplayEffectSpec::Serialize(FArchive& Ar)
{
	// The class travels in place of the Def pointer, which means nothing on another machine.
	UClass* DefClass = Def ? Def->GetClass() : nullptr;
	Ar << DefClass;
	// The duration is sent already evaluated, because the reader does not get the set-by-caller
	// values it may depend on.
	Ar << Level << Duration << StackCount;
	Ar << DynamicGrantedTags;
	if (!Ar.IsLoading()) return;
	// A class that is missing or is not a gameplay effect leaves Def null; the spec then has the
	// name "None", no period and only its dynamic tags.
	Def = DefClass && DefClass->IsChildOf(UGameplayEffect::StaticClass()) ? static_cast<const UGameplayEffect*>(DefClass->GetDefaultObject()) : nullptr;
	// Keeps the minimum of one stack that SetStackCount enforces, since reading writes the field
	// directly.
	if (StackCount < 1) StackCount = 1;
}
