#include "Engine/Collision/CollisionGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using EKind = FConvexPrimitive::EKind;

namespace
{
	constexpr double Infinity = std::numeric_limits<double>::infinity();
	// Moves that reach the contact within this distance count as touching.
	constexpr double ContactTolerance = 1.e-4;
	constexpr int32 MaxAdvanceSteps = 40;

	double Component(const FVector& V, int32 Index)
	{
		return Index == 0 ? V.X : (Index == 1 ? V.Y : V.Z);
	}

	int32 Rank(EKind Kind)
	{
		return static_cast<int32>(Kind);
	}

	// A point against an oriented box: the closest point of the box (the point itself inside).
	FVector ClosestPointOnBox(const FVector& P, const FConvexPrimitive& Box)
	{
		const FVector D = P - Box.P0;
		FVector Result = Box.P0;
		for (int32 I = 0; I < 3; ++I)
		{
			const double E = Component(Box.Extent, I);
			Result += Box.Axes[I] * std::clamp(D | Box.Axes[I], -E, E);
		}
		return Result;
	}

	// The segment P-Q in the box's own frame, clipped to the box: the first point inside, if any.
	bool SegmentEntersBox(const FVector& P, const FVector& Q, const FConvexPrimitive& Box, FVector& OutPoint)
	{
		double Enter = 0.0, Exit = 1.0;
		const FVector D = Q - P;
		for (int32 I = 0; I < 3; ++I)
		{
			const double Start = (P - Box.P0) | Box.Axes[I];
			const double Speed = D | Box.Axes[I];
			const double E = Component(Box.Extent, I);
			if (std::fabs(Speed) < 1.e-12)
			{
				if (Start < -E || Start > E) return false;
				continue;
			}
			double T0 = (-E - Start) / Speed, T1 = (E - Start) / Speed;
			if (T0 > T1) std::swap(T0, T1);
			Enter = std::max(Enter, T0);
			Exit = std::min(Exit, T1);
			if (Enter > Exit) return false;
		}
		OutPoint = P + D * Enter;
		return true;
	}

	double SegmentBoxClosest(const FVector& P, const FVector& Q, const FConvexPrimitive& Box, FVector& OutOnSegment, FVector& OutOnBox)
	{
		FVector Inside;
		if (SegmentEntersBox(P, Q, Box, Inside))
		{
			OutOnSegment = OutOnBox = Inside;
			return 0.0;
		}
		// The distance from a convex solid is convex along a line: a golden-section search finds its least.
		auto DistanceSquaredAt = [&](double S) {
			const FVector X = P + (Q - P) * S;
			return FVector::DistSquared(X, ClosestPointOnBox(X, Box));
		};
		constexpr double Ratio = 0.6180339887498949;
		double Lo = 0.0, Hi = 1.0;
		double M1 = Hi - Ratio * (Hi - Lo), M2 = Lo + Ratio * (Hi - Lo);
		double F1 = DistanceSquaredAt(M1), F2 = DistanceSquaredAt(M2);
		for (int32 Step = 0; Step < 48; ++Step)
		{
			if (F1 <= F2)
			{
				Hi = M2;
				M2 = M1;
				F2 = F1;
				M1 = Hi - Ratio * (Hi - Lo);
				F1 = DistanceSquaredAt(M1);
			}
			else
			{
				Lo = M1;
				M1 = M2;
				F1 = F2;
				M2 = Lo + Ratio * (Hi - Lo);
				F2 = DistanceSquaredAt(M2);
			}
		}
		double Best = (Lo + Hi) * 0.5;
		double BestValue = DistanceSquaredAt(Best);
		for (const double End : {0.0, 1.0})
		{
			const double Value = DistanceSquaredAt(End);
			if (Value < BestValue)
			{
				BestValue = Value;
				Best = End;
			}
		}
		OutOnSegment = P + (Q - P) * Best;
		OutOnBox = ClosestPointOnBox(OutOnSegment, Box);
		return std::sqrt(BestValue);
	}

