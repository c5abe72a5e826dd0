/*
 * Resolves a hit's weakly held objects, clears a hit for reuse, and searches, counts and prints
 * hits. The list helpers classify results by bBlockingHit alone, so a hit that starts penetrating
 * still counts as blocking when that flag is set. Callers must expect null from the getters, as
 * ToString does.
 */
#include "Engine/Collision/HitResult.h"

#include "Engine/Collision/PhysicalMaterial.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Components/PrimitiveComponent.h"

AActor* FHitResult::GetActor() const
{
	return Actor.Get();
}

UPrimitiveComponent* FHitResult::GetComponent() const
{
	return Component.Get();
}

UPhysicalMaterial* FHitResult::GetPhysMaterial() const
{
	return PhysMaterial.Get();
}

void FHitResult::Reset(float InTime, bool bPreserveTraceData)
{
	// Saved first, because the assignment below puts every field but Time back to its default,
	// trace ends included.
	const FVector SavedStart = TraceStart;
	const FVector SavedEnd = TraceEnd;
	*this = FHitResult(InTime);
	if (bPreserveTraceData)
	{
		TraceStart = SavedStart;
		TraceEnd = SavedEnd;
	}
}

const FHitResult* FHitResult::GetFirstBlockingHit(const TArray<FHitResult>& InHits)
{
	// Array order decides which hit is first; the result points into InHits, so it lasts only
	// while that array is unchanged.
	for (const FHitResult& Hit : InHits)
		if (Hit.bBlockingHit) return &Hit;
	return nullptr;
}

int32 FHitResult::GetNumBlockingHits(const TArray<FHitResult>& InHits)
{
	int32 Count = 0;
	for (const FHitResult& Hit : InHits) Count += Hit.bBlockingHit ? 1 : 0;
	return Count;
}

int32 FHitResult::GetNumOverlapHits(const TArray<FHitResult>& InHits)
{
	// Whatever does not block counts as an overlap: five hits with two blocking give three.
	return static_cast<int32>(InHits.size()) - GetNumBlockingHits(InHits);
}

FString FHitResult::ToString() const
{
	const AActor* HitActor = GetActor();
	const UPrimitiveComponent* HitComponent = GetComponent();
	return Printf("bBlockingHit:%s bStartPenetrating:%s Time:%f Location:%s ImpactPoint:%s Normal:%s ImpactNormal:%s "
		"TraceStart:%s TraceEnd:%s PenetrationDepth:%f Item:%d Actor:%s Component:%s",
		bBlockingHit ? "True" : "False", bStartPenetrating ? "True" : "False", Time, Location.ToString().c_str(),
		ImpactPoint.ToString().c_str(), Normal.ToString().c_str(), ImpactNormal.ToString().c_str(), TraceStart.ToString().c_str(),
		TraceEnd.ToString().c_str(), PenetrationDepth, Item, HitActor ? HitActor->GetName().c_str() : "None",
		HitComponent ? HitComponent->GetName().c_str() : "None");
}
