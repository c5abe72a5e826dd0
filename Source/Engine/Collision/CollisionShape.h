#pragma once
// The shape a query sweeps or tests for overlap: a line (no extent), a box (half extent), a sphere or an
// upright capsule (radius and half height from the centre to either tip), placed by the query with its
// own rotation.
#include "Engine/Core/Math.h"

namespace ECollisionShape
{
	enum Type : uint8
	{
		Line,
		Box,
		Sphere,
		Capsule,
	};
}

struct FCollisionShape
{
	ECollisionShape::Type ShapeType = ECollisionShape::Line;
	// Box: half extent; sphere: X is the radius; capsule: X the radius, Z the half height.
	FVector Size = FVector::ZeroVector;

	// The makers and the checks below are defined in line: every query and every body update of every
	// unit makes or checks a shape.
	static FCollisionShape MakeBox(const FVector& BoxHalfExtent) { return Make(ECollisionShape::Box, BoxHalfExtent); }
	static FCollisionShape MakeSphere(float SphereRadius) { return Make(ECollisionShape::Sphere, FVector(SphereRadius, SphereRadius, SphereRadius)); }
	// A half height below the radius is raised to the radius.
	static FCollisionShape MakeCapsule(float CapsuleRadius, float CapsuleHalfHeight)
	{
		const double HalfHeight = CapsuleHalfHeight < CapsuleRadius ? CapsuleRadius : CapsuleHalfHeight;
		return Make(ECollisionShape::Capsule, FVector(CapsuleRadius, CapsuleRadius, HalfHeight));
	}
	static FCollisionShape MakeCapsule(const FVector& Extent) { return MakeCapsule(static_cast<float>(Extent.X), static_cast<float>(Extent.Z)); }
	static const FCollisionShape LineShape;

	bool IsLine() const { return ShapeType == ECollisionShape::Line; }
	bool IsBox() const { return ShapeType == ECollisionShape::Box; }
	bool IsSphere() const { return ShapeType == ECollisionShape::Sphere; }
	bool IsCapsule() const { return ShapeType == ECollisionShape::Capsule; }
	// A shape with no usable extent (a line, or a size at or below zero, or not a number).
	bool IsNearlyZero() const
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
	// Every size a finite number.
	bool IsFinite() const { return std::isfinite(Size.X) && std::isfinite(Size.Y) && std::isfinite(Size.Z); }

	FVector GetBox() const { return Size; }
	FVector GetExtent() const;
	float GetSphereRadius() const { return static_cast<float>(Size.X); }
	float GetCapsuleRadius() const { return static_cast<float>(Size.X); }
	float GetCapsuleHalfHeight() const { return static_cast<float>(Size.Z); }
	// Half the length of the straight part between the two cap centres.
	float GetCapsuleAxisHalfLength() const { return static_cast<float>(std::max(0.0, Size.Z - Size.X)); }
	// The shape grown by Inflation on every side (a line stays a line).
	FCollisionShape Inflated(float Inflation) const;

private:
	static FCollisionShape Make(ECollisionShape::Type InShapeType, const FVector& InSize)
	{
		FCollisionShape Shape;
		Shape.ShapeType = InShapeType;
		Shape.Size = InSize;
		return Shape;
	}
};
