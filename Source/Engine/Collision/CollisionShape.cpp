#include "Engine/Collision/CollisionShape.h"

const FCollisionShape FCollisionShape::LineShape = FCollisionShape();

FCollisionShape FCollisionShape::MakeBox(const FVector& BoxHalfExtent)
{
	FCollisionShape Shape;
	Shape.ShapeType = ECollisionShape::Box;
	Shape.Size = BoxHalfExtent;
	return Shape;
}

FCollisionShape FCollisionShape::MakeSphere(float SphereRadius)
{
	FCollisionShape Shape;
	Shape.ShapeType = ECollisionShape::Sphere;
	Shape.Size = FVector(SphereRadius, SphereRadius, SphereRadius);
	return Shape;
}

FCollisionShape FCollisionShape::MakeCapsule(float CapsuleRadius, float CapsuleHalfHeight)
{
	FCollisionShape Shape;
	Shape.ShapeType = ECollisionShape::Capsule;
	const double HalfHeight = CapsuleHalfHeight < CapsuleRadius ? CapsuleRadius : CapsuleHalfHeight;
	Shape.Size = FVector(CapsuleRadius, CapsuleRadius, HalfHeight);
	return Shape;
}

bool FCollisionShape::IsFinite() const
{
	return std::isfinite(Size.X) && std::isfinite(Size.Y) && std::isfinite(Size.Z);
}

bool FCollisionShape::IsNearlyZero() const
{
	if (!IsFinite()) return true;
	switch (ShapeType)
	{
	case ECollisionShape::Box: return Size.X <= FMath::KindaSmallNumber && Size.Y <= FMath::KindaSmallNumber && Size.Z <= FMath::KindaSmallNumber;
	case ECollisionShape::Sphere:
	case ECollisionShape::Capsule: return Size.X <= FMath::KindaSmallNumber;
	case ECollisionShape::Line: return true;
	}
	return true;
}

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
	case ECollisionShape::Capsule: return MakeCapsule(static_cast<float>(Size.X + Inflation), static_cast<float>(Size.Z + Inflation));
	case ECollisionShape::Line: break;
	}
	return *this;
}
