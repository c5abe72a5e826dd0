// The exact tests between two primitives and the primitives of standing shapes: the short ways for
// standing capsules and spheres must give the general answers, down to pairs a hair inside or outside
// the touching distance.
#include "Engine/Collision/CollisionGeometry.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
	// A standing capsule (an upright segment) or, for a zero half height, a sphere.
	FConvexPrimitive Upright(const FVector& Centre, double Radius, double HalfCore)
	{
		FConvexPrimitive Shape;
		Shape.Kind = HalfCore > 0.0 ? FConvexPrimitive::EKind::Segment : FConvexPrimitive::EKind::Point;
		Shape.P0 = Centre + FVector(0, 0, HalfCore);
		Shape.P1 = HalfCore > 0.0 ? Centre - FVector(0, 0, HalfCore) : FVector::ZeroVector;
		Shape.Radius = Radius;
		return Shape;
	}

	// Radii and half cores of a pair of standing shapes (every fifth mover and seventh resting one a sphere).
	struct FStandingSizes
	{
		double RadiusA, RadiusB, HalfA, HalfB;
	};
	FStandingSizes RandomSizes(FRandomStream& Stream, int32 I)
	{
		FStandingSizes Sizes;
		Sizes.RadiusA = Stream.FRandRange(10.f, 60.f);
		Sizes.RadiusB = Stream.FRandRange(10.f, 60.f);
		Sizes.HalfA = I % 5 == 0 ? 0.0 : Stream.FRandRange(5.f, 70.f);
		Sizes.HalfB = I % 7 == 0 ? 0.0 : Stream.FRandRange(5.f, 70.f);
		return Sizes;
	}

	bool SameBits(const FVector& A, const FVector& B)
	{
		return std::memcmp(&A, &B, sizeof(FVector)) == 0;
	}

	// A short way's contact, the general advancement's to the bit.
	void ExpectSameContact(const FSweepContact& Quick, const FSweepContact& General, int32 Pair)
	{
		EXPECT_EQ(Quick.Time, General.Time) << "pair " << Pair;
		EXPECT_EQ(Quick.bStartPenetrating, General.bStartPenetrating) << "pair " << Pair;
		EXPECT_TRUE(SameBits(Quick.Normal, General.Normal)) << "pair " << Pair;
		EXPECT_TRUE(SameBits(Quick.ImpactPoint, General.ImpactPoint)) << "pair " << Pair;
		EXPECT_EQ(Quick.PenetrationDepth, General.PenetrationDepth) << "pair " << Pair;
	}

	// Two solids alike to the bit in every field.
	bool SameSolid(const FConvexPrimitive& A, const FConvexPrimitive& B)
	{
		bool bSame = A.Kind == B.Kind && SameBits(A.P0, B.P0) && SameBits(A.P1, B.P1) && SameBits(A.P2, B.P2) && SameBits(A.Extent, B.Extent) &&
			std::memcmp(&A.Radius, &B.Radius, sizeof(double)) == 0 && A.bSolidBelow == B.bSolidBelow;
		for (int32 I = 0; I < 3; ++I) bSame = bSame && SameBits(A.Axes[I], B.Axes[I]);
		return bSame;
	}
}

