// APlayerController: traces from the camera through a point of the screen (the cursor's).
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/World.h"

// Turns the screen point into a world ray through the camera manager's view, then traces that ray.
// The overload taking bTraceComplex and GetHitResultUnderCursor both end here.
bool APlayerController::GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel,
	const FCollisionQueryParams& CollisionQueryParams, FHitResult& HitResult) const
{
	// Cleared before the first early return, so a failed call never leaves the caller with the hit
	// of an earlier trace.
	HitResult = FHitResult();
	const UWorld* World = GetWorld();
	FVector Origin, Direction;
	if (!World || !DeprojectScreenPositionToWorld(static_cast<float>(ScreenPosition.X), static_cast<float>(ScreenPosition.Y), Origin, Direction))
		return false;
	// The end point is an offset from Origin: with the default distance of 100000, an origin of
	// (0, 0, 200) and a direction of (1, 0, 0), the line ends at (100000, 0, 200).
	return World->LineTraceSingleByChannel(HitResult, Origin, Origin + Direction * HitResultTraceDistance, TraceChannel, CollisionQueryParams);
}

bool APlayerController::GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel, bool bTraceComplex,
	FHitResult& HitResult) const
{
	return GetHitResultAtScreenPosition(ScreenPosition, TraceChannel, FCollisionQueryParams(FName("ClickableTrace"), bTraceComplex), HitResult);
}

// Repeats the steps of the channel version because the world has a separate trace for object
// types.
bool APlayerController::GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, const FCollisionObjectQueryParams& ObjectQueryParams,
	bool bTraceComplex, FHitResult& HitResult) const
{
	HitResult = FHitResult();
	const UWorld* World = GetWorld();
	FVector Origin, Direction;
	if (!World || !DeprojectScreenPositionToWorld(static_cast<float>(ScreenPosition.X), static_cast<float>(ScreenPosition.Y), Origin, Direction))
		return false;
	return World->LineTraceSingleByObjectType(HitResult, Origin, Origin + Direction * HitResultTraceDistance, ObjectQueryParams,
		FCollisionQueryParams(FName("ClickableTrace"), bTraceComplex));
}

bool APlayerController::GetHitResultUnderCursor(ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const
{
	FVector2D Mouse;
	if (!GetMousePosition(Mouse))
	{
		// The trace overload that would clear HitResult is not reached on this path, so it is
		// cleared here.
		HitResult = FHitResult();
		return false;
	}
	return GetHitResultAtScreenPosition(Mouse, TraceChannel, bTraceComplex, HitResult);
}
