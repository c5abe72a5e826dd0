#pragma once
// Exact tests between two convex primitives: whether they overlap, how to push one out of the other,
// and when one moving in a straight line first touches the other. Rounded pairs (a sphere or capsule on
// either side) are measured by the distance between their cores, advanced along the move until it
// reaches the sum of the radii; pairs of flat solids (boxes, triangles, points) by separating axes.
#include "Engine/Collision/ConvexPrimitive.h"

struct FSweepContact
{
	// Fraction of the move at first touch; 0 when the move starts in contact or inside.
	double Time = 1.0;
	// Normal of B's surface at the contact, pointing toward A; for a start inside, the way out for A.
	FVector Normal = FVector::ZeroVector;
	FVector ImpactPoint = FVector::ZeroVector;
	bool bStartPenetrating = false;
	double PenetrationDepth = 0.0;
};

class FCollisionGeometry
{
public:
	// Overlaps deeper than this count as a start inside; shallower ones as touching.
	static constexpr double PenetrationTolerance = 1.e-3;

	// Touching counts as overlapping.
	static bool Overlap(const FConvexPrimitive& A, const FConvexPrimitive& B);
	// The answer Overlap gives, always from the distance of the cores (or the separating axes), without
	// its short way for a pair of upright cores far from touching.
	static bool OverlapByCoreDistance(const FConvexPrimitive& A, const FConvexPrimitive& B);
	// When A and B overlap: the direction that moves A out of B, how far, and a point of the contact.
	// Cores on one spot show no way out of their own: PairKey (MakePairKey of the two bodies' ids) then
	// picks one, so that bodies stacked on one spot leave it in different directions; 0 takes +X.
	static bool ComputePenetration(const FConvexPrimitive& A, const FConvexPrimitive& B, FVector& OutNormal, double& OutDepth, FVector& OutPoint,
		uint64 PairKey = 0);
	// A moving by Delta against B at rest. False when they do not meet during the move (or move apart
	// from a touching start).
	static bool Sweep(const FConvexPrimitive& A, const FVector& Delta, const FConvexPrimitive& B, FSweepContact& OutContact, uint64 PairKey = 0);
	// The answer Sweep gives, always by advancing along the move with the general closest points,
	// without its short ways for a pair of upright cores: early misses (axes that stay clear of touching,
	// or a move straight up or down beside the other's span), and for two standing capsules, one moving
	// level, the heights of the closest points worked out once for the whole move.
	static bool SweepByAdvancement(const FConvexPrimitive& A, const FVector& Delta, const FConvexPrimitive& B, FSweepContact& OutContact,
		uint64 PairKey = 0);

	// The key of the pair (A's id, B's id): its way apart is the opposite of the pair (B, A)'s.
	static uint64 MakePairKey(uint32 IdA, uint32 IdB) { return (static_cast<uint64>(IdA) << 32) | IdB; }
	// A unit direction perpendicular to Axis (any direction for a zero axis) that the key picks, reversed
	// for the reversed pair.
	static FVector PairApartDirection(uint64 PairKey, const FVector& Axis);

	// Distance between the cores (radii left out) and the closest points on each; false for the pairs
	// of flat solids (triangle or box on both sides), which only the separating-axis tests handle.
	static bool CoreDistance(const FConvexPrimitive& A, const FConvexPrimitive& B, double& OutDistance, FVector& OutPointA, FVector& OutPointB);

	static FVector ClosestPointOnSegment(const FVector& P, const FVector& A, const FVector& B);
	static FVector ClosestPointOnTriangle(const FVector& P, const FVector& A, const FVector& B, const FVector& C);
	// Squared distance between segments P1-Q1 and P2-Q2, with the closest points.
	static double SegmentSegmentClosest(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2, FVector& OutC1, FVector& OutC2);
};