TEST(CollisionGeometryUpright, ShortcutsForStandingShapesGiveTheGeneralAnswers)
{
	// Pairs of standing capsules and spheres far out on a large map, placed so that the moving one's
	// path passes the other at about the touching distance, the advancement's own give of 0.05 beyond
	// it, or clearly inside or outside; moves straight down and up (a floor check), across, slanting and
	// none at all.
	FRandomStream Stream(23);
	const FVector Base(12000.0, -7300.0, 260.0);
	const double Offsets[] = {-3.0, -0.06, -0.02, -0.0005, 0.0, 0.0005, 0.02, 0.049, 0.05, 0.0505, 0.051, 0.052, 0.06, 3.0, 40.0};
	int32 NumOverlaps = 0, NumHits = 0, NumStartsInside = 0;
	constexpr int32 NumPairs = 30000;
	for (int32 I = 0; I < NumPairs; ++I)
	{
		const FStandingSizes Sizes = RandomSizes(Stream, I);
		const double RadiusA = Sizes.RadiusA, RadiusB = Sizes.RadiusB, HalfA = Sizes.HalfA, HalfB = Sizes.HalfB;
		const FConvexPrimitive B = Upright(Base, RadiusB, HalfB);

		// The move: which way, and how far.
		FVector Direction;
		switch (I % 4)
		{
		case 0: Direction = FVector(0, 0, I % 8 == 0 ? -1.0 : 1.0); break;
		case 1: Direction = FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), 0.0).GetSafeNormal(); break;
		case 2:
			Direction = FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f)).GetSafeNormal();
			break;
		default: Direction = FVector::ZeroVector; break;
		}
		const double Length = Direction.IsZero() ? 0.0 : Stream.FRandRange(1.f, 200.f);
		const FVector Delta = Direction * Length;

		// Where the moving axis comes nearest the resting one: at the chosen horizontal distance,
		// across the move's own horizontal direction, and at some height about the other's span.
		const double Reach = RadiusA + RadiusB + Offsets[I % (sizeof(Offsets) / sizeof(Offsets[0]))];
		FVector Across(Delta.Y, -Delta.X, 0.0);
		Across = Across.IsNearlyZero() ? FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), 0.0).GetSafeNormal() : Across.GetSafeNormal();
		if (Across.IsZero()) Across = FVector(1, 0, 0);
		const double Height = Stream.FRandRange(-1.f, 1.f) * (HalfA + HalfB + RadiusA + RadiusB) * (I % 3 == 0 ? 1.5 : 0.5);
		const FVector Nearest = Base + Across * Reach + FVector(0, 0, Height);
		const double Along = Stream.FRand();
		const FConvexPrimitive A = Upright(Nearest - Delta * Along, RadiusA, HalfA);

		const bool bOverlap = FCollisionGeometry::Overlap(A, B);
		EXPECT_EQ(bOverlap, FCollisionGeometry::OverlapByCoreDistance(A, B)) << "pair " << I;
		NumOverlaps += bOverlap ? 1 : 0;

		FSweepContact Quick, General;
		const bool bHit = FCollisionGeometry::Sweep(A, Delta, B, Quick, 77);
		ASSERT_EQ(bHit, FCollisionGeometry::SweepByAdvancement(A, Delta, B, General, 77)) << "pair " << I << " moving " << Delta.ToString();
		if (!bHit) continue;
		++NumHits;
		NumStartsInside += Quick.bStartPenetrating ? 1 : 0;
		ExpectSameContact(Quick, General, I);
	}
	// Every kind of answer came up often.
	EXPECT_GT(NumOverlaps, NumPairs / 10);
	EXPECT_LT(NumOverlaps, NumPairs * 9 / 10);
	EXPECT_GT(NumHits - NumStartsInside, NumPairs / 20);
	EXPECT_LT(NumHits, NumPairs * 9 / 10);
}

TEST(CollisionGeometryUpright, LevelMovesAwayFromAStandingShapeGiveTheGeneralAnswer)
{
	// A unit in a crowd moving level while touching its neighbours: from a start about the touching
	// distance (a hair inside, at it, just outside), away from the other, nearly across (a hair away
	// or toward) and toward it, at heights from level to the spans barely meeting.
	FRandomStream Stream(41);
	const FVector Base(-8600.0, 15400.0, 130.0);
	const double Offsets[] = {-0.01, -0.0011, -0.0009, 0.0, 0.0005, 0.02, 0.05, 0.3};
	const double Leans[] = {-1.0, -0.5, -1.e-3, -1.e-8, -1.e-12, 0.0, 1.e-12, 1.e-8, 1.e-3, 0.5};
	int32 NumAway = 0, NumHits = 0;
	constexpr int32 NumPairs = 20000;
	for (int32 I = 0; I < NumPairs; ++I)
	{
		const FStandingSizes Sizes = RandomSizes(Stream, I);
		const double RadiusA = Sizes.RadiusA, RadiusB = Sizes.RadiusB, HalfA = Sizes.HalfA, HalfB = Sizes.HalfB;
		const FConvexPrimitive B = Upright(Base, RadiusB, HalfB);
		const double Angle = Stream.FRandRange(-4.f, 4.f);
		const FVector Out(std::cos(Angle), std::sin(Angle), 0.0);
		const double Height = Stream.FRandRange(-1.f, 1.f) * (HalfA + HalfB + RadiusA + RadiusB) * 0.6;
		const double Apart = RadiusA + RadiusB + Offsets[I % (sizeof(Offsets) / sizeof(Offsets[0]))];
		const FConvexPrimitive A = Upright(Base + Out * Apart + FVector(0, 0, Height), RadiusA, HalfA);
		// Out points from the other to the mover: a positive lean moves away.
		const double Lean = Leans[I / 3 % (sizeof(Leans) / sizeof(Leans[0]))];
		const FVector Across(-Out.Y, Out.X, 0.0);
		const FVector Delta = (Across * (I % 2 == 0 ? 1.0 : -1.0) + Out * Lean).GetSafeNormal() * Stream.FRandRange(0.5f, 60.f);
		NumAway += Lean > 0.0 ? 1 : 0;

		FSweepContact Quick, General;
		const bool bHit = FCollisionGeometry::Sweep(A, Delta, B, Quick, 91);
		ASSERT_EQ(bHit, FCollisionGeometry::SweepByAdvancement(A, Delta, B, General, 91)) << "pair " << I << " moving " << Delta.ToString();
		if (!bHit) continue;
		++NumHits;
		ExpectSameContact(Quick, General, I);
	}
	EXPECT_GT(NumAway, NumPairs / 3);
	EXPECT_GT(NumHits, NumPairs / 10);
	EXPECT_LT(NumHits, NumPairs * 9 / 10);
}

