// Owned gameplay tags of the ability-system component: loose tags, their replicated record and tag events.
#include "Engine/Abilities/AbilitySystemComponent.h"

#include <algorithm>

void UAbilitySystemComponent::GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const
{
	// Emptying first makes the result replace whatever the caller's container held.
	TagContainer.Reset();
	TagContainer.AppendTags(GameplayTagCountContainer.GetExplicitGameplayTags());
}

void UAbilitySystemComponent::AddLooseGameplayTag(const FGameplayTag& GameplayTag, int32 Count, EGameplayTagReplicationState ReplicationState)
{
	// The local count and the replicated record move by the same delta. Clients receive only the
	// record, and OnRep_ReplicatedLooseTags applies its difference from the old one, so a change
	// made with None stays on this side.
	GameplayTagCountContainer.UpdateTagCount(GameplayTag, Count);
	if (ReplicationState != EGameplayTagReplicationState::None)
		ReplicatedLooseTags.UpdateCount(GameplayTag, Count);
}

void UAbilitySystemComponent::AddLooseGameplayTags(const FGameplayTagContainer& GameplayTags, int32 Count, EGameplayTagReplicationState ReplicationState)
{
	for (const FGameplayTag& Tag : GameplayTags) AddLooseGameplayTag(Tag, Count, ReplicationState);
}

void UAbilitySystemComponent::RemoveLooseGameplayTag(const FGameplayTag& GameplayTag, int32 Count, EGameplayTagReplicationState ReplicationState)
{
	// Removal is an add with the sign flipped: Count 2 moves both the local count and the record
	// by -2.
	AddLooseGameplayTag(GameplayTag, -Count, ReplicationState);
}

void UAbilitySystemComponent::RemoveLooseGameplayTags(const FGameplayTagContainer& GameplayTags, int32 Count, EGameplayTagReplicationState ReplicationState)
{
	for (const FGameplayTag& Tag : GameplayTags) AddLooseGameplayTag(Tag, -Count, ReplicationState);
}

void UAbilitySystemComponent::SetLooseGameplayTagCount(const FGameplayTag& GameplayTag, int32 NewCount, EGameplayTagReplicationState ReplicationState)
{
	GameplayTagCountContainer.SetTagCount(GameplayTag, NewCount);
	if (ReplicationState == EGameplayTagReplicationState::None || !GameplayTag.IsValid()) return;
	// The record takes differences, so the wanted total is turned into one. With 3 recorded,
	// NewCount 1 gives -2, and NewCount -4 is first raised to 0 and gives -3.
	ReplicatedLooseTags.UpdateCount(GameplayTag, std::max(0, NewCount) - ReplicatedLooseTags.GetCount(GameplayTag));
}

FOnGameplayEffectTagCountChanged& UAbilitySystemComponent::RegisterGameplayTagEvent(FGameplayTag Tag, EGameplayTagEventType::Type EventType)
{
	return GameplayTagCountContainer.RegisterGameplayTagEvent(Tag, EventType);
}

bool UAbilitySystemComponent::UnregisterGameplayTagEvent(FDelegateHandle DelegateHandle, FGameplayTag Tag, EGameplayTagEventType::Type EventType)
{
	return GameplayTagCountContainer.UnregisterGameplayTagEvent(DelegateHandle, Tag, EventType);
}

FDelegateHandle UAbilitySystemComponent::RegisterAndCallGameplayTagEvent(FGameplayTag Tag, std::function<void(const FGameplayTag, int32)> Listener,
	EGameplayTagEventType::Type EventType)
{
	if (!Tag.IsValid() || !Listener) return FDelegateHandle();
	// Listener is registered before the count is read, then called at once if the tag is already
	// present, so it needs no separate check of the starting state. At count 0 it waits for the
	// first event. During that immediate call the caller does not have the handle yet, so the
	// listener cannot use it to unregister itself.
	const FDelegateHandle Handle = RegisterGameplayTagEvent(Tag, EventType).AddLambda(Listener);
	const int32 Count = GetTagCount(Tag);
	if (Count > 0) Listener(Tag, Count);
	return Handle;
}
