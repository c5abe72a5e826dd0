/*
 * Derives the sphere's bounds and query shape from one stored radius, and marks the shape dirty in
 * its collision scene when that radius is set.
 */
#include "Engine/Collision/SphereComponent.h"

#include "Engine/Collision/CollisionShape.h"
#include "Engine/Object/Property.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(USphereComponent)

VORN_BEGIN_PROPERTIES(USphereComponent)
	VORN_PROPERTY(SphereRadius);
VORN_END_PROPERTIES()

USphereComponent::USphereComponent() = default;

void USphereComponent::SetSphereRadius(float InSphereRadius, bool bUpdateOverlaps)
{
	SphereRadius = std::max(0.f, InSphereRadius);
	MarkCollisionDirty(bUpdateOverlaps);
}

FBox USphereComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// The scale comes from the transform passed in, which need not be the current one: radius 32
	// under scale (2, 3, 1) reaches 32 each way.
	const FVector Reach(SphereRadius * GetShapeScale(LocalToWorld));
	return FBox(LocalToWorld.GetLocation() - Reach, LocalToWorld.GetLocation() + Reach);
}

void USphereComponent::CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const
{
	OutRadius = OutHalfHeight = GetScaledSphereRadius();
}

FCollisionShape USphereComponent::GetCollisionShape(float Inflation) const
{
	// A negative Inflation shrinks the sphere to a point at most: 32 with -40 gives 0.
	return FCollisionShape::MakeSphere(std::max(0.f, GetScaledSphereRadius() + Inflation));
}