	double SegmentTriangleClosest(const FVector& P, const FVector& Q, const FConvexPrimitive& Tri, FVector& OutOnSegment, FVector& OutOnTriangle)
	{
		const FVector& A = Tri.P0;
		const FVector& B = Tri.P1;
		const FVector& C = Tri.P2;
		const FVector N = FVector::CrossProduct(B - A, C - A);
		const double NormalSquared = N.SizeSquared();
		double D0 = 0.0, D1 = 0.0;
		if (NormalSquared > 1.e-18)
		{
			D0 = (P - A) | N;
			D1 = (Q - A) | N;
			if (D0 * D1 <= 0.0 && D0 != D1)
			{
				const FVector X = P + (Q - P) * (D0 / (D0 - D1));
				if (FVector::DistSquared(FCollisionGeometry::ClosestPointOnTriangle(X, A, B, C), X) < 1.e-12)
				{
					OutOnSegment = OutOnTriangle = X;
					return 0.0;
				}
			}
		}
		double Best = Infinity;
		auto Consider = [&](const FVector& OnSegment, const FVector& OnTriangle) {
			const double D = FVector::DistSquared(OnSegment, OnTriangle);
			if (D < Best)
			{
				Best = D;
				OutOnSegment = OnSegment;
				OutOnTriangle = OnTriangle;
			}
		};
		Consider(P, FCollisionGeometry::ClosestPointOnTriangle(P, A, B, C));
		const double BestOfP = Best;
		Consider(Q, FCollisionGeometry::ClosestPointOnTriangle(Q, A, B, C));
		if (NormalSquared > 1.e-18 && D0 * D1 > 0.0)
		{
			// The segment lies on one side of the plane. When its end nearer the plane sits over the
			// triangle's face, no point of the segment (so no edge) comes closer than that end does.
			const bool bChoseQ = Best < BestOfP;
			const double Near = bChoseQ ? D1 : D0, Far = bChoseQ ? D0 : D1;
			const double PlaneSquared = Near * Near / NormalSquared;
			if (std::fabs(Near) <= std::fabs(Far) && Best <= PlaneSquared * (1.0 + 1.e-12) + 1.e-18) return std::sqrt(Best);
		}
		const FVector Edges[3][2] = {{A, B}, {B, C}, {C, A}};
		// The gap between the boxes around the segment and an edge is never more than their distance: an
		// edge whose box lies at least as far as the best so far cannot improve on it.
		auto BoxGapSquared = [&](const FVector& E0, const FVector& E1) {
			auto Axis = [](double A0, double A1, double B0, double B1) {
				const double Gap = std::max(std::min(B0, B1) - std::max(A0, A1), std::min(A0, A1) - std::max(B0, B1));
				return Gap > 0.0 ? Gap * Gap : 0.0;
			};
			return Axis(P.X, Q.X, E0.X, E1.X) + Axis(P.Y, Q.Y, E0.Y, E1.Y) + Axis(P.Z, Q.Z, E0.Z, E1.Z);
		};
		for (const auto& Edge : Edges)
		{
			if (BoxGapSquared(Edge[0], Edge[1]) >= Best) continue;
			FVector C1, C2;
			FCollisionGeometry::SegmentSegmentClosest(P, Q, Edge[0], Edge[1], C1, C2);
			Consider(C1, C2);
		}
		return std::sqrt(Best);
	}

	// Separating axes ---------------------------------------------------------------------------------------

	struct FInterval
	{
		double Min = 0, Max = 0;
	};

	FInterval Project(const FConvexPrimitive& Shape, const FVector& Axis)
	{
		switch (Shape.Kind)
		{
		case EKind::Point: return {Shape.P0 | Axis, Shape.P0 | Axis};
		case EKind::Segment:
		{
			const double A = Shape.P0 | Axis, B = Shape.P1 | Axis;
			return {std::min(A, B), std::max(A, B)};
		}
		case EKind::Triangle:
		{
			const double A = Shape.P0 | Axis, B = Shape.P1 | Axis, C = Shape.P2 | Axis;
			return {std::min({A, B, C}), std::max({A, B, C})};
		}
		case EKind::Box:
		{
			const double Centre = Shape.P0 | Axis;
			double Reach = 0.0;
			for (int32 I = 0; I < 3; ++I) Reach += std::fabs(Shape.Axes[I] | Axis) * Component(Shape.Extent, I);
			return {Centre - Reach, Centre + Reach};
		}
		}
		return {};
	}

	// Face normals and edge directions of a flat solid.
	int32 GetFaces(const FConvexPrimitive& Shape, FVector* Out)
	{
		if (Shape.Kind == EKind::Box)
		{
			for (int32 I = 0; I < 3; ++I) Out[I] = Shape.Axes[I];
			return 3;
		}
		if (Shape.Kind == EKind::Triangle)
		{
			Out[0] = FVector::CrossProduct(Shape.P1 - Shape.P0, Shape.P2 - Shape.P0);
			return 1;
		}
		return 0;
	}

	int32 GetEdges(const FConvexPrimitive& Shape, FVector* Out)
	{
		if (Shape.Kind == EKind::Box)
		{
			for (int32 I = 0; I < 3; ++I) Out[I] = Shape.Axes[I];
			return 3;
		}
		if (Shape.Kind == EKind::Triangle)
		{
			Out[0] = Shape.P1 - Shape.P0;
			Out[1] = Shape.P2 - Shape.P1;
			Out[2] = Shape.P0 - Shape.P2;
			return 3;
		}
		return 0;
	}

	// Every axis that can separate the two: faces of both, edge against edge, and for a point against a
	// triangle the triangle's in-plane edge normals. Zero when the pair has no volume to meet (two points).
	int32 BuildAxes(const FConvexPrimitive& A, const FConvexPrimitive& B, FVector* Out)
	{
		int32 Count = 0;
		Count += GetFaces(A, Out + Count);
		Count += GetFaces(B, Out + Count);
		FVector EdgesA[3], EdgesB[3];
		const int32 NumA = GetEdges(A, EdgesA);
		const int32 NumB = GetEdges(B, EdgesB);
		for (int32 I = 0; I < NumA; ++I)
			for (int32 J = 0; J < NumB; ++J) Out[Count++] = FVector::CrossProduct(EdgesA[I], EdgesB[J]);
		// A point meets a triangle's plate only inside its edges.
		const FConvexPrimitive* Triangle = A.Kind == EKind::Triangle ? &A : (B.Kind == EKind::Triangle ? &B : nullptr);
		const FConvexPrimitive* Point = A.Kind == EKind::Point ? &A : (B.Kind == EKind::Point ? &B : nullptr);
		if (Triangle && Point)
		{
			const FVector N = FVector::CrossProduct(Triangle->P1 - Triangle->P0, Triangle->P2 - Triangle->P0);
			FVector Edges[3];
			GetEdges(*Triangle, Edges);
			for (const FVector& Edge : Edges) Out[Count++] = FVector::CrossProduct(N, Edge);
		}
		// Normalise, dropping the degenerate ones (parallel edges).
		int32 Kept = 0;
		for (int32 I = 0; I < Count; ++I)
		{
			const double Size = Out[I].Size();
			if (Size > 1.e-9) Out[Kept++] = Out[I] / Size;
		}
		return Kept;
	}