TEST(CollisionGeometryUpright, LevelSweepsBetweenStandingCapsulesGiveTheGeneralAnswer)
{
	// A unit walking level into a standing neighbour, each a capsule: the closest points' heights are
	// worked out once for the whole move. Heights from level to spans far apart (closest points at the
	// cores' ends), tall and squat cores either way up, paths from head on to grazing, starts from a hair
	// inside to well away, short moves and long ones.
	FRandomStream Stream(57);
	const FVector Base(5300.0, -11900.0, 480.0);
	const double Misses[] = {0.0, 0.3, 0.7, 0.95, 0.999, 1.0, 1.001, 1.2};
	int32 NumHitsOnTheWay = 0, NumHitsAtStart = 0, NumMisses = 0;
	constexpr int32 NumPairs = 20000;
	for (int32 I = 0; I < NumPairs; ++I)
	{
		const double RadiusA = Stream.FRandRange(10.f, 60.f), RadiusB = Stream.FRandRange(10.f, 60.f);
		const double HalfA = Stream.FRandRange(1.f, 90.f), HalfB = Stream.FRandRange(1.f, 90.f);
		FConvexPrimitive B = Upright(Base, RadiusB, HalfB);
		if (I % 2 == 0) std::swap(B.P0, B.P1);
		const double Height = Stream.FRandRange(-1.f, 1.f) * (HalfA + HalfB + RadiusA + RadiusB) * 1.2;
		const double Angle = Stream.FRandRange(-4.f, 4.f);
		const FVector Direction(std::cos(Angle), std::sin(Angle), 0.0);
		const FVector Across(-Direction.Y, Direction.X, 0.0);
		// Where the path passes the resting axis, as a share of the horizontal reach of the two radii, and
		// how far before it the move starts (some a hair inside the touching distance).
		const double Radii = RadiusA + RadiusB;
		const double Miss = Misses[I % (sizeof(Misses) / sizeof(Misses[0]))] * Radii;
		const double Before = I % 9 == 0 ? std::sqrt(std::max(0.0, Radii * Radii - Miss * Miss)) - 0.0005 : Stream.FRandRange(0.f, 300.f);
		FConvexPrimitive A = Upright(Base + Across * Miss - Direction * Before + FVector(0, 0, Height), RadiusA, HalfA);
		if (I % 3 == 0) std::swap(A.P0, A.P1);
		const FVector Delta = Direction * Stream.FRandRange(0.5f, 400.f);

		FSweepContact Quick, General;
		const bool bHit = FCollisionGeometry::Sweep(A, Delta, B, Quick, 63);
		ASSERT_EQ(bHit, FCollisionGeometry::SweepByAdvancement(A, Delta, B, General, 63)) << "pair " << I << " moving " << Delta.ToString();
		if (!bHit)
		{
			++NumMisses;
			continue;
		}
		(Quick.Time > 0.0 ? NumHitsOnTheWay : NumHitsAtStart) += 1;
		ExpectSameContact(Quick, General, I);
	}
	EXPECT_GT(NumHitsOnTheWay, NumPairs / 5);
	EXPECT_GT(NumHitsAtStart, NumPairs / 100);
	EXPECT_GT(NumMisses, NumPairs / 5);
}

