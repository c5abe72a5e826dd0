#pragma once
// A body of water placed in the map: a flat surface of 100 x 100 units in its own space (centred on the
// actor), turned and scaled with the actor, at the actor's height. Its surface carries the physical
// material named by PhysicalMaterial, so ground checks see water there.
#include "Engine/World/Actor.h"

class AWaterBody : public AActor
{
	VORN_CLASS(AWaterBody, AActor)

public:
	static constexpr double LocalHalfSize = 50.0;

	AWaterBody();

	FName PhysicalMaterial = FName("Water");

	double GetSurfaceZ() const { return GetActorLocation().Z; }
	// Whether the point's X and Y lie over the surface.
	bool IsInsideXY(const FVector& Point) const;
	// The world-aligned box of the surface (flat: its Z extent is 0).
	FBox GetSurfaceBounds() const;
	// The first water body under the point, or null.
	static AWaterBody* FindWaterAt(const UWorld* World, const FVector& Point);
};