	bool SatSupported(const FConvexPrimitive& A, const FConvexPrimitive& B)
	{
		// A pair made only of points and segments has no volume to meet without a radius.
		const bool bFlatA = A.Kind == EKind::Triangle || A.Kind == EKind::Box;
		const bool bFlatB = B.Kind == EKind::Triangle || B.Kind == EKind::Box;
		return (bFlatA || bFlatB) && A.Kind != EKind::Segment && B.Kind != EKind::Segment;
	}

	// Least overlap over the axes: depth and direction out of B for A. False when an axis separates.
	bool SatPenetration(const FConvexPrimitive& A, const FConvexPrimitive& B, FVector& OutNormal, double& OutDepth)
	{
		FVector Axes[16];
		const int32 NumAxes = BuildAxes(A, B, Axes);
		if (NumAxes == 0) return false;
		OutDepth = Infinity;
		for (int32 I = 0; I < NumAxes; ++I)
		{
			const FInterval IA = Project(A, Axes[I]);
			const FInterval IB = Project(B, Axes[I]);
			const double Push = IB.Max - IA.Min; // moving A along +axis by this separates
			const double Pull = IA.Max - IB.Min; // moving A along -axis by this separates
			if (Push < 0.0 || Pull < 0.0) return false;
			if (Push < OutDepth)
			{
				OutDepth = Push;
				OutNormal = Axes[I];
			}
			if (Pull < OutDepth)
			{
				OutDepth = Pull;
				OutNormal = -Axes[I];
			}
		}
		return true;
	}

	// Average of the corners of a flat solid that lie farthest along Direction (its supporting feature).
	FVector FeatureCentre(const FConvexPrimitive& Shape, const FVector& Direction, int32& OutCount)
	{
		FVector Corners[8];
		int32 Num = 0;
		switch (Shape.Kind)
		{
		case EKind::Point: Corners[Num++] = Shape.P0; break;
		case EKind::Segment:
			Corners[Num++] = Shape.P0;
			Corners[Num++] = Shape.P1;
			break;
		case EKind::Triangle:
			Corners[Num++] = Shape.P0;
			Corners[Num++] = Shape.P1;
			Corners[Num++] = Shape.P2;
			break;
		case EKind::Box:
			for (int32 C = 0; C < 8; ++C)
				Corners[Num++] = Shape.P0 + Shape.Axes[0] * ((C & 1) ? Shape.Extent.X : -Shape.Extent.X) +
					Shape.Axes[1] * ((C & 2) ? Shape.Extent.Y : -Shape.Extent.Y) + Shape.Axes[2] * ((C & 4) ? Shape.Extent.Z : -Shape.Extent.Z);
			break;
		}
		double Best = -Infinity;
		for (int32 I = 0; I < Num; ++I) Best = std::max(Best, Corners[I] | Direction);
		FVector Sum = FVector::ZeroVector;
		OutCount = 0;
		for (int32 I = 0; I < Num; ++I)
			if ((Corners[I] | Direction) >= Best - 1.e-3)
			{
				Sum += Corners[I];
				++OutCount;
			}
		return OutCount > 0 ? Sum / OutCount : Shape.P0;
	}

	bool SatSweep(const FConvexPrimitive& A, const FVector& Delta, const FConvexPrimitive& B, FSweepContact& Out)
	{
		FVector Normal;
		double Depth = 0.0;
		if (SatPenetration(A, B, Normal, Depth) && Depth > FCollisionGeometry::PenetrationTolerance)
		{
			Out = FSweepContact();
			Out.Time = 0.0;
			Out.bStartPenetrating = true;
			Out.PenetrationDepth = Depth;
			Out.Normal = Normal;
			int32 Count = 0;
			Out.ImpactPoint = FeatureCentre(A, -Normal, Count);
			return true;
		}
		FVector Axes[16];
		const int32 NumAxes = BuildAxes(A, B, Axes);
		if (NumAxes == 0) return false;
		double Enter = -Infinity, Exit = Infinity;
		FVector EnterNormal = FVector::ZeroVector;
		for (int32 I = 0; I < NumAxes; ++I)
		{
			const FInterval IA = Project(A, Axes[I]);
			const FInterval IB = Project(B, Axes[I]);
			const double Speed = Delta | Axes[I];
			if (std::fabs(Speed) < 1.e-12)
			{
				if (IA.Max < IB.Min - ContactTolerance || IA.Min > IB.Max + ContactTolerance) return false;
				continue;
			}
			double T0, T1;
			FVector AxisNormal;
			if (Speed > 0.0)
			{
				T0 = (IB.Min - IA.Max) / Speed;
				T1 = (IB.Max - IA.Min) / Speed;
				AxisNormal = -Axes[I];
			}
			else
			{
				T0 = (IB.Max - IA.Min) / Speed;
				T1 = (IB.Min - IA.Max) / Speed;
				AxisNormal = Axes[I];
			}
			if (T0 > Enter)
			{
				Enter = T0;
				EnterNormal = AxisNormal;
			}
			Exit = std::min(Exit, T1);
			if (Enter > Exit + 1.e-12) return false;
		}
		// Apart for the whole move, or touching at the start and leaving at once.
		if (Enter > 1.0 || Exit <= 1.e-9 || EnterNormal.IsZero()) return false;
		Out = FSweepContact();
		Out.Time = std::max(0.0, Enter);
		Out.Normal = EnterNormal;
		const FConvexPrimitive AtContact = A.Translated(Delta * Out.Time);
		int32 CountA = 0, CountB = 0;
		const FVector OnA = FeatureCentre(AtContact, -EnterNormal, CountA);
		const FVector OnB = FeatureCentre(B, EnterNormal, CountB);
		Out.ImpactPoint = CountA <= CountB ? OnA : OnB;
		return true;
	}

