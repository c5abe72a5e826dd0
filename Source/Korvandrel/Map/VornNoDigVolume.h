#pragma once
// A box placed in a level (over a base, a road, a bridge) inside which nobody may dig. Each placed volume
// sets its own extent, location, rotation and scale; the box has no collision and never ticks.
#include "Engine/World/Actor.h"

class UBoxComponent;

class AVornNoDigVolume : public AActor
{
	VORN_CLASS(AVornNoDigVolume, AActor)

public:
	AVornNoDigVolume();

	TObjectPtr<UBoxComponent> Box;
	// The box's half size before the actor's scale; what a map sets ("BoxExtent"), given to Box when the
	// volume's components are initialised.
	FVector BoxExtent = FVector(500.0, 500.0, 300.0);

	// The point, in the box's own frame (so the box may be turned and scaled), lies within its extent on
	// all three axes, faces included.
	bool Contains(const FVector& Point) const;

	void PostInitializeComponents() override;
};
