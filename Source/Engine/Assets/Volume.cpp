/*
 * Tests points against a box that turns and scales with its actor, and finds its world bounds. The
 * point test brings the world point into local space, while the bounds take the local corners out
 * to the world. Both read BoxExtent as a half size.
 */
#include "Engine/Assets/Volume.h"

#include "Engine/Object/Property.h"
#include "Engine/World/SceneComponent.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AVolume)

VORN_BEGIN_PROPERTIES(AVolume)
	VORN_PROPERTY(BoxExtent);
VORN_END_PROPERTIES()

AVolume::AVolume()
{
	SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

bool AVolume::EncompassesPoint(const FVector& Point) const
{
	// The actor's transform carries the scale, so the local box is the unscaled extent.
	const FVector Local = GetActorTransform().InverseTransformPosition(Point);
	constexpr double Tolerance = 1e-6;
	return std::abs(Local.X) <= BoxExtent.X + Tolerance && std::abs(Local.Y) <= BoxExtent.Y + Tolerance &&
		std::abs(Local.Z) <= BoxExtent.Z + Tolerance;
}

FBox AVolume::GetBounds() const
{
	const FTransform Transform = GetActorTransform();
	FBox Bounds;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		// Bits 0, 1 and 2 of Corner pick the signs of X, Y and Z: corner 5 is (+X, -Y, +Z).
		const FVector Local((Corner & 1) ? BoxExtent.X : -BoxExtent.X, (Corner & 2) ? BoxExtent.Y : -BoxExtent.Y,
			(Corner & 4) ? BoxExtent.Z : -BoxExtent.Z);
		Bounds += Transform.TransformPosition(Local);
	}
	return Bounds;
}