	// Where the closest points of two segments lie along them (0 at the start, 1 at the end), from the
	// products of their directions D1, D2 and their starts' offset R: D1|D1, D1|D2, D1|R, D2|D2, D2|R.
	void SegmentParameters(double A, double B, double C, double E, double F, double& OutS, double& OutT)
	{
		constexpr double Epsilon = 1.e-12;
		OutS = OutT = 0.0;
		// Two points: their starts.
		if (A <= Epsilon && E <= Epsilon) return;
		if (A <= Epsilon)
		{
			OutT = std::clamp(F / E, 0.0, 1.0);
			return;
		}
		if (E <= Epsilon)
		{
			OutS = std::clamp(-C / A, 0.0, 1.0);
			return;
		}
		const double Denominator = A * E - B * B;
		double S = Denominator > Epsilon * A * E ? std::clamp((B * F - C * E) / Denominator, 0.0, 1.0) : 0.0;
		double T = (B * S + F) / E;
		if (T < 0.0)
		{
			T = 0.0;
			S = std::clamp(-C / A, 0.0, 1.0);
		}
		else if (T > 1.0)
		{
			T = 1.0;
			S = std::clamp((B - C) / A, 0.0, 1.0);
		}
		OutS = S;
		OutT = T;
	}

	// Upright cores ---------------------------------------------------------------------------------------

	// The heights an upright core spans.
	void UprightSpan(const FConvexPrimitive& Shape, double& OutLow, double& OutHigh)
	{
		const bool bSegment = Shape.Kind == EKind::Segment;
		OutLow = bSegment ? std::min(Shape.P0.Z, Shape.P1.Z) : Shape.P0.Z;
		OutHigh = bSegment ? std::max(Shape.P0.Z, Shape.P1.Z) : Shape.P0.Z;
	}

	// Two upright cores are as far apart as the horizontal distance of their axes and the vertical gap
	// of their spans make together, with no closest-point search. The margin lies far beyond the
	// rounding of the general test, so a sure answer is the one it gives: +1 overlapping, -1 apart, 0
	// too near the touching distance to call.
	int32 QuickUprightOverlap(const FConvexPrimitive& A, const FConvexPrimitive& B)
	{
		const double Radii = A.Radius + B.Radius;
		if (!(Radii > 0.0) || !A.IsUprightCore() || !B.IsUprightCore()) return 0;
		constexpr double Margin = 1.e-3;
		double ALow, AHigh, BLow, BHigh;
		UprightSpan(A, ALow, AHigh);
		UprightSpan(B, BLow, BHigh);
		const double Dx = A.P0.X - B.P0.X, Dy = A.P0.Y - B.P0.Y;
		const double Dz = std::max({0.0, BLow - AHigh, ALow - BHigh});
		const double DistanceSquared = Dx * Dx + Dy * Dy + Dz * Dz;
		// The general test's own touching distance.
		const double Touch = Radii + 1.e-9;
		if (DistanceSquared > (Touch + Margin) * (Touch + Margin)) return -1;
		if (Touch > Margin && DistanceSquared < (Touch - Margin) * (Touch - Margin)) return 1;
		return 0;
	}

