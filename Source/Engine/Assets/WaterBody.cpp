/*
 * Works out where a flat square of water lies in the world and which body covers a point. The
 * lookup walks the world's water actors and relies on the same XY test callers can use directly.
 * Both that test and the bounds go through the actor's transform.
 */
#include "Engine/Assets/WaterBody.h"

#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/SceneComponent.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AWaterBody)

VORN_BEGIN_PROPERTIES(AWaterBody)
	VORN_PROPERTY(PhysicalMaterial);
VORN_END_PROPERTIES()

AWaterBody::AWaterBody()
{
	SetRootComponent(CreateDefaultSubobject<USceneComponent>("Surface"));
}

bool AWaterBody::IsInsideXY(const FVector& Point) const
{
	// Taking the surface's own height makes points far above or below the water count alike.
	const FVector OnSurface(Point.X, Point.Y, GetSurfaceZ());
	const FVector Local = GetActorTransform().InverseTransformPosition(OnSurface);
	constexpr double Tolerance = 1e-6;
	return std::abs(Local.X) <= LocalHalfSize + Tolerance && std::abs(Local.Y) <= LocalHalfSize + Tolerance;
}

FBox AWaterBody::GetSurfaceBounds() const
{
	const FTransform Transform = GetActorTransform();
	FBox Bounds;
	for (int32 Corner = 0; Corner < 4; ++Corner)
		Bounds += Transform.TransformPosition(FVector((Corner & 1) ? LocalHalfSize : -LocalHalfSize, (Corner & 2) ? LocalHalfSize : -LocalHalfSize, 0));
	return Bounds;
}

AWaterBody* AWaterBody::FindWaterAt(const UWorld* World, const FVector& Point)
{
	// Where bodies overlap, the iteration order decides, not their heights.
	for (AWaterBody* Water : TActorRange<AWaterBody>(World))
		if (Water->IsInsideXY(Point)) return Water;
	return nullptr;
}
