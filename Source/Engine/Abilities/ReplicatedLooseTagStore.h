#pragma once
// The loose tags a component sends to every client, with their counts. Version moves whenever a count
// changes, so that an unchanged store is cheap to compare; a client applies the difference between the
// store it had and the one that arrived to its own owned tags.
#include "Engine/Abilities/GameplayTags.h"

class FArchive;

struct FReplicatedLooseTagStore
{
	TMap<FGameplayTag, int32> Counts;
	uint32 Version = 0;

	// Adds Delta to the tag's count (never below 0; a count of 0 leaves the store).
	void UpdateCount(const FGameplayTag& Tag, int32 Delta);
	int32 GetCount(const FGameplayTag& Tag) const;
	// Tags in name order, so that both ends agree on the bytes; unknown tags and counts below 1 are
	// dropped on reading.
	void Serialize(FArchive& Ar);
	bool operator==(const FReplicatedLooseTagStore& O) const { return Version == O.Version && Counts == O.Counts; }
};
