// Owned gameplay tags of the ability-system component: loose tags, their replicated record and tag events.
#include "Engine/Abilities/AbilitySystemComponent.h"

void UAbilitySystemComponent::GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const
{
	TagContainer.Reset();
	TagContainer.AppendTags(GameplayTagCountContainer.GetExplicitGameplayTags());
}

namespace
{
	void UpdateReplicatedCount(TMap<FGameplayTag, int32>& Counts, const FGameplayTag& Tag, int32 Delta, uint32& Version)
	{
		if (!Tag.IsValid() || Delta == 0) return;
		int32& Count = Counts[Tag];
		const int32 Old = Count;
		Count = std::max(0, Count + Delta);
		if (Count == 0) Counts.erase(Tag);
		if (Old != std::max(0, Old + Delta)) ++Version;
	}
}

void UAbilitySystemComponent::AddLooseGameplayTag(const FGameplayTag& GameplayTag, int32 Count, EGameplayTagReplicationState ReplicationState)
{
	GameplayTagCountContainer.UpdateTagCount(GameplayTag, Count);
	if (ReplicationState != EGameplayTagReplicationState::None)
		UpdateReplicatedCount(ReplicatedLooseTags, GameplayTag, Count, ReplicatedLooseTagsVersion);
}

void UAbilitySystemComponent::AddLooseGameplayTags(const FGameplayTagContainer& GameplayTags, int32 Count, EGameplayTagReplicationState ReplicationState)
{
	for (const FGameplayTag& Tag : GameplayTags) AddLooseGameplayTag(Tag, Count, ReplicationState);
}

void UAbilitySystemComponent::RemoveLooseGameplayTag(const FGameplayTag& GameplayTag, int32 Count, EGameplayTagReplicationState ReplicationState)
{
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
	const auto It = ReplicatedLooseTags.find(GameplayTag);
	const int32 Old = It != ReplicatedLooseTags.end() ? It->second : 0;
	UpdateReplicatedCount(ReplicatedLooseTags, GameplayTag, std::max(0, NewCount) - Old, ReplicatedLooseTagsVersion);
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
	const FDelegateHandle Handle = RegisterGameplayTagEvent(Tag, EventType).AddLambda(Listener);
	const int32 Count = GetTagCount(Tag);
	if (Count > 0) Listener(Tag, Count);
	return Handle;
}
