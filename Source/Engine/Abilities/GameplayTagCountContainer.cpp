/*
 * Keeps two counts per tag: the explicit one, for the tag as added, and a total that also takes in
 * its children. Counts change through UpdateTagCount, which SetTagCount and the container overload
 * use as well; it adjusts the explicit count, applies the same change to the tag and its parents,
 * then hands the recorded changes to Broadcast. The presence tests read the totals. Reset empties
 * the counts directly.
 */
#include "Engine/Abilities/GameplayTagCountContainer.h"

#include <algorithm>

namespace
{
	// A tag and its parents. Tags never change their parents, so the answer is kept (game thread only).
	const FGameplayTagContainer& GetParentsCached(const FGameplayTag& Tag)
	{
		static TMap<FGameplayTag, FGameplayTagContainer> Cache;
		auto It = Cache.find(Tag);
		if (It == Cache.end()) It = Cache.emplace(Tag, Tag.GetGameplayTagParents()).first;
		return It->second;
	}
}

int32 FGameplayTagCountContainer::GetTagCount(const FGameplayTag& Tag) const
{
	const auto It = GameplayTagCountMap.find(Tag);
	return It != GameplayTagCountMap.end() ? It->second : 0;
}

int32 FGameplayTagCountContainer::GetExplicitTagCount(const FGameplayTag& Tag) const
{
	const auto It = ExplicitTagCountMap.find(Tag);
	return It != ExplicitTagCountMap.end() ? It->second : 0;
}

bool FGameplayTagCountContainer::HasAnyMatchingGameplayTags(const FGameplayTagContainer& Tags) const
{
	for (const FGameplayTag& Tag : Tags)
		if (GetTagCount(Tag) > 0) return true;
	return false;
}

bool FGameplayTagCountContainer::HasAllMatchingGameplayTags(const FGameplayTagContainer& Tags) const
{
	for (const FGameplayTag& Tag : Tags)
		if (GetTagCount(Tag) <= 0) return false;
	return true;
}

bool FGameplayTagCountContainer::UpdateTagCount(const FGameplayTag& Tag, int32 CountDelta)
{
	if (!Tag.IsValid() || CountDelta == 0) return false;

	int32& Explicit = ExplicitTagCountMap[Tag];
	const int32 OldExplicit = Explicit;
	const int32 NewExplicit = std::max(0, OldExplicit + CountDelta);
	// The change actually made: removing more than is there removes what is there.
	const int32 Applied = NewExplicit - OldExplicit;
	if (Applied == 0)
	{
		// The lookup above made an entry for a tag that was absent; it goes again so that the map
		// holds positive counts only.
		if (NewExplicit == 0) ExplicitTagCountMap.erase(Tag);
		return false;
	}
	Explicit = NewExplicit;
	if (OldExplicit == 0) ExplicitTags.AddTag(Tag);
	if (NewExplicit == 0)
	{
		ExplicitTags.RemoveTag(Tag);
		ExplicitTagCountMap.erase(Tag);
	}

	// Changes are recorded first and sent after the loop, so a listener that reads or updates
	// counts finds them complete. If A.B stands at 1 and A.B.C is added, A.B.C goes from 0 to 1
	// and is flagged as new, while A.B goes from 1 to 2 and is not.
	TArray<FChange> Changes;
	for (const FGameplayTag& Current : GetParentsCached(Tag))
	{
		int32& Count = GameplayTagCountMap[Current];
		const int32 OldCount = Count;
		Count = std::max(0, OldCount + Applied);
		const int32 NewCount = Count;
		if (NewCount == 0) GameplayTagCountMap.erase(Current);
		Changes.push_back({Current, NewCount, OldCount == 0 || NewCount == 0});
	}
	Broadcast(Changes);
	return true;
}

void FGameplayTagCountContainer::UpdateTagCount(const FGameplayTagContainer& Tags, int32 CountDelta)
{
	// Each tag is its own update, so listeners of the first tag run before the second is counted.
	for (const FGameplayTag& Tag : Tags) UpdateTagCount(Tag, CountDelta);
}

bool FGameplayTagCountContainer::SetTagCount(const FGameplayTag& Tag, int32 NewCount)
{
	// The target becomes a delta against the explicit count: 3 set to 1 gives -2, and a negative
	// target works as 0.
	return UpdateTagCount(Tag, std::max(0, NewCount) - GetExplicitTagCount(Tag));
}

void FGameplayTagCountContainer::Broadcast(const TArray<FChange>& Changes)
{
	for (const FChange& Change : Changes)
	{
		if (Change.bNewOrRemoved) OnAnyTagChangeDelegate.Broadcast(Change.Tag, Change.NewCount);
		const auto It = GameplayTagEventMap.find(Change.Tag);
		if (It == GameplayTagEventMap.end()) continue;
		// Map nodes never move, so the reference survives listeners that register other tags.
		FDelegateInfo& Info = It->second;
		Info.OnAnyChange.Broadcast(Change.Tag, Change.NewCount);
		if (Change.bNewOrRemoved) Info.OnNewOrRemove.Broadcast(Change.Tag, Change.NewCount);
	}
}

FOnGameplayEffectTagCountChanged& FGameplayTagCountContainer::RegisterGameplayTagEvent(const FGameplayTag& Tag,
	EGameplayTagEventType::Type EventType)
{
	if (!Tag.IsValid()) return NeverFires;
	// Creates the entry on first use. Unregistering does not erase it, so the returned list stays
	// at its address.
	FDelegateInfo& Info = GameplayTagEventMap[Tag];
	return EventType == EGameplayTagEventType::NewOrRemoved ? Info.OnNewOrRemove : Info.OnAnyChange;
}

bool FGameplayTagCountContainer::UnregisterGameplayTagEvent(FDelegateHandle Handle, const FGameplayTag& Tag,
	EGameplayTagEventType::Type EventType)
{
	const auto It = GameplayTagEventMap.find(Tag);
	if (It == GameplayTagEventMap.end()) return false;
	FOnGameplayEffectTagCountChanged& Delegate =
		EventType == EGameplayTagEventType::NewOrRemoved ? It->second.OnNewOrRemove : It->second.OnAnyChange;
	return Delegate.Remove(Handle);
}

void FGameplayTagCountContainer::Reset()
{
	// Listeners stay registered and hear nothing of this, as no change is broadcast.
	GameplayTagCountMap.clear();
	ExplicitTagCountMap.clear();
	ExplicitTags.Reset();
}
