#pragma once
// What a collision query looks for: its name and ignore lists (FCollisionQueryParams), the object types
// it meets (FCollisionObjectQueryParams) and its own response to each object type
// (FCollisionResponseParams).
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/CollisionTypes.h"
#include "Engine/Core/Name.h"
#include "Engine/World/EngineTypes.h"

#include <algorithm>

class AActor;
class UPrimitiveComponent;
template <class T> class TWeakObjectPtr;

// Gives a query its name (and its statistics name): FCollisionQueryParams(SCENE_QUERY_STAT(MyTrace), ...).
#define SCENE_QUERY_STAT(QueryName) FName(#QueryName), TStatId(#QueryName)

struct FCollisionQueryParams
{
	// The query's name, for logs and statistics.
	FName TraceTag;
	FName OwnerTag;
	// Accepted for callers written against complex collision; every shape here is simple.
	bool bTraceComplex = false;
	// Hits within a sweep's start shape are reported (bStartPenetrating); off, they are skipped.
	bool bFindInitialOverlaps = true;
	// Fill FHitResult::PhysMaterial.
	bool bReturnPhysicalMaterial = false;
	bool bReturnFaceIndex = false;
	// Leave blocking or touching results out.
	bool bIgnoreBlocks = false;
	bool bIgnoreTouches = false;

	FCollisionQueryParams() = default;
	explicit FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr);
	FCollisionQueryParams(FName InTraceTag, TStatId InStatId, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr);

	void AddIgnoredActor(const AActor* InIgnoreActor);
	void AddIgnoredActor(uint32 InIgnoreActorID);
	void AddIgnoredActors(const TArray<AActor*>& InIgnoreActors);
	void AddIgnoredActors(const TArray<const AActor*>& InIgnoreActors);
	void AddIgnoredActors(const TArray<TWeakObjectPtr<AActor>>& InIgnoreActors);
	void AddIgnoredComponent(const UPrimitiveComponent* InIgnoreComponent);
	void AddIgnoredComponents(const TArray<TWeakObjectPtr<UPrimitiveComponent>>& InIgnoreComponents);
	void ClearIgnoredActors() { IgnoreActors.clear(); }
	void ClearIgnoredComponents() { IgnoreComponents.clear(); }
	// Ignores Actor and the given actors and components, and nothing else: the lists a clear and the
	// adds would leave. Kept parameters that ignored another actor alone (units taking turns with their
	// moves and floor checks) have that one id changed instead.
	void IgnoreOnly(const AActor* Actor, const TArray<TWeakObjectPtr<AActor>>& Actors, const TArray<TWeakObjectPtr<UPrimitiveComponent>>& Components);
	// Object ids (UObject::GetUniqueID) of the ignored actors and components.
	const TArray<uint32>& GetIgnoredActors() const { return IgnoreActors; }
	const TArray<uint32>& GetIgnoredComponents() const { return IgnoreComponents; }
	bool IsActorIgnored(const AActor* Actor) const;
	bool IsComponentIgnored(const UPrimitiveComponent* Component) const;
	// The same by object id: the test every body a query meets goes through, so kept inline.
	bool IsActorIdIgnored(uint32 Id) const { return IsIdIn(IgnoreActors, Id); }
	bool IsComponentIdIgnored(uint32 Id) const { return IsIdIn(IgnoreComponents, Id); }

	static const FCollisionQueryParams DefaultQueryParam;

private:
	// A straight walk: ignore lists hold a few ids (mostly the query's own actor), where the library's
	// unrolled search spends more setting up than it saves.
	static bool IsIdIn(const TArray<uint32>& Ids, uint32 Id)
	{
		for (const uint32 Each : Ids)
			if (Each == Id) return true;
		return false;
	}

	TArray<uint32> IgnoreActors;
	TArray<uint32> IgnoreComponents;
};

struct FCollisionObjectQueryParams
{
	enum InitType
	{
		AllObjects,
		AllStaticObjects,
		AllDynamicObjects,
	};

	// One bit per object type (ECC_TO_BITFIELD); a query with none meets nothing.
	uint32 ObjectTypesToQuery = 0;

	FCollisionObjectQueryParams() = default;
	explicit FCollisionObjectQueryParams(ECollisionChannel QueryChannel);
	explicit FCollisionObjectQueryParams(int32 InObjectTypesToQuery) : ObjectTypesToQuery(static_cast<uint32>(InObjectTypesToQuery)) {}
	FCollisionObjectQueryParams(InitType QueryType);
	explicit FCollisionObjectQueryParams(const TArray<ECollisionChannel>& ObjectTypes);

	void AddObjectTypesToQuery(ECollisionChannel QueryChannel);
	void RemoveObjectTypesToQuery(ECollisionChannel QueryChannel);
	bool IsValid() const { return ObjectTypesToQuery != 0; }
	bool Contains(ECollisionChannel ObjectType) const
	{
		return ObjectType < ECC_MAX && (ObjectTypesToQuery & ECC_TO_BITFIELD(ObjectType)) != 0;
	}

	static const FCollisionObjectQueryParams DefaultObjectQueryParam;
};

struct FCollisionResponseParams
{
	// The query's response to each object type it meets.
	FCollisionResponseContainer CollisionResponse;

	FCollisionResponseParams(ECollisionResponse DefaultResponse = ECR_Block) : CollisionResponse(DefaultResponse) {}
	FCollisionResponseParams(const FCollisionResponseContainer& ResponseContainer) : CollisionResponse(ResponseContainer) {}

	static const FCollisionResponseParams DefaultResponseParam;
};
