#pragma once
// Counted tags of a component. Every explicit tag (loose or granted by an effect) adds to its own count and
// to the count of each of its parents, so "State.Carrying" counts while "State.Carrying.Intel" is there.
// Listeners registered for a tag hear either every count change of it or only its appearance (0 -> more)
// and disappearance (-> 0); they fire once every count of the update is in place.
#include "Engine/Abilities/GameplayEffectTypes.h"

class FGameplayTagCountContainer
{
public:
	// Count of the tag, its children included.
	int32 GetTagCount(const FGameplayTag& Tag) const;
	// Count of the tag as added itself.
	int32 GetExplicitTagCount(const FGameplayTag& Tag) const;
	bool HasMatchingGameplayTag(const FGameplayTag& Tag) const { return GetTagCount(Tag) > 0; }
	bool HasAnyMatchingGameplayTags(const FGameplayTagContainer& Tags) const;
	bool HasAllMatchingGameplayTags(const FGameplayTagContainer& Tags) const;
	// The tags present explicitly.
	const FGameplayTagContainer& GetExplicitGameplayTags() const { return ExplicitTags; }

	// Adds CountDelta to the explicit count (never below 0). A removal of a tag that is not present does
	// nothing. True when a count changed.
	bool UpdateTagCount(const FGameplayTag& Tag, int32 CountDelta);
	void UpdateTagCount(const FGameplayTagContainer& Tags, int32 CountDelta);
	// Sets the explicit count.
	bool SetTagCount(const FGameplayTag& Tag, int32 NewCount);

	// A listener list that never fires is returned for an invalid tag.
	FOnGameplayEffectTagCountChanged& RegisterGameplayTagEvent(const FGameplayTag& Tag,
		EGameplayTagEventType::Type EventType = EGameplayTagEventType::NewOrRemoved);
	bool UnregisterGameplayTagEvent(FDelegateHandle Handle, const FGameplayTag& Tag, EGameplayTagEventType::Type EventType);
	// Hears every appearance and disappearance of any tag (parents included).
	FOnGameplayEffectTagCountChanged& RegisterGenericGameplayEvent() { return OnAnyTagChangeDelegate; }

	void Reset();

private:
	struct FDelegateInfo
	{
		FOnGameplayEffectTagCountChanged OnNewOrRemove;
		FOnGameplayEffectTagCountChanged OnAnyChange;
	};
	struct FChange
	{
		FGameplayTag Tag;
		int32 NewCount;
		bool bNewOrRemoved;
	};

	void Broadcast(const TArray<FChange>& Changes);

	TMap<FGameplayTag, int32> GameplayTagCountMap;
	TMap<FGameplayTag, int32> ExplicitTagCountMap;
	FGameplayTagContainer ExplicitTags;
	TMap<FGameplayTag, FDelegateInfo> GameplayTagEventMap;
	FOnGameplayEffectTagCountChanged OnAnyTagChangeDelegate;
	FOnGameplayEffectTagCountChanged NeverFires;
};