	// Whether an upright core moving by Delta certainly misses another upright core, so that the
	// advancement could only report a miss:
	// - Passing clear: their axes stay parallel, so the cores are never nearer than the horizontal
	//   distance from the resting axis to the path of the moving one. The advancement reports a miss
	//   whenever the gap never closes to within its give of 0.05, and the margin lies far beyond its
	//   rounding.
	// - Sliding past: moving straight up or down beside a core whose span overlaps its own, their
	//   closest points lie level with each other (to rounding), so the way between them is level and
	//   the move does not close it. Unless they start inside each other, the advancement's first step
	//   ends in a miss. It calls a move closing when its speed toward the other exceeds 1.e-9; the
	//   bound on the move and the heights keeps the rounded speed at least a hundred times below that.
	// - Leaving level: moving level away from a core it does not start inside. The closest points of
	//   two upright cores stand on their axes (a point of a segment without horizontal extent keeps
	//   its X and Y to the bit), so the way between them leans only in height, and a level move's speed
	//   along it has the sign of the move against the axes' horizontal offset. The advancement's first
	//   step ends in a miss for any speed up to 1.e-9; the margin on the sign lies far beyond the
	//   rounding of that speed (a few parts in 1.e16 of its two terms).
	bool IsUprightMissCertain(const FConvexPrimitive& A, const FVector& Delta, const FConvexPrimitive& B, double Radii)
	{
		if (!A.IsUprightCore() || !B.IsUprightCore()) return false;
		const double Px = B.P0.X - A.P0.X, Py = B.P0.Y - A.P0.Y;
		const double Length = Delta.X * Delta.X + Delta.Y * Delta.Y;
		const double T = Length > 0.0 ? std::clamp((Px * Delta.X + Py * Delta.Y) / Length, 0.0, 1.0) : 0.0;
		const double Ex = Px - Delta.X * T, Ey = Py - Delta.Y * T;
		constexpr double Clearance = 0.05 + 1.e-3;
		const double Reach = Radii + Clearance;
		if (Ex * Ex + Ey * Ey > Reach * Reach) return true;

		if (Delta.Z == 0.0 && Length > 0.0)
		{
			const double AlongX = Delta.X * Px, AlongY = Delta.Y * Py;
			if (AlongX + AlongY < -1.e-9 * (std::fabs(AlongX) + std::fabs(AlongY)))
			{
				// The axes' horizontal distance is at most the cores' distance, rounded the same way: at
				// or beyond the start-inside depth they do not start inside, and well above the
				// advancement's smallest distance it takes its first step.
				const double Apart = std::sqrt(Px * Px + Py * Py);
				return Apart > 1.e-6 && Apart - Radii >= -FCollisionGeometry::PenetrationTolerance;
			}
		}

		if (Delta.X != 0.0 || Delta.Y != 0.0 || !(Radii > 1.0)) return false;
		double ALow, AHigh, BLow, BHigh;
		UprightSpan(A, ALow, AHigh);
		UprightSpan(B, BLow, BHigh);
		constexpr double SpanOverlap = 1.e-3;
		if (!(ALow + SpanOverlap < BHigh && BLow + SpanOverlap < AHigh)) return false;
		// The cores' distance is at least their axes' horizontal distance, rounded the same way: at or
		// beyond the start-inside depth they do not start inside.
		const double Dx = A.P0.X - B.P0.X, Dy = A.P0.Y - B.P0.Y;
		if (!(std::sqrt(Dx * Dx + Dy * Dy) - Radii >= -FCollisionGeometry::PenetrationTolerance)) return false;
		const double Heights = std::max({std::fabs(ALow), std::fabs(AHigh), std::fabs(BLow), std::fabs(BHigh)});
		return std::fabs(Delta.Z) * Heights <= 1.e3 * (Radii - FCollisionGeometry::PenetrationTolerance);
	}

	// CoreDistance of A moved by Step against B. Points and segments take the same closest-point calls
	// on the same moved points, without a moved copy of the whole primitive.
	bool CoreDistanceMoved(const FConvexPrimitive& A, const FVector& Step, const FConvexPrimitive& B, double& OutDistance, FVector& OutPointA,
		FVector& OutPointB)
	{
		const bool bRounded = (A.Kind == EKind::Point || A.Kind == EKind::Segment) && (B.Kind == EKind::Point || B.Kind == EKind::Segment);
		if (!bRounded) return FCollisionGeometry::CoreDistance(A.Translated(Step), B, OutDistance, OutPointA, OutPointB);
		const FVector A0 = A.P0 + Step;
		if (A.Kind == EKind::Segment && B.Kind == EKind::Point)
		{
			// CoreDistance takes the point first.
			OutPointB = B.P0;
			OutPointA = FCollisionGeometry::ClosestPointOnSegment(B.P0, A0, A.P1 + Step);
			OutDistance = FVector::Dist(OutPointB, OutPointA);
			return true;
		}
		OutPointA = A0;
		if (A.Kind == EKind::Segment)
			FCollisionGeometry::SegmentSegmentClosest(A0, A.P1 + Step, B.P0, B.P1, OutPointA, OutPointB);
		else if (B.Kind == EKind::Segment)
			OutPointB = FCollisionGeometry::ClosestPointOnSegment(A0, B.P0, B.P1);
		else
			OutPointB = B.P0;
		OutDistance = FVector::Dist(OutPointA, OutPointB);
		return true;
	}