TEST(CollisionGeometryUpright, TurnedStandingCapsulesKeepTheAxisTheirRotationGives)
{
	// A standing capsule turned about the upright (every unit facing somewhere) takes its axis as it
	// is instead of rotating it; the axis must be the rotated one to the bit, signs of zero included.
	// Every fifth capsule leans, which the short way must leave to the rotation.
	FRandomStream Stream(31);
	const FCollisionShape Shape = FCollisionShape::MakeCapsule(34.f, 88.f);
	const double Half = std::max(0.0, Shape.Size.Z - Shape.Size.X);
	for (int32 I = 0; I < 2000; ++I)
	{
		const double Angle = I % 8 == 0 ? (I / 8 % 8) * FMath::Pi / 4.0 : Stream.FRandRange(-10.f, 10.f);
		const FQuat Turn(I % 5 == 0 ? FVector(0.1, -0.2, 1) : FVector(0, 0, 1), Angle);
		const FVector Location(Stream.FRandRange(-20000.f, 20000.f), Stream.FRandRange(-20000.f, 20000.f), Stream.FRandRange(-500.f, 500.f));
		const FConvexPrimitive Capsule = FConvexPrimitive::FromShape(Shape, Location, Turn);
		const FVector Axis = Turn.RotateVector(FVector(0, 0, Half));
		EXPECT_TRUE(SameBits(Capsule.P0, Location - Axis)) << "angle " << Angle;
		EXPECT_TRUE(SameBits(Capsule.P1, Location + Axis)) << "angle " << Angle;
	}
}

TEST(CollisionGeometryUpright, TurnsCalledUnseenGiveTheSameSolidToTheBit)
{
	// The scene keeps a body's solid through a turn called unseen, so the solid made after it must be
	// the one made before to the bit; a turn the solid shows (a box, a leaning capsule) is never unseen.
	const FQuat Facing(FVector(0, 0, 1), 0.7), Facing2(FVector(0, 0, 1), -2.9), Leaning(FVector(0.3, 0.1, 1).GetSafeNormal(), 0.5);
	struct FCase
	{
		const char* Name;
		FCollisionShape Shape;
		FQuat From, To;
		bool bUnseen;
	};
	const FCase Cases[] = {
		{"standing capsule turning", FCollisionShape::MakeCapsule(34.f, 88.f), Facing, Facing2, true},
		{"standing capsule from no turn", FCollisionShape::MakeCapsule(34.f, 88.f), FQuat::Identity, Facing, true},
		{"capsule leaning over", FCollisionShape::MakeCapsule(34.f, 88.f), Facing, Leaning, false},
		{"capsule standing up", FCollisionShape::MakeCapsule(34.f, 88.f), Leaning, Facing, false},
		{"capsule as wide as tall", FCollisionShape::MakeCapsule(40.f, 40.f), Facing, Leaning, true},
		{"sphere", FCollisionShape::MakeSphere(50.f), Leaning, Facing, true},
		{"line", FCollisionShape::LineShape, FQuat::Identity, Leaning, true},
		{"box turning about the upright", FCollisionShape::MakeBox(FVector(100, 30, 20)), Facing, Facing2, false},
		{"box from no turn", FCollisionShape::MakeBox(FVector(100, 30, 20)), FQuat::Identity, Facing, false},
	};
	const FVector Places[] = {FVector(0, 0, 0), FVector(-1234.5, 987.25, 92.125), FVector(3e7, -4e6, -0.0)};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FConvexPrimitive::IsTurnUnseen(Case.Shape, Case.From, Case.To), Case.bUnseen) << Case.Name;
		if (!Case.bUnseen) continue;
		for (const FVector& Place : Places)
		{
			const FConvexPrimitive Before = FConvexPrimitive::FromShape(Case.Shape, Place, Case.From);
			const FConvexPrimitive After = FConvexPrimitive::FromShape(Case.Shape, Place, Case.To);
			EXPECT_TRUE(SameSolid(Before, After)) << Case.Name;
		}
	}
}

