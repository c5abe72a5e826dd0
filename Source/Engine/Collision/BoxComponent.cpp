/*
 * Derives a box component's world bounds, bounding cylinder and collision shape from its unscaled
 * BoxExtent. Bounds and cylinder go through WorldReach, which accounts for scale and rotation. The
 * collision shape takes the scaled extent alone, so it carries no rotation.
 */
#include "Engine/Collision/BoxComponent.h"

#include "Engine/Collision/CollisionShape.h"
#include "Engine/Object/Property.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UBoxComponent)

VORN_BEGIN_PROPERTIES(UBoxComponent)
	VORN_PROPERTY(BoxExtent);
VORN_END_PROPERTIES()

namespace
{
	// Half sizes along world X, Y and Z of the box placed with LocalToWorld.
	FVector WorldReach(const FVector& Extent, const FTransform& LocalToWorld)
	{
		const FVector Scale = LocalToWorld.GetScale3D();
		// Absolute scales keep the half sizes from turning negative on a mirrored component.
		const FVector Scaled(Extent.X * std::fabs(Scale.X), Extent.Y * std::fabs(Scale.Y), Extent.Z * std::fabs(Scale.Z));
		const FQuat Rotation = LocalToWorld.GetRotation();
		const FVector AxisX = Rotation.RotateVector(FVector(Scaled.X, 0, 0));
		const FVector AxisY = Rotation.RotateVector(FVector(0, Scaled.Y, 0));
		const FVector AxisZ = Rotation.RotateVector(FVector(0, 0, Scaled.Z));
		// Sums how far the three turned half axes reach along each world axis. An extent of (30,
		// 10, 5) yawed 45 degrees reaches about (30 + 10) * 0.707 = 28.3 along X and Y, and 5
		// along Z.
		return FVector(std::fabs(AxisX.X) + std::fabs(AxisY.X) + std::fabs(AxisZ.X),
			std::fabs(AxisX.Y) + std::fabs(AxisY.Y) + std::fabs(AxisZ.Y),
			std::fabs(AxisX.Z) + std::fabs(AxisY.Z) + std::fabs(AxisZ.Z));
	}
}

UBoxComponent::UBoxComponent() = default;

void UBoxComponent::SetBoxExtent(const FVector& InBoxExtent, bool bUpdateOverlaps)
{
	BoxExtent = FVector(std::max(0.0, InBoxExtent.X), std::max(0.0, InBoxExtent.Y), std::max(0.0, InBoxExtent.Z));
	MarkCollisionDirty(bUpdateOverlaps);
}

FVector UBoxComponent::GetScaledBoxExtent() const
{
	const FVector Scale = GetComponentScale();
	return FVector(BoxExtent.X * std::fabs(Scale.X), BoxExtent.Y * std::fabs(Scale.Y), BoxExtent.Z * std::fabs(Scale.Z));
}

FBox UBoxComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	const FVector Reach = WorldReach(BoxExtent, LocalToWorld);
	return FBox(LocalToWorld.GetLocation() - Reach, LocalToWorld.GetLocation() + Reach);
}

void UBoxComponent::CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const
{
	const FVector Reach = WorldReach(BoxExtent, GetComponentTransform());
	// The radius runs to the corner of the world-aligned bounds, so an unturned box of 30 by 40
	// gives 50.
	OutRadius = static_cast<float>(Reach.Size2D());
	OutHalfHeight = static_cast<float>(Reach.Z);
}

FCollisionShape UBoxComponent::GetCollisionShape(float Inflation) const
{
	const FVector Extent = GetScaledBoxExtent() + FVector(Inflation);
	// A negative Inflation can exceed the box: 32 shrunk by 40 stops at 0 instead of -8.
	return FCollisionShape::MakeBox(FVector(std::max(0.0, Extent.X), std::max(0.0, Extent.Y), std::max(0.0, Extent.Z)));
}