	// Cores that touch or cross: a way out found from the shapes themselves.
	void DeepPenetration(const FConvexPrimitive& A, const FConvexPrimitive& B, FVector& OutNormal, double& OutDepth, uint64 PairKey)
	{
		const double Radii = A.Radius + B.Radius;
		if (B.Kind == EKind::Box && (A.Kind == EKind::Point || A.Kind == EKind::Segment))
		{
			// The box's faces, and for a segment its direction against each box axis.
			FVector Axes[6];
			int32 Num = 0;
			for (int32 I = 0; I < 3; ++I) Axes[Num++] = B.Axes[I];
			if (A.Kind == EKind::Segment)
				for (int32 I = 0; I < 3; ++I)
				{
					const FVector Axis = FVector::CrossProduct(A.P1 - A.P0, B.Axes[I]);
					if (Axis.SizeSquared() > 1.e-12) Axes[Num++] = Axis.GetSafeNormal();
				}
			OutDepth = Infinity;
			for (int32 I = 0; I < Num; ++I)
			{
				const FInterval IA = Project(A, Axes[I]);
				const FInterval IB = Project(B, Axes[I]);
				const double Push = IB.Max - IA.Min + Radii;
				const double Pull = IA.Max - IB.Min + Radii;
				if (Push < OutDepth)
				{
					OutDepth = Push;
					OutNormal = Axes[I];
				}
				if (Pull < OutDepth)
				{
					OutDepth = Pull;
					OutNormal = -Axes[I];
				}
			}
			return;
		}
		if (A.Kind == EKind::Box && (B.Kind == EKind::Point || B.Kind == EKind::Segment))
		{
			DeepPenetration(B, A, OutNormal, OutDepth, PairKey);
			OutNormal = -OutNormal;
			return;
		}
		if (B.Kind == EKind::Triangle)
		{
			const FVector N = B.GetTriangleNormal();
			const double Side = ((A.GetCentre() - B.P0) | N) >= 0.0 ? 1.0 : -1.0;
			OutNormal = N * Side;
			const FVector Lowest = A.GetCoreSupport(-OutNormal);
			OutDepth = Radii - ((Lowest - B.P0) | OutNormal);
			return;
		}
		if (A.Kind == EKind::Triangle)
		{
			DeepPenetration(B, A, OutNormal, OutDepth, PairKey);
			OutNormal = -OutNormal;
			return;
		}
		// Points and segments crossing: apart across the other's axis.
		FVector Offset = A.GetCentre() - B.GetCentre();
		FVector Axis = FVector::ZeroVector;
		if (B.Kind == EKind::Segment)
		{
			Axis = (B.P1 - B.P0).GetSafeNormal();
			Offset -= Axis * (Offset | Axis);
		}
		const double Size = Offset.Size();
		if (Size > 1.e-6)
		{
			OutNormal = Offset / Size;
			OutDepth = std::max(0.0, Radii - Size);
		}
		else
		{
			// On one spot: the pair's own way apart, so a stack does not leave it all one way and meet again.
			OutNormal = PairKey != 0 ? FCollisionGeometry::PairApartDirection(PairKey, Axis) : FVector(1, 0, 0);
			OutDepth = Radii;
		}
	}
}

// Closest points ----------------------------------------------------------------------------------------

FVector FCollisionGeometry::ClosestPointOnSegment(const FVector& P, const FVector& A, const FVector& B)
{
	const FVector AB = B - A;
	const double LengthSquared = AB.SizeSquared();
	if (LengthSquared <= 1.e-18) return A;
	return A + AB * std::clamp(((P - A) | AB) / LengthSquared, 0.0, 1.0);
}

FVector FCollisionGeometry::ClosestPointOnTriangle(const FVector& P, const FVector& A, const FVector& B, const FVector& C)
{
	// Voronoi regions of the vertices, then the edges, then the face.
	const FVector AB = B - A, AC = C - A, AP = P - A;
	const double D1 = AB | AP, D2 = AC | AP;
	if (D1 <= 0.0 && D2 <= 0.0) return A;
	const FVector BP = P - B;
	const double D3 = AB | BP, D4 = AC | BP;
	if (D3 >= 0.0 && D4 <= D3) return B;
	const double VC = D1 * D4 - D3 * D2;
	if (VC <= 0.0 && D1 >= 0.0 && D3 <= 0.0)
	{
		const double V = D1 / (D1 - D3);
		return A + AB * V;
	}
	const FVector CP = P - C;
	const double D5 = AB | CP, D6 = AC | CP;
	if (D6 >= 0.0 && D5 <= D6) return C;
	const double VB = D5 * D2 - D1 * D6;
	if (VB <= 0.0 && D2 >= 0.0 && D6 <= 0.0)
	{
		const double W = D2 / (D2 - D6);
		return A + AC * W;
	}
	const double VA = D3 * D6 - D5 * D4;
	if (VA <= 0.0 && (D4 - D3) >= 0.0 && (D5 - D6) >= 0.0)
	{
		const double W = (D4 - D3) / ((D4 - D3) + (D5 - D6));
		return B + (C - B) * W;
	}
	const double Sum = VA + VB + VC;
	if (std::fabs(Sum) < 1.e-300) return A;
	const double V = VB / Sum, W = VC / Sum;
	return A + AB * V + AC * W;
}

double FCollisionGeometry::SegmentSegmentClosest(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2, FVector& OutC1, FVector& OutC2)
{
	const FVector D1 = Q1 - P1, D2 = Q2 - P2, R = P1 - P2;
	double S = 0.0, T = 0.0;
	SegmentParameters(D1 | D1, D1 | D2, D1 | R, D2 | D2, D2 | R, S, T);
	OutC1 = P1 + D1 * S;
	OutC2 = P2 + D2 * T;
	return (OutC1 - OutC2).SizeSquared();
}

