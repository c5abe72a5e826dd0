/*
 * Evaluates modifier magnitudes for one application and works out the tags an effect grants. Tag
 * edits update CombinedTags at once, while UpdateInheritedTagProperties rebuilds it from a parent.
 */
#include "Engine/Abilities/GameplayEffect.h"

#include "Engine/Abilities/GameplayEffectComponent.h"
#include "Engine/Abilities/GameplayEffectApplication.h"

VORN_IMPLEMENT_CLASS(UGameplayEffect)

bool FGameplayEffectModifierMagnitude::AttemptCalculateMagnitude(const FGameplayEffectSpec& Spec, float& OutMagnitude, float Default) const
{
	if (MagnitudeCalculationType == EGameplayEffectMagnitudeCalculation::ScalableFloat)
	{
		OutMagnitude = ScalableFloatMagnitude.GetValueAtLevel(Spec.GetLevel());
		return true;
	}
	// A valid name decides alone: if its value is missing, the tag is not tried.
	if (SetByCallerMagnitude.DataName.IsValid())
		return Spec.FindSetByCallerMagnitude(SetByCallerMagnitude.DataName, OutMagnitude, Default);
	return Spec.FindSetByCallerMagnitude(SetByCallerMagnitude.DataTag, OutMagnitude, Default);
}

void FInheritedTagContainer::AddTag(const FGameplayTag& TagToAdd)
{
	// Dropping the tag from Removed keeps the two lists disjoint, so a later rebuild agrees with
	// this edit.
	Removed.RemoveTag(TagToAdd);
	Added.AddTag(TagToAdd);
	CombinedTags.AddTag(TagToAdd);
}

void FInheritedTagContainer::RemoveTag(const FGameplayTag& TagToRemove)
{
	Added.RemoveTag(TagToRemove);
	Removed.AddTag(TagToRemove);
	CombinedTags.RemoveTag(TagToRemove);
}

void FInheritedTagContainer::UpdateInheritedTagProperties(const FInheritedTagContainer* Parent)
{
	CombinedTags.Reset();
	if (Parent) CombinedTags.AppendTags(Parent->CombinedTags);
	// Removed acts on the parent's tags before Added is appended: parent {A, B}, Removed {B} and
	// Added {C} give {A, C}.
	for (const FGameplayTag& Tag : Removed) CombinedTags.RemoveTag(Tag);
	CombinedTags.AppendTags(Added);
}

const FGameplayTagContainer& UGameplayEffect::GetGrantedTags() const
{
	// Rebuilt on each call: constructors may fill components in any order, and the lists are tiny.
	CachedGrantedTags = InheritableOwnedTagsContainer.CombinedTags;
	for (const UGameplayEffectComponent* Component : GEComponents)
		if (Component) Component->AppendGrantedTags(CachedGrantedTags);
	// The reference points at the cache, so the next call on this effect rewrites what the caller
	// holds.
	return CachedGrantedTags;
}
