// What the ability-system component sends to clients, and how a client's owned tags follow what arrives.
#include "Engine/Abilities/AbilitySystemComponent.h"

#include "Engine/Net/LifetimeProperty.h"

namespace
{
	// Full: every connection; Mixed: only the connection that owns the actor; Minimal: none.
	bool ShouldSendActiveEffects(const UObject* Object, const FReplicationConditionContext& Context)
	{
		const UAbilitySystemComponent* Component = static_cast<const UAbilitySystemComponent*>(Object);
		switch (Component->GetReplicationMode())
		{
		case EGameplayEffectReplicationMode::Full: return true;
		case EGameplayEffectReplicationMode::Mixed: return Context.bIsOwner;
		case EGameplayEffectReplicationMode::Minimal: return false;
		}
		return false;
	}
}

void UAbilitySystemComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_CONDITION_CUSTOM(UAbilitySystemComponent, ActiveGameplayEffects, &ShouldSendActiveEffects);
	DOREPLIFETIME(UAbilitySystemComponent, ReplicatedLooseTags);
	DOREPLIFETIME_CONDITION(UAbilitySystemComponent, ActivatableAbilities, COND_OwnerOnly);
}

void UAbilitySystemComponent::OnRep_ActiveGameplayEffects(const FActiveGameplayEffectsContainer& OldEffects)
{
	// Gone first, so that a tag an old effect and a new one share never drops to 0 on the way.
	for (const FActiveGameplayEffect& Old : OldEffects)
	{
		const FActiveGameplayEffect* Now = ActiveGameplayEffects.Find(Old.Handle);
		if (Now && Now->AppliedGrantedTags == Old.AppliedGrantedTags) continue;
		if (Now) GameplayTagCountContainer.UpdateTagCount(Now->AppliedGrantedTags, 1);
		GameplayTagCountContainer.UpdateTagCount(Old.AppliedGrantedTags, -1);
		if (!Now) OnAnyGameplayEffectRemoved.Broadcast(Old);
	}
	// Copies, so that a listener that looks at the list again reads a stable record.
	TArray<FActiveGameplayEffect> Added;
	for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects)
		if (!OldEffects.Find(Effect.Handle)) Added.push_back(Effect);
	for (const FActiveGameplayEffect& Effect : Added) GameplayTagCountContainer.UpdateTagCount(Effect.AppliedGrantedTags, 1);
	for (const FActiveGameplayEffect& Effect : Added) OnActiveGameplayEffectAddedDelegateToSelf.Broadcast(this, Effect.Spec, Effect.Handle);
}

void UAbilitySystemComponent::OnRep_ReplicatedLooseTags(const FReplicatedLooseTagStore& OldTags)
{
	// Raises before drops, for the same reason as above.
	for (const auto& [Tag, Count] : ReplicatedLooseTags.Counts)
	{
		const int32 Delta = Count - OldTags.GetCount(Tag);
		if (Delta > 0) GameplayTagCountContainer.UpdateTagCount(Tag, Delta);
	}
	for (const auto& [Tag, Count] : ReplicatedLooseTags.Counts)
	{
		const int32 Delta = Count - OldTags.GetCount(Tag);
		if (Delta < 0) GameplayTagCountContainer.UpdateTagCount(Tag, Delta);
	}
	for (const auto& [Tag, Count] : OldTags.Counts)
		if (ReplicatedLooseTags.GetCount(Tag) == 0) GameplayTagCountContainer.UpdateTagCount(Tag, -Count);
}
