#include "Korvandrel/FX/VornGroundIndicators.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(AVornGroundIndicators)

float AVornGroundIndicators::TraceGroundZ(const UObject* WorldContext, const FVector& Location, float HintZ)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return HintZ;
	static const FName VisionBlockerTag("VisionBlocker");
	static const FName PropCollisionTag("PropCollision");
	TArray<FHitResult> Hits;
	FCollisionQueryParams Params(FName("VornIndicatorGround"));
	World->LineTraceMultiByObjectType(Hits, FVector(Location.X, Location.Y, HintZ + 300.0), FVector(Location.X, Location.Y, HintZ - 600.0),
		FCollisionObjectQueryParams(ECC_WorldStatic), Params);
	for (const FHitResult& Hit : Hits)
	{
		const AActor* Actor = Hit.Actor.Get();
		if (!Actor || Actor->ActorHasTag(VisionBlockerTag) || Actor->ActorHasTag(PropCollisionTag)) continue;
		return static_cast<float>(Hit.ImpactPoint.Z);
	}
	return HintZ;
}
