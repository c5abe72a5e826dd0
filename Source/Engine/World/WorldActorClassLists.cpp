// UWorld: the actors of each class asked for, kept in their own lists beside the world's list of all
// actors, so iterators and GetActorsOfClass over a class with few actors do not read every actor.
#include "Engine/World/World.h"

#include <algorithm>

const TArray<AActor*>& UWorld::GetActorListForIteration(const UClass* Class) const
{
	if (!Class || Class == AActor::StaticClass()) return Actors;
	for (const std::unique_ptr<FActorClassList>& List : ActorClassLists)
		if (List->Class == Class) return List->Actors;
	// The first question about a class: its actors as they stand, in the order of the world's list.
	std::unique_ptr<FActorClassList>& List = ActorClassLists.emplace_back(std::make_unique<FActorClassList>());
	List->Class = Class;
	for (AActor* Actor : Actors)
		if (Actor && Actor->IsA(Class)) List->Actors.push_back(Actor);
	return List->Actors;
}

void UWorld::AddToActorClassLists(AActor* Actor)
{
	for (const std::unique_ptr<FActorClassList>& List : ActorClassLists)
		if (Actor->IsA(List->Class)) List->Actors.push_back(Actor);
}

void UWorld::RemoveFromActorClassLists(AActor* Actor)
{
	for (const std::unique_ptr<FActorClassList>& List : ActorClassLists)
	{
		if (!Actor->IsA(List->Class)) continue;
		// The newest actors are the ones that go soonest (shots, creeps, effects): look from the back.
		const auto It = std::find(List->Actors.rbegin(), List->Actors.rend(), Actor);
		if (It == List->Actors.rend()) continue;
		*It = nullptr;
		++List->NumHoles;
	}
}

void UWorld::CompactActorClassLists()
{
	for (const std::unique_ptr<FActorClassList>& List : ActorClassLists)
	{
		if (List->NumHoles == 0) continue;
		std::erase(List->Actors, nullptr);
		List->NumHoles = 0;
	}
}
