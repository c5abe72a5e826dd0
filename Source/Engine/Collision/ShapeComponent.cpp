#include "Engine/Collision/ShapeComponent.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UShapeComponent)

UShapeComponent::UShapeComponent() = default;

FBox UShapeComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	const FVector Origin = LocalToWorld.GetLocation();
	return FBox(Origin, Origin);
}

void UShapeComponent::CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const
{
	const FBox Box = GetBounds();
	const FVector Extent = Box.GetExtent();
	OutRadius = static_cast<float>(Extent.Size2D());
	OutHalfHeight = static_cast<float>(Extent.Z);
}

float UShapeComponent::GetShapeScale(const FTransform& LocalToWorld)
{
	const FVector Scale = LocalToWorld.GetScale3D();
	return static_cast<float>(std::min({std::fabs(Scale.X), std::fabs(Scale.Y), std::fabs(Scale.Z)}));
}
