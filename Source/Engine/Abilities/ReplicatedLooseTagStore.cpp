/*
 * Keeps a positive count per tag and writes or reads the whole set through one Serialize.
 * UpdateCount moves Version on when a count changes, not on calls that change nothing.
 */
#include "Engine/Abilities/ReplicatedLooseTagStore.h"

#include "Engine/Core/Archive.h"

#include <algorithm>

void FReplicatedLooseTagStore::UpdateCount(const FGameplayTag& Tag, int32 Delta)
{
	if (!Tag.IsValid() || Delta == 0) return;
	const int32 Old = GetCount(Tag);
	const int32 New = std::max(0, Old + Delta);
	if (New == Old) return;
	if (New == 0)
		Counts.erase(Tag);
	else
		Counts[Tag] = New;
	++Version;
}

int32 FReplicatedLooseTagStore::GetCount(const FGameplayTag& Tag) const
{
	const auto It = Counts.find(Tag);
	return It != Counts.end() ? It->second : 0;
}

void FReplicatedLooseTagStore::Serialize(FArchive& Ar)
{
	Ar << Version;
	TArray<FGameplayTag> Tags;
	TArray<int32> Values;
	if (!Ar.IsLoading())
	{
		for (const auto& [Tag, Count] : Counts) Tags.push_back(Tag);
		// Sorting makes the written order independent of the map's.
		std::sort(Tags.begin(), Tags.end());
		for (const FGameplayTag& Tag : Tags) Values.push_back(Counts.at(Tag));
	}
	Ar << Tags << Values;
	if (!Ar.IsLoading()) return;
	Counts.clear();
	// The old counts are already gone, so a failed or uneven read leaves the store empty.
	if (Ar.IsError() || Tags.size() != Values.size()) return;
	for (size_t i = 0; i < Tags.size(); ++i)
		if (Tags[i].IsValid() && Values[i] > 0) Counts[Tags[i]] = Values[i];
}