TEST(CollisionGeometryUpright, AnUprightCoreReadOffItsShapeIsTheSolidsOwn)
{
	// Floor checks read the core of their sphere or standing capsule off its shape instead of making the
	// solid, and sweeps make it with no turn: the ends and radius must be the solid's to the bit, for any
	// turn about the upright (the normalised one a trace makes, none, or one of either sign of zero) and
	// places near zero, far out and of either sign of zero; a point core gives its one point twice, and
	// other shapes have none.
	FRandomStream Stream(53);
	const FCollisionShape Shapes[] = {FCollisionShape::MakeCapsule(34.f, 88.f), FCollisionShape::MakeCapsule(40.f, 40.f), FCollisionShape::MakeCapsule(40.f, 12.f),
		FCollisionShape::MakeCapsule(12.5f, 91.25f), FCollisionShape::MakeSphere(50.f)};
	const FQuat Turns[] = {FQuat::Identity, FQuat(0, 0, 0.6, 0.8), FQuat(-0.0, 0.0, -0.28, 0.96), FQuat(0.0, -0.0, 1, 0)};
	for (const FCollisionShape& Shape : Shapes)
		for (int32 I = 0; I < 60; ++I)
		{
			const double Reach = I % 3 == 0 ? 1.e-3 : 3.e7;
			const FVector Place = I % 10 == 0 ? FVector(-0.0, 0.0, -0.0) : FVector(Stream.FRandRange(-Reach, Reach), Stream.FRandRange(-Reach, Reach), Stream.FRandRange(-Reach, Reach));
			const FConvexPrimitive Solid = FConvexPrimitive::FromShape(Shape, Place, Turns[I % 4].GetNormalized());
			FVector P0, P1;
			double Radius = 0.0;
			bool bSegment = false;
			ASSERT_TRUE(FConvexPrimitive::UprightCoreOf(Shape, Place, P0, P1, Radius, bSegment));
			EXPECT_EQ(bSegment, Solid.Kind == FConvexPrimitive::EKind::Segment) << "case " << I;
			EXPECT_TRUE(SameBits(P0, Solid.P0)) << "case " << I;
			EXPECT_TRUE(SameBits(P1, bSegment ? Solid.P1 : Solid.P0)) << "case " << I;
			EXPECT_EQ(std::bit_cast<uint64>(Radius), std::bit_cast<uint64>(Solid.Radius)) << "case " << I;
			// Such a turn is not normalised for a sweep either: the solid made with none is the same.
			EXPECT_TRUE(SameSolid(Solid, FConvexPrimitive::FromShape(Shape, Place, FQuat::Identity))) << "case " << I;
		}
	FVector P0, P1;
	double Radius = 0.0;
	bool bSegment = false;
	EXPECT_FALSE(FConvexPrimitive::UprightCoreOf(FCollisionShape::MakeBox(FVector(100, 30, 20)), FVector::ZeroVector, P0, P1, Radius, bSegment));
	EXPECT_FALSE(FConvexPrimitive::UprightCoreOf(FCollisionShape::LineShape, FVector::ZeroVector, P0, P1, Radius, bSegment));
}

TEST(CollisionGeometryUpright, ASolidMovedIsTheOneItsShapeGivesAtItsNewPlace)
{
	// The scene moves a sphere's or capsule's solid where it stands on every step of a unit, so the
	// moved solid must be the one made afresh there to the bit, for any turn before and after (standing,
	// leaning, none) and places far apart, near zero and of either sign of zero; a box keeps its turn.
	FRandomStream Stream(47);
	const FCollisionShape Shapes[] = {FCollisionShape::MakeCapsule(34.f, 88.f), FCollisionShape::MakeCapsule(40.f, 40.f), FCollisionShape::MakeCapsule(12.5f, 91.25f),
		FCollisionShape::MakeSphere(50.f), FCollisionShape::LineShape, FCollisionShape::MakeBox(FVector(100, 30, 20))};
	auto RandomTurn = [&](int32 I) {
		switch (I % 4)
		{
		case 0: return FQuat::Identity;
		case 1: return FQuat(FVector(0, 0, 1), Stream.FRandRange(-10.f, 10.f));
		case 2: return FQuat(FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), 1).GetSafeNormal(), Stream.FRandRange(-3.f, 3.f));
		default: return FQuat(FVector(0, 0, -1), -0.0);
		}
	};
	auto RandomPlace = [&](int32 I) {
		if (I % 9 == 0) return FVector(-0.0, 0.0, -0.0);
		const double Reach = I % 3 == 0 ? 1.e-3 : 3.e7;
		return FVector(Stream.FRandRange(-Reach, Reach), Stream.FRandRange(-Reach, Reach), Stream.FRandRange(-Reach, Reach));
	};
	for (const FCollisionShape& Shape : Shapes)
		for (int32 I = 0; I < 400; ++I)
		{
			const FQuat From = RandomTurn(I), To = Shape.IsBox() ? From : RandomTurn(I / 4 + Stream.RandRange(0, 3));
			const FVector Place = RandomPlace(I + 1);
			FConvexPrimitive Moved = FConvexPrimitive::FromShape(Shape, RandomPlace(I), From);
			Moved.MoveTo(Shape, Place, To);
			EXPECT_TRUE(SameSolid(Moved, FConvexPrimitive::FromShape(Shape, Place, To))) << "shape " << static_cast<int32>(Shape.ShapeType) << " case " << I;
		}
}
