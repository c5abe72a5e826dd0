#include "Engine/Abilities/TargetTagsGameplayEffectComponent.h"

VORN_IMPLEMENT_CLASS(UTargetTagsGameplayEffectComponent)

void UTargetTagsGameplayEffectComponent::SetAndApplyTargetTagChanges(const FInheritedTagContainer& TagContainerMods)
{
	InheritableGrantedTagsContainer = TagContainerMods;
	// Added and Removed are the truth; the combined list follows them.
	InheritableGrantedTagsContainer.UpdateInheritedTagProperties(nullptr);
}

void UTargetTagsGameplayEffectComponent::AppendGrantedTags(FGameplayTagContainer& OutTags) const
{
	OutTags.AppendTags(InheritableGrantedTagsContainer.CombinedTags);
}
