#pragma once
// Grants tags to the target of the effect for as long as the effect is active.
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Abilities/GameplayEffectComponent.h"

class UTargetTagsGameplayEffectComponent : public UGameplayEffectComponent
{
	VORN_CLASS(UTargetTagsGameplayEffectComponent, UGameplayEffectComponent)

public:
	const FInheritedTagContainer& GetConfiguredTargetTagChanges() const { return InheritableGrantedTagsContainer; }
	void SetAndApplyTargetTagChanges(const FInheritedTagContainer& TagContainerMods);
	void AppendGrantedTags(FGameplayTagContainer& OutTags) const override;

	FInheritedTagContainer InheritableGrantedTagsContainer;
};
