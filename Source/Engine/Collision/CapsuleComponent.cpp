#include "Engine/Collision/CapsuleComponent.h"

#include "Engine/Collision/CollisionShape.h"
#include "Engine/Object/Property.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UCapsuleComponent)

VORN_BEGIN_PROPERTIES(UCapsuleComponent)
	VORN_PROPERTY(CapsuleRadius);
	VORN_PROPERTY(CapsuleHalfHeight);
VORN_END_PROPERTIES()

UCapsuleComponent::UCapsuleComponent() = default;

void UCapsuleComponent::SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps)
{
	CapsuleRadius = std::max(0.f, InRadius);
	CapsuleHalfHeight = std::max({0.f, InHalfHeight, CapsuleRadius});
	MarkCollisionDirty(bUpdateOverlaps);
}

void UCapsuleComponent::GetScaledCapsuleSize(float& OutRadius, float& OutHalfHeight) const
{
	const float Scale = GetShapeScale();
	OutRadius = CapsuleRadius * Scale;
	OutHalfHeight = CapsuleHalfHeight * Scale;
}

FBox UCapsuleComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	// The segment between the two cap centres, grown by the radius on every side.
	const float Scale = GetShapeScale(LocalToWorld);
	const double Radius = CapsuleRadius * Scale;
	const double Segment = std::max(0.0, CapsuleHalfHeight * Scale - Radius);
	const FVector Axis = LocalToWorld.GetRotation().RotateVector(FVector(0, 0, Segment));
	const FVector Reach(std::fabs(Axis.X) + Radius, std::fabs(Axis.Y) + Radius, std::fabs(Axis.Z) + Radius);
	const FVector Centre = LocalToWorld.GetLocation();
	return FBox(Centre - Reach, Centre + Reach);
}

bool UCapsuleComponent::CalcUprightCylinder(float& OutRadius, float& OutHalfHeight) const
{
	// An unattached capsule turned about Z alone stands upright: its cylinder is its own size, with no
	// world transform to build (crowds and path following ask every frame). Its parent is resolved
	// once: the scale of an unattached shape is its relative one.
	if (GetAttachParent() || !IsTurnedAboutZAlone(GetRelativeRotation())) return false;
	const float UprightScale = ShapeScaleOf(GetRelativeScale3D());
	const double Radius = CapsuleRadius * UprightScale;
	const double Segment = std::max(0.0, CapsuleHalfHeight * UprightScale - Radius);
	if (!std::isfinite(Segment)) return false;
	OutRadius = static_cast<float>(Radius);
	OutHalfHeight = static_cast<float>(Radius + Segment);
	return true;
}

void UCapsuleComponent::CalcBoundingCylinder(float& OutRadius, float& OutHalfHeight) const
{
	if (CalcUprightCylinder(OutRadius, OutHalfHeight)) return;
	const FTransform LocalToWorld = GetComponentTransform();
	const float Scale = GetShapeScale(LocalToWorld);
	const double Radius = CapsuleRadius * Scale;
	const double Segment = std::max(0.0, CapsuleHalfHeight * Scale - Radius);
	const FVector Axis = LocalToWorld.GetRotation().RotateVector(FVector(0, 0, Segment));
	OutRadius = static_cast<float>(Radius + Axis.Size2D());
	OutHalfHeight = static_cast<float>(Radius + std::fabs(Axis.Z));
}

FCollisionShape UCapsuleComponent::GetCollisionShape(float Inflation) const
{
	// Unattached, the shape follows from the size and the relative scale alone.
	const bool bKeepable = Inflation == 0.f && !GetAttachParent();
	const FKeptCapsuleSize& Kept = KeptShape;
	if (bKeepable && Kept.Matches(*this)) return FCollisionShape::MakeCapsule(Kept.Radius, Kept.HalfHeight);
	float Radius = 0.f, HalfHeight = 0.f;
	GetScaledCapsuleSize(Radius, HalfHeight);
	Radius = std::max(0.f, Radius + Inflation);
	HalfHeight = std::max(0.f, HalfHeight + Inflation);
	if (bKeepable) KeptShape = FKeptCapsuleSize(*this, Radius, HalfHeight);
	return FCollisionShape::MakeCapsule(Radius, HalfHeight);
}
