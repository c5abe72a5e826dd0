/*
 * Builds the filters a collision query carries: lists of object ids to ignore and a bit mask of
 * object types to meet. Actors and components are reduced to their unique ids when added, so the
 * lists hold no pointers and later tests compare numbers only. Each adding overload ends in
 * AddUnique, and each constructor that takes channels or a preset sets its bits through
 * AddObjectTypesToQuery.
 */
#include "Engine/Collision/CollisionQueryParams.h"

#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"

#include <algorithm>

const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam = FCollisionQueryParams(FName("DefaultQueryParam"));
// Its mask is zero, so IsValid is false until object types are added to a copy.
const FCollisionObjectQueryParams FCollisionObjectQueryParams::DefaultObjectQueryParam = FCollisionObjectQueryParams();
const FCollisionResponseParams FCollisionResponseParams::DefaultResponseParam = FCollisionResponseParams();

namespace
{
	void AddUnique(TArray<uint32>& Ids, uint32 Id)
	{
		// Id 0 stands for no object and is dropped. Refusing duplicates keeps a list's size equal
		// to the number of distinct objects, which IgnoreOnly relies on when it tests for a size
		// of one.
		if (Id != 0 && std::find(Ids.begin(), Ids.end(), Id) == Ids.end()) Ids.push_back(Id);
	}
}

FCollisionQueryParams::FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex, const AActor* InIgnoreActor)
	: TraceTag(InTraceTag), bTraceComplex(bInTraceComplex)
{
	AddIgnoredActor(InIgnoreActor);
}

// The statistics id is accepted so that SCENE_QUERY_STAT can fill two arguments, but it is not
// stored.
FCollisionQueryParams::FCollisionQueryParams(FName InTraceTag, TStatId, bool bInTraceComplex, const AActor* InIgnoreActor)
	: FCollisionQueryParams(InTraceTag, bInTraceComplex, InIgnoreActor)
{
}

void FCollisionQueryParams::AddIgnoredActor(const AActor* InIgnoreActor)
{
	if (InIgnoreActor) AddUnique(IgnoreActors, InIgnoreActor->GetUniqueID());
}

void FCollisionQueryParams::AddIgnoredActor(uint32 InIgnoreActorID)
{
	AddUnique(IgnoreActors, InIgnoreActorID);
}

void FCollisionQueryParams::AddIgnoredActors(const TArray<AActor*>& InIgnoreActors)
{
	for (const AActor* Actor : InIgnoreActors) AddIgnoredActor(Actor);
}

void FCollisionQueryParams::AddIgnoredActors(const TArray<const AActor*>& InIgnoreActors)
{
	for (const AActor* Actor : InIgnoreActors) AddIgnoredActor(Actor);
}

void FCollisionQueryParams::AddIgnoredActors(const TArray<TWeakObjectPtr<AActor>>& InIgnoreActors)
{
	// An actor already gone comes back null from Get, and the pointer overload skips it.
	for (const TWeakObjectPtr<AActor>& Actor : InIgnoreActors) AddIgnoredActor(Actor.Get());
}

void FCollisionQueryParams::AddIgnoredComponent(const UPrimitiveComponent* InIgnoreComponent)
{
	if (InIgnoreComponent) AddUnique(IgnoreComponents, InIgnoreComponent->GetUniqueID());
}

void FCollisionQueryParams::AddIgnoredComponents(const TArray<TWeakObjectPtr<UPrimitiveComponent>>& InIgnoreComponents)
{
	for (const TWeakObjectPtr<UPrimitiveComponent>& Component : InIgnoreComponents) AddIgnoredComponent(Component.Get());
}

void FCollisionQueryParams::IgnoreOnly(const AActor* Actor, const TArray<TWeakObjectPtr<AActor>>& Actors,
	const TArray<TWeakObjectPtr<UPrimitiveComponent>>& Components)
{
	// With one id held and one actor wanted, overwriting gives the same list as clearing and
	// adding: {7} becomes {9} for an actor with id 9. A null Actor takes the long way and ends
	// with empty lists.
	if (Actor && Actors.empty() && Components.empty() && IgnoreActors.size() == 1 && IgnoreComponents.empty())
	{
		IgnoreActors[0] = Actor->GetUniqueID();
		return;
	}
	ClearIgnoredActors();
	ClearIgnoredComponents();
	AddIgnoredActor(Actor);
	AddIgnoredActors(Actors);
	AddIgnoredComponents(Components);
}

bool FCollisionQueryParams::IsActorIgnored(const AActor* Actor) const
{
	// Null counts as not ignored.
	return Actor && IsActorIdIgnored(Actor->GetUniqueID());
}

bool FCollisionQueryParams::IsComponentIgnored(const UPrimitiveComponent* Component) const
{
	return Component && IsComponentIdIgnored(Component->GetUniqueID());
}

FCollisionObjectQueryParams::FCollisionObjectQueryParams(ECollisionChannel QueryChannel)
{
	AddObjectTypesToQuery(QueryChannel);
}

FCollisionObjectQueryParams::FCollisionObjectQueryParams(InitType QueryType)
{
	switch (QueryType)
	{
	case AllObjects:
		for (int32 I = 0; I < ECC_MAX; ++I) AddObjectTypesToQuery(static_cast<ECollisionChannel>(I));
		break;
	case AllStaticObjects: AddObjectTypesToQuery(ECC_WorldStatic); break;
	case AllDynamicObjects:
		AddObjectTypesToQuery(ECC_WorldDynamic);
		AddObjectTypesToQuery(ECC_Pawn);
		AddObjectTypesToQuery(ECC_PhysicsBody);
		AddObjectTypesToQuery(ECC_Vehicle);
		AddObjectTypesToQuery(ECC_Destructible);
		break;
	}
}

FCollisionObjectQueryParams::FCollisionObjectQueryParams(const TArray<ECollisionChannel>& ObjectTypes)
{
	for (ECollisionChannel Channel : ObjectTypes) AddObjectTypesToQuery(Channel);
}

void FCollisionObjectQueryParams::AddObjectTypesToQuery(ECollisionChannel QueryChannel)
{
	// A channel from ECC_MAX up has no bit in the mask, so it is passed over silently; a query
	// built from it alone stays empty.
	if (QueryChannel < ECC_MAX) ObjectTypesToQuery |= ECC_TO_BITFIELD(QueryChannel);
}

void FCollisionObjectQueryParams::RemoveObjectTypesToQuery(ECollisionChannel QueryChannel)
{
	// Removing the last type leaves a mask of zero, which meets nothing rather than everything.
	if (QueryChannel < ECC_MAX) ObjectTypesToQuery &= ~ECC_TO_BITFIELD(QueryChannel);
}
