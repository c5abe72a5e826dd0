#pragma once
// A box placed in the map: its extent around the actor's location, turned and scaled with the actor.
// Navigation bounds, navigation area volumes and game volumes derive from it.
#include "Engine/World/Actor.h"

class AVolume : public AActor
{
	VORN_CLASS(AVolume, AActor)

public:
	AVolume();

	// Half size of the box in the volume's own space, before the actor's scale.
	FVector BoxExtent = FVector(100, 100, 100);

	// Whether a world point lies inside the box (surface included).
	bool EncompassesPoint(const FVector& Point) const;
	// The world-aligned box holding the (possibly turned) volume.
	FBox GetBounds() const;
};
