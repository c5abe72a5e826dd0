#pragma once
// A convex solid as the collision scene tests it: a core (a point, a segment, a triangle or an oriented
// box) grown by a radius. A sphere is a point with a radius, an upright capsule a vertical segment with
// one, a box a box core with none; the terrain is met triangle by triangle.
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Core/Math.h"

#include <algorithm>
#include <cmath>

struct FConvexPrimitive
{
	enum class EKind : uint8
	{
		Point,
		Segment,
		Triangle,
		Box,
	};

	EKind Kind = EKind::Point;
	// Point: P0; segment: P0 to P1; triangle: P0, P1, P2; box: P0 is the centre.
	FVector P0 = FVector::ZeroVector;
	FVector P1 = FVector::ZeroVector;
	FVector P2 = FVector::ZeroVector;
	// Box: unit axes and half extent along them.
	FVector Axes[3] = {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};
	FVector Extent = FVector::ZeroVector;
	double Radius = 0.0;
	// Triangles of the terrain: solid below, so what lies under them is pushed out upward.
	bool bSolidBelow = false;

	// A line shape becomes a point.
	static FConvexPrimitive FromShape(const FCollisionShape& Shape, const FVector& Location, const FQuat& Rotation);
	// The core and radius of FromShape's solid for a sphere or a capsule turned about the upright alone
	// (every such turn gives the same solid), without making the solid: its ends P0 and P1 (P1 is P0 for
	// a point core: a sphere, or a capsule no taller than it is wide). False for other shapes.
	// In line: every floor check asks.
	static bool UprightCoreOf(const FCollisionShape& Shape, const FVector& Location, FVector& OutP0, FVector& OutP1, double& OutRadius, bool& bOutSegment)
	{
		if (!Shape.IsSphere() && !Shape.IsCapsule()) return false;
		OutRadius = Shape.Size.X;
		const double Half = Shape.IsCapsule() ? CapsuleCoreHalf(Shape) : 0.0;
		bOutSegment = Half > 0.0;
		OutP0 = OutP1 = Location;
		// PlaceCapsuleCore's ends, for an upright turn.
		if (bOutSegment) PlaceCoreEnds(Half, Location, FQuat::Identity, OutP0, OutP1);
		return true;
	}
	// Whether FromShape of the shape gives the same solid to the bit for the two rotations, wherever it
	// stands (a sphere, or a capsule turning about the upright).
	static bool IsTurnUnseen(const FCollisionShape& Shape, const FQuat& From, const FQuat& To);
	// Moves a solid that FromShape made of Shape (and, for a box, of the same rotation) to Location, its
	// core turned by Rotation: the solid FromShape makes of the shape there, to the bit, with only its
	// points worked out again (a unit's body, on every step it takes).
	// In line, as GetBounds: every step of every unit moves its body.
	void MoveTo(const FCollisionShape& Shape, const FVector& Location, const FQuat& Rotation)
	{
		if (Kind == EKind::Segment)
			PlaceCapsuleCore(CapsuleCoreHalf(Shape), Location, Rotation);
		else
			P0 = Location;
	}
	static FConvexPrimitive MakeTriangle(const FVector& A, const FVector& B, const FVector& C, bool bInSolidBelow);

	bool IsRounded() const { return Radius > 0.0; }
	// A point, or a segment straight up and down (the core of a standing capsule or a sphere).
	bool IsUprightCore() const { return Kind == EKind::Point || (Kind == EKind::Segment && P0.X == P1.X && P0.Y == P1.Y); }
	FVector GetCentre() const;
	// Unit normal of a triangle (by its winding); zero for other kinds.
	FVector GetTriangleNormal() const;
	FConvexPrimitive Translated(const FVector& Delta) const;
	// The axis-aligned box around the whole solid (radius included). In line for a point or segment core
	// (every unit's body).
	FBox GetBounds() const
	{
		if (Kind != EKind::Point && Kind != EKind::Segment) return GetBoundsOfFlatCore();
		FBox Box(P0, P0);
		if (Kind == EKind::Segment) Box += P1;
		return Radius > 0.0 ? Box.ExpandBy(Radius) : Box;
	}
	// The box around the solid over a straight move by Delta: its bounds at the start joined with its
	// bounds at the end, exactly as from GetBounds of both, without a moved copy of the solid. In line
	// for a point or segment core (every unit's sweeps).
	FBox GetSweptBounds(const FVector& Delta) const
	{
		if (Kind != EKind::Point && Kind != EKind::Segment) return GetSweptBoundsOfFlatCore(Delta);
		// GetBounds of the solid and of its moved copy, the same points in the same order.
		FBox Result(P0, P0), End(P0 + Delta, P0 + Delta);
		if (Kind == EKind::Segment)
		{
			Result += P1;
			End += P1 + Delta;
		}
		if (Radius > 0.0)
		{
			Result = Result.ExpandBy(Radius);
			End = End.ExpandBy(Radius);
		}
		Result += End.Min;
		Result += End.Max;
		return Result;
	}
	// The point of the core farthest along Direction.
	FVector GetCoreSupport(const FVector& Direction) const;

private:
	// GetBounds and GetSweptBounds of a triangle or box core.
	FBox GetBoundsOfFlatCore() const;
	FBox GetSweptBoundsOfFlatCore(const FVector& Delta) const;
	// A turn about the upright alone (the rotation of every standing capsule).
	static bool IsUprightTurn(const FQuat& Rotation)
	{
		return Rotation.X == 0.0 && Rotation.Y == 0.0 && std::isfinite(Rotation.Z) && std::isfinite(Rotation.W);
	}
	// Rotation.RotateVector of the upright (0, 0, Up), read straight off for an upright turn: every
	// product in the rotation pairs a zero of the turn's X or Y or of the vector's X or Y, so it adds
	// only zeros to the vector.
	static FVector RotateUpright(const FQuat& Rotation, double Up)
	{
		const FVector V(0, 0, Up);
		if (IsUprightTurn(Rotation)) return V;
		return Rotation.RotateVector(V);
	}
	// Half the length of a capsule's core segment (none for a capsule no taller than it is wide).
	static double CapsuleCoreHalf(const FCollisionShape& Shape) { return std::max(0.0, Shape.Size.Z - Shape.Size.X); }
	// A capsule's core: from Location, Half each way along its turned axis.
	static void PlaceCoreEnds(double Half, const FVector& Location, const FQuat& Rotation, FVector& OutP0, FVector& OutP1)
	{
		const FVector Axis = RotateUpright(Rotation, Half);
		OutP0 = Location - Axis;
		OutP1 = Location + Axis;
	}
	void PlaceCapsuleCore(double Half, const FVector& Location, const FQuat& Rotation) { PlaceCoreEnds(Half, Location, Rotation, P0, P1); }
};

// The same body to every query: kind, points, axes and sizes all equal.
inline bool SameConvex(const FConvexPrimitive& A, const FConvexPrimitive& B)
{
	return A.Kind == B.Kind && A.P0 == B.P0 && A.P1 == B.P1 && A.P2 == B.P2 && A.Axes[0] == B.Axes[0] && A.Axes[1] == B.Axes[1] &&
		A.Axes[2] == B.Axes[2] && A.Extent == B.Extent && A.Radius == B.Radius && A.bSolidBelow == B.bSolidBelow;
}
