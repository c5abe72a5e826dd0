/*
 * Builds convex solids from shapes or triangles and answers geometric questions about them:
 * centre, normal, bounds and farthest core point. The kind chosen at construction decides which
 * fields carry meaning, so each later method switches on it. Point and segment bounds are worked
 * out in the header, while triangles and boxes come here.
 */
#include "Engine/Collision/ConvexPrimitive.h"

#include "Engine/Collision/CollisionShape.h"

#include <cmath>

namespace
{
	double Component(const FVector& V, int32 Index)
	{
		return Index == 0 ? V.X : (Index == 1 ? V.Y : V.Z);
	}
}

namespace
{
	// Rotation.RotateVector(V), read straight off for no rotation: the rotation adds only zeros to V
	// then, so V is the rotated vector to the bit.
	FVector RotateAxis(const FQuat& Rotation, const FVector& V)
	{
		if (Rotation.X == 0.0 && Rotation.Y == 0.0 && Rotation.Z == 0.0 && Rotation.W == 1.0) return V;
		return Rotation.RotateVector(V);
	}
}

bool FConvexPrimitive::IsTurnUnseen(const FCollisionShape& Shape, const FQuat& From, const FQuat& To)
{
	switch (Shape.ShapeType)
	{
	case ECollisionShape::Line:
	case ECollisionShape::Sphere: return true;
	// With radius 40 and half height 40 the core is a point, so no turn shows; a taller capsule
	// needs both turns upright.
	case ECollisionShape::Capsule: return !(CapsuleCoreHalf(Shape) > 0.0) || (IsUprightTurn(From) && IsUprightTurn(To));
	// False even for two equal rotations, since they are not compared.
	case ECollisionShape::Box: return false;
	}
	return false;
}

FConvexPrimitive FConvexPrimitive::FromShape(const FCollisionShape& Shape, const FVector& Location, const FQuat& Rotation)
{
	FConvexPrimitive Result;
	Result.P0 = Location;
	switch (Shape.ShapeType)
	{
	// Keeps the defaults: a point of zero radius at Location.
	case ECollisionShape::Line: break;
	case ECollisionShape::Sphere: Result.Radius = Shape.Size.X; break;
	case ECollisionShape::Capsule:
	{
		Result.Radius = Shape.Size.X;
		const double Half = CapsuleCoreHalf(Shape);
		// Radius 30 and half height 90 give a core reaching 60 each way, and the radius adds the
		// last 30. Without length the core stays a point, which MoveTo then moves by P0 alone.
		if (Half > 0.0)
		{
			Result.Kind = EKind::Segment;
			Result.PlaceCapsuleCore(Half, Location, Rotation);
		}
		break;
	}
	case ECollisionShape::Box:
		Result.Kind = EKind::Box;
		// A negative or NaN size becomes zero, because std::max returns its first argument when
		// the comparison fails.
		Result.Extent = FVector(std::max(0.0, Shape.Size.X), std::max(0.0, Shape.Size.Y), std::max(0.0, Shape.Size.Z));
		Result.Axes[0] = RotateAxis(Rotation, FVector(1, 0, 0));
		Result.Axes[1] = RotateAxis(Rotation, FVector(0, 1, 0));
		Result.Axes[2] = RotateAxis(Rotation, FVector(0, 0, 1));
		break;
	}
	return Result;
}

FConvexPrimitive FConvexPrimitive::MakeTriangle(const FVector& A, const FVector& B, const FVector& C, bool bInSolidBelow)
{
	FConvexPrimitive Result;
	Result.Kind = EKind::Triangle;
	Result.P0 = A;
	Result.P1 = B;
	Result.P2 = C;
	Result.bSolidBelow = bInSolidBelow;
	return Result;
}

FVector FConvexPrimitive::GetCentre() const
{
	switch (Kind)
	{
	case EKind::Point:
	case EKind::Box: return P0;
	case EKind::Segment: return (P0 + P1) * 0.5;
	case EKind::Triangle: return (P0 + P1 + P2) / 3.0;
	}
	return P0;
}

FVector FConvexPrimitive::GetTriangleNormal() const
{
	if (Kind != EKind::Triangle) return FVector::ZeroVector;
	return FVector::CrossProduct(P1 - P0, P2 - P0).GetSafeNormal();
}

FConvexPrimitive FConvexPrimitive::Translated(const FVector& Delta) const
{
	FConvexPrimitive Result = *this;
	// All three points move whatever the kind, so the spare points of a box shift too, and
	// SameConvex compares them.
	Result.P0 += Delta;
	Result.P1 += Delta;
	Result.P2 += Delta;
	return Result;
}

FBox FConvexPrimitive::GetBoundsOfFlatCore() const
{
	FBox Box;
	switch (Kind)
	{
	// GetBounds handles these two kinds itself, so this does not call back here.
	case EKind::Point:
	case EKind::Segment: return GetBounds();
	case EKind::Triangle:
		Box = FBox(P0, P0);
		Box += P1;
		Box += P2;
		break;
	case EKind::Box:
	{
		FVector Reach;
		for (int32 I = 0; I < 3; ++I)
		{
			// Absolute values let every axis add its reach: half extent (10, 20, 5) turned 90
			// degrees about Z reaches (20, 10, 5).
			Reach.X += std::fabs(Axes[I].X) * Component(Extent, I);
			Reach.Y += std::fabs(Axes[I].Y) * Component(Extent, I);
			Reach.Z += std::fabs(Axes[I].Z) * Component(Extent, I);
		}
		Box = FBox(P0 - Reach, P0 + Reach);
		break;
	}
	}
	return Radius > 0.0 ? Box.ExpandBy(Radius) : Box;
}

FBox FConvexPrimitive::GetSweptBoundsOfFlatCore(const FVector& Delta) const
{
	if (Kind == EKind::Point || Kind == EKind::Segment) return GetSweptBounds(Delta);
	FBox Result = GetBounds();
	const FBox End = Translated(Delta).GetBounds();
	Result += End.Min;
	Result += End.Max;
	return Result;
}

FVector FConvexPrimitive::GetCoreSupport(const FVector& Direction) const
{
	switch (Kind)
	{
	case EKind::Point: return P0;
	case EKind::Segment: return (P0 | Direction) >= (P1 | Direction) ? P0 : P1;
	case EKind::Triangle:
	{
		const double D0 = P0 | Direction, D1 = P1 | Direction, D2 = P2 | Direction;
		// Ties go to the earlier point, so the answer is one definite corner.
		if (D0 >= D1 && D0 >= D2) return P0;
		return D1 >= D2 ? P1 : P2;
	}
	case EKind::Box:
	{
		FVector Result = P0;
		// Steps from the centre to the side facing Direction on each axis, zero counting as
		// positive: half extent (10, 20, 5), unturned, with Direction (1, -1, 0) gives the offset
		// (10, -20, 5). Only signs matter, so Direction need not be unit length.
		for (int32 I = 0; I < 3; ++I) Result += Axes[I] * ((Axes[I] | Direction) >= 0 ? Component(Extent, I) : -Component(Extent, I));
		return Result;
	}
	}
	return P0;
}