bool FCollisionGeometry::CoreDistance(const FConvexPrimitive& A, const FConvexPrimitive& B, double& OutDistance, FVector& OutPointA, FVector& OutPointB)
{
	if (Rank(A.Kind) > Rank(B.Kind)) return CoreDistance(B, A, OutDistance, OutPointB, OutPointA);
	switch (B.Kind)
	{
	case EKind::Point:
		OutPointA = A.P0;
		OutPointB = B.P0;
		break;
	case EKind::Segment:
		if (A.Kind == EKind::Point)
		{
			OutPointA = A.P0;
			OutPointB = ClosestPointOnSegment(A.P0, B.P0, B.P1);
		}
		else
			SegmentSegmentClosest(A.P0, A.P1, B.P0, B.P1, OutPointA, OutPointB);
		break;
	case EKind::Triangle:
		if (A.Kind == EKind::Point)
		{
			OutPointA = A.P0;
			OutPointB = ClosestPointOnTriangle(A.P0, B.P0, B.P1, B.P2);
		}
		else if (A.Kind == EKind::Segment)
		{
			OutDistance = SegmentTriangleClosest(A.P0, A.P1, B, OutPointA, OutPointB);
			return true;
		}
		else
			return false;
		break;
	case EKind::Box:
		if (A.Kind == EKind::Point)
		{
			OutPointA = A.P0;
			OutPointB = ClosestPointOnBox(A.P0, B);
		}
		else if (A.Kind == EKind::Segment)
		{
			OutDistance = SegmentBoxClosest(A.P0, A.P1, B, OutPointA, OutPointB);
			return true;
		}
		else
			return false;
		break;
	}
	OutDistance = FVector::Dist(OutPointA, OutPointB);
	return true;
}

// Tests -------------------------------------------------------------------------------------------------

bool FCollisionGeometry::Overlap(const FConvexPrimitive& A, const FConvexPrimitive& B)
{
	const int32 Quick = QuickUprightOverlap(A, B);
	if (Quick != 0) return Quick > 0;
	return OverlapByCoreDistance(A, B);
}

bool FCollisionGeometry::OverlapByCoreDistance(const FConvexPrimitive& A, const FConvexPrimitive& B)
{
	double Distance = 0.0;
	FVector PA, PB;
	if (CoreDistance(A, B, Distance, PA, PB))
	{
		const double Radii = A.Radius + B.Radius;
		if (Radii <= 0.0 && !SatSupported(A, B)) return false;
		if (Radii > 0.0) return Distance <= Radii + 1.e-9;
	}
	FVector Normal;
	double Depth = 0.0;
	return SatPenetration(A, B, Normal, Depth);
}

FVector FCollisionGeometry::PairApartDirection(uint64 PairKey, const FVector& Axis)
{
	const uint32 IdA = static_cast<uint32>(PairKey >> 32);
	const uint32 IdB = static_cast<uint32>(PairKey);
	// The same angle for (A, B) and (B, A), from a mix of the two ids; the lower id takes it as it is.
	uint64 Mixed = (static_cast<uint64>(std::min(IdA, IdB)) << 32 | std::max(IdA, IdB)) * 0x9E3779B97F4A7C15ull;
	Mixed ^= Mixed >> 29;
	const double Angle = static_cast<double>(Mixed >> 11) * (2.0 * FMath::Pi / 9007199254740992.0);
	// A frame across the axis (upright when there is none, so bodies part sideways).
	const FVector Up = Axis.IsNearlyZero() ? FVector(0, 0, 1) : Axis;
	const FVector Helper = std::fabs(Up.X) < 0.9 ? FVector(1, 0, 0) : FVector(0, 1, 0);
	const FVector U = FVector::CrossProduct(Helper, Up).GetSafeNormal();
	const FVector V = FVector::CrossProduct(Up, U);
	const FVector Direction = U * std::cos(Angle) + V * std::sin(Angle);
	return IdA <= IdB ? Direction : -Direction;
}

bool FCollisionGeometry::ComputePenetration(const FConvexPrimitive& A, const FConvexPrimitive& B, FVector& OutNormal, double& OutDepth, FVector& OutPoint,
	uint64 PairKey)
{
	const double Radii = A.Radius + B.Radius;
	double Distance = 0.0;
	FVector PA, PB;
	if (Radii > 0.0 && CoreDistance(A, B, Distance, PA, PB))
	{
		if (Distance > Radii) return false;
		if (B.bSolidBelow && B.Kind == EKind::Triangle)
		{
			// Ground pushes up whatever reaches under its surface.
			const FVector Up = B.GetTriangleNormal();
			const FVector Lowest = A.GetCoreSupport(-Up);
			const double Height = (Lowest - B.P0) | Up;
			if (Height < A.Radius || Distance <= 1.e-6)
			{
				OutNormal = Up;
				OutDepth = std::max(0.0, A.Radius - Height);
				OutPoint = Lowest - Up * Height;
				return true;
			}
		}
		if (Distance > 1.e-6)
		{
			OutNormal = (PA - PB) / Distance;
			OutDepth = Radii - Distance;
			OutPoint = PB + OutNormal * B.Radius;
			return true;
		}
		DeepPenetration(A, B, OutNormal, OutDepth, PairKey);
		OutPoint = PB;
		return true;
	}
	if (!SatSupported(A, B) || !SatPenetration(A, B, OutNormal, OutDepth)) return false;
	int32 Count = 0;
	OutPoint = FeatureCentre(A, -OutNormal, Count);
	return true;
}

