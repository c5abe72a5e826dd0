/*
 * Derives per-axis half extents and grown copies of a shape from the one Size vector, whose
 * meaning depends on the shape type.
 */
#include "Engine/Collision/CollisionShape.h"

const FCollisionShape FCollisionShape::LineShape = FCollisionShape();

FVector FCollisionShape::GetExtent() const
{
	switch (ShapeType)
	{
	case ECollisionShape::Box: return Size;
	case ECollisionShape::Sphere: return FVector(Size.X);
	case ECollisionShape::Capsule: return FVector(Size.X, Size.X, Size.Z);
	case ECollisionShape::Line: break;
	}
	return FVector::ZeroVector;
}

FCollisionShape FCollisionShape::Inflated(float Inflation) const
{
	switch (ShapeType)
	{
	case ECollisionShape::Box: return MakeBox(Size + FVector(Inflation));
	case ECollisionShape::Sphere: return MakeSphere(static_cast<float>(Size.X + Inflation));
	// Both sizes grow alike, so the straight part keeps its length: 30 and 90 inflated by 5 give
	// 35 and 95.
	case ECollisionShape::Capsule: return MakeCapsule(static_cast<float>(Size.X + Inflation), static_cast<float>(Size.Z + Inflation));
	case ECollisionShape::Line: break;
	}
	return *this;
}
