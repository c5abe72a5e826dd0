/*
 * Reads an overlap's weakly held actor and component, either of which may come back null, and
 * tells whether a query's results hold a block.
 */
#include "Engine/Collision/OverlapResult.h"

#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"

AActor* FOverlapResult::GetActor() const
{
	return OverlapObjectHandle.Get();
}

UPrimitiveComponent* FOverlapResult::GetComponent() const
{
	return Component.Get();
}

bool FOverlapResult::AnyBlocking(const TArray<FOverlapResult>& Overlaps)
{
	for (const FOverlapResult& Overlap : Overlaps)
		if (Overlap.bBlockingHit) return true;
	return false;
}