namespace
{
	// Conservative advancement from A's start, where its core lies Distance from B's (closest points PA
	// and PB): the distance between convex solids moving apart in a straight line is a convex function of
	// time, so stepping by gap / closing speed never passes the first contact. DistanceAt(Step, Distance,
	// PA, PB) measures A moved by Step as CoreDistanceMoved does.
	template <class FDistanceAt>
	bool AdvanceToContact(const FConvexPrimitive& A, const FVector& Delta, const FConvexPrimitive& B, FSweepContact& OutContact, uint64 PairKey,
		double Distance, FVector PA, FVector PB, FDistanceAt&& DistanceAt)
	{
		const double Radii = A.Radius + B.Radius;
		if (Distance - Radii < -FCollisionGeometry::PenetrationTolerance)
		{
			OutContact = FSweepContact();
			OutContact.Time = 0.0;
			OutContact.bStartPenetrating = true;
			double Depth = 0.0;
			FCollisionGeometry::ComputePenetration(A, B, OutContact.Normal, Depth, OutContact.ImpactPoint, PairKey);
			OutContact.PenetrationDepth = Depth;
			return true;
		}
		double Time = 0.0;
		for (int32 Step = 0; Step < MaxAdvanceSteps; ++Step)
		{
			const double Gap = Distance - Radii;
			if (Distance <= 1.e-12) break;
			const FVector Towards = (PB - PA) / Distance;
			if (Gap <= ContactTolerance)
			{
				if (Step == 0 && (Delta | Towards) <= 1.e-9) return false;
				break;
			}
			const double Closing = Delta | Towards;
			if (Closing <= 1.e-9) return false;
			Time += Gap / Closing;
			if (Time > 1.0) return false;
			if (!DistanceAt(Delta * Time, Distance, PA, PB)) return false;
			if (Step == MaxAdvanceSteps - 1 && Distance - Radii > 0.05) return false;
		}
		OutContact = FSweepContact();
		OutContact.Time = Time;
		const FVector Towards = Distance > 1.e-12 ? (PB - PA) / Distance : -Delta.GetSafeNormal();
		OutContact.Normal = -Towards;
		OutContact.ImpactPoint = PB - Towards * B.Radius;
		if (B.bSolidBelow && B.Kind == EKind::Triangle && Distance <= 1.e-12) OutContact.Normal = B.GetTriangleNormal();
		return true;
	}

	// Two standing capsules' cores (upright segments), the first moving level (a unit walking into its
	// neighbour in a crowd, the most swept pair there): the heights of their closest points depend on
	// the spans alone and stay put along the move, and their X and Y are the axes'. Worked out once, they
	// give the closest points SegmentSegmentClosest finds at every step, to the bit: the same products
	// and sums along the height, the terms across X and Y being exact zeros.
	struct FLevelUprightCores
	{
		double HeightA = 0.0, HeightB = 0.0;

		FLevelUprightCores(const FConvexPrimitive& A, const FConvexPrimitive& B)
		{
			const double D1 = A.P1.Z - A.P0.Z, D2 = B.P1.Z - B.P0.Z, R = A.P0.Z - B.P0.Z;
			double S = 0.0, T = 0.0;
			SegmentParameters(D1 * D1, D1 * D2, D1 * R, D2 * D2, D2 * R, S, T);
			HeightA = A.P0.Z + D1 * S;
			HeightB = B.P0.Z + D2 * T;
		}
		void Measure(const FConvexPrimitive& A, const FVector& Step, const FConvexPrimitive& B, double& OutDistance, FVector& OutPointA,
			FVector& OutPointB) const
		{
			OutPointA = FVector(A.P0.X + Step.X, A.P0.Y + Step.Y, HeightA);
			OutPointB = FVector(B.P0.X, B.P0.Y, HeightB);
			OutDistance = FVector::Dist(OutPointA, OutPointB);
		}
	};
}

bool FCollisionGeometry::Sweep(const FConvexPrimitive& A, const FVector& Delta, const FConvexPrimitive& B, FSweepContact& OutContact, uint64 PairKey)
{
	const double Radii = A.Radius + B.Radius;
	if (Radii > 0.0 && IsUprightMissCertain(A, Delta, B, Radii)) return false;
	if (Radii > 0.0 && Delta.Z == 0.0 && A.Kind == EKind::Segment && B.Kind == EKind::Segment && A.IsUprightCore() && B.IsUprightCore())
	{
		const FLevelUprightCores Cores(A, B);
		double Distance = 0.0;
		FVector PA, PB;
		Cores.Measure(A, FVector::ZeroVector, B, Distance, PA, PB);
		return AdvanceToContact(A, Delta, B, OutContact, PairKey, Distance, PA, PB,
			[&](const FVector& Step, double& OutDistance, FVector& OutPointA, FVector& OutPointB) {
				Cores.Measure(A, Step, B, OutDistance, OutPointA, OutPointB);
				return true;
			});
	}
	return SweepByAdvancement(A, Delta, B, OutContact, PairKey);
}

bool FCollisionGeometry::SweepByAdvancement(const FConvexPrimitive& A, const FVector& Delta, const FConvexPrimitive& B, FSweepContact& OutContact,
	uint64 PairKey)
{
	const double Radii = A.Radius + B.Radius;
	if (Radii <= 0.0) return SatSupported(A, B) && SatSweep(A, Delta, B, OutContact);

	double Distance = 0.0;
	FVector PA, PB;
	if (!CoreDistance(A, B, Distance, PA, PB)) return false;
	return AdvanceToContact(A, Delta, B, OutContact, PairKey, Distance, PA, PB,
		[&](const FVector& Step, double& OutDistance, FVector& OutPointA, FVector& OutPointB) {
			return CoreDistanceMoved(A, Step, B, OutDistance, OutPointA, OutPointB);
		});
}
