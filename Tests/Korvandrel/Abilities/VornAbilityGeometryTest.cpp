/*
 * Checks two pieces of ability geometry: whether a point lies in a telegraph shape, and which
 * landing spot is picked around a centre. The shape tests need no world and feed
 * FVornTelegraphShape::Contains an origin, an aim, a centre, a point and a slack, then compare the
 * answer and the depth. The spot tests call FindFreeSpot first with a null world, then through a
 * fixture that has to build ground, walls and navigation mesh before the search can be asked
 * anything.
 */
#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/NavMeshBoundsVolume.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	struct FContainsCase
	{
		const char* Name;
		FVornTelegraphShape Shape;
		FVector Point;
		// Pushes the borders outwards: a circle of radius 300 with slack 40 still takes a point
		// 339 from its centre.
		float Slack;
		bool bInside;
		// Zero is also right for a point exactly on the border, which counts as inside, so depth
		// alone cannot replace bInside.
		float Depth; // expected depth (0 when outside)
	};

	// The tests use kind 1 for a circle, 2 for a line, 3 for a box and 4 for a cone, and pass 0
	// for sizes the kind has no use for.
	FVornTelegraphShape MakeShape(uint8 Kind, float Radius, float Length, float Width, float HalfAngle)
	{
		FVornTelegraphShape Shape;
		Shape.Shape = Kind;
		Shape.Radius = Radius;
		Shape.Length = Length;
		Shape.Width = Width;
		Shape.HalfAngle = HalfAngle;
		return Shape;
	}

	// Degrees turn from +X towards +Y, so with the aim along +X the angle is the point's offset
	// from the middle of the cone.
	FVector AtAngle(double Degrees, double Distance)
	{
		const double R = Degrees * 3.14159265358979323846 / 180.0;
		return FVector(std::cos(R) * Distance, std::sin(R) * Distance, 0.0);
	}
}

// Caster at the origin aiming along +X; circles and boxes centred at (500, 0).
TEST(VornGeometry, ContainsTable)
{
	const FVector Origin(0.0, 0.0, 0.0);
	const FVector Center(500.0, 0.0, 0.0);
	// Circle depth is radius plus slack minus flat distance: 300 + 40 - 339 = 1. Height plays no
	// part, so a point 5000 up and 100 out still has depth 200.
	const FVornTelegraphShape Circle = MakeShape(1, 300.f, 0.f, 0.f, 0.f);
	// Line depth is the smaller of the side and far-end margins: 20 off the middle leaves 50 - 20
	// = 30, and 820 along with slack 30 leaves 830 - 820 = 10. The near end only decides in or
	// out: 20 behind the origin with slack 40 still gives 50 + 40 = 90.
	const FVornTelegraphShape Line = MakeShape(2, 0.f, 800.f, 100.f, 0.f);
	// Length runs across the aim, Width along it: a strip laid across the cast direction.
	const FVornTelegraphShape Box = MakeShape(3, 0.f, 400.f, 100.f, 0.f);
	// Cone depth is the smaller of the range margin and the distance to the slanted edge. At 500
	// ahead with slack 40 the range wins with 520 - 500 = 20; at 200 ahead the edge wins with 200
	// * sin 35 + 40, about 154.7. Points behind or beside the tip but within the slack are
	// expected to report the slack itself, 40.
	const FVornTelegraphShape Cone = MakeShape(4, 480.f, 0.f, 0.f, 35.f);
	const double Sin35 = std::sin(35.0 * 3.14159265358979323846 / 180.0);

	// Box depth is the smaller margin too: 190 across leaves 200 - 190 = 10, while the centre has
	// 50 along and 200 across, giving 50. The last two rows give kinds 0 and 5 huge sizes and
	// still expect no hit, so the kind alone has to rule them out.
	const FContainsCase Cases[] = {
		{"circle 339 from centre with slack 40", Circle, Center + FVector(339.0, 0.0, 0.0), 40.f, true, 1.f},
		{"circle 341 from centre with slack 40", Circle, Center + FVector(0.0, 341.0, 0.0), 40.f, false, 0.f},
		{"circle exactly on the widened border", Circle, Center + FVector(0.0, -340.0, 0.0), 40.f, true, 0.f},
		{"circle centre", Circle, Center, 0.f, true, 300.f},
		{"circle ignores height", Circle, Center + FVector(100.0, 0.0, 5000.0), 0.f, true, 200.f},
		{"line mid way", Line, FVector(400.0, 20.0, 0.0), 0.f, true, 30.f},
		{"line near the far end", Line, FVector(790.0, 0.0, 0.0), 0.f, true, 10.f},
		{"line past the far end within slack", Line, FVector(820.0, 0.0, 0.0), 30.f, true, 10.f},
		{"line past the far end", Line, FVector(801.0, 0.0, 0.0), 0.f, false, 0.f},
		{"line beside its width", Line, FVector(400.0, 51.0, 0.0), 0.f, false, 0.f},
		{"line just behind the origin within slack", Line, FVector(-20.0, 0.0, 0.0), 40.f, true, 90.f},
		{"line more than the slack behind the origin", Line, FVector(-41.0, 0.0, 0.0), 40.f, false, 0.f},
		{"line far behind the origin", Line, FVector(-600.0, 0.0, 0.0), 100.f, false, 0.f},
		{"box centre", Box, Center, 0.f, true, 50.f},
		{"box far across the aim", Box, Center + FVector(0.0, 190.0, 0.0), 0.f, true, 10.f},
		{"box beyond its length across", Box, Center + FVector(0.0, 201.0, 0.0), 0.f, false, 0.f},
		{"box beyond its width along", Box, Center + FVector(-51.0, 0.0, 0.0), 0.f, false, 0.f},
		{"box along edge within slack", Box, Center + FVector(60.0, 0.0, 0.0), 20.f, true, 10.f},
		{"cone 200 straight ahead", Cone, FVector(200.0, 0.0, 0.0), 40.f, true, static_cast<float>(200.0 * Sin35 + 40.0)},
		{"cone near its tip range", Cone, FVector(500.0, 0.0, 0.0), 40.f, true, 20.f},
		{"cone past its length", Cone, FVector(521.0, 0.0, 0.0), 40.f, false, 0.f},
		{"cone just inside its edge", Cone, AtAngle(34.0, 200.0), 0.f, true, static_cast<float>(200.0 * std::sin(3.14159265358979323846 / 180.0))},
		{"cone inside thanks to slack", Cone, AtAngle(46.0, 200.0), 40.f, true, static_cast<float>(200.0 * std::sin(-11.0 * 3.14159265358979323846 / 180.0) + 40.0)},
		{"cone outside the slack", Cone, AtAngle(47.0, 200.0), 40.f, false, 0.f},
		{"cone right behind the origin", Cone, FVector(-100.0, 0.0, 0.0), 40.f, false, 0.f},
		{"cone behind within the slack", Cone, FVector(-30.0, 0.0, 0.0), 40.f, true, 40.f},
		{"cone beside within the slack", Cone, FVector(0.0, 39.0, 0.0), 40.f, true, 40.f},
		{"no shape", MakeShape(0, 1000.f, 1000.f, 1000.f, 90.f), Center, 100.f, false, 0.f},
		{"no ground telegraph", MakeShape(5, 1000.f, 1000.f, 1000.f, 90.f), Center, 100.f, false, 0.f},
	};
	for (const FContainsCase& C : Cases)
	{
		// The odd start value proves that Contains writes the depth even when it answers false,
		// because outside rows expect 0 and not -99.
		float Depth = -99.f;
		EXPECT_EQ(C.Shape.Contains(Origin, FVector(1.0, 0.0, 0.0), Center, C.Point, C.Slack, &Depth), C.bInside) << C.Name;
		EXPECT_NEAR(Depth, C.Depth, 1e-3) << C.Name;
	}
}

TEST(VornGeometry, DirectionIsFlattenedAndNormalised)
{
	const FVornTelegraphShape Line = MakeShape(2, 0.f, 800.f, 100.f, 0.f);
	// A long, tilted aim along +Y behaves like a unit aim along +Y.
	const FVector Aim(0.0, 25.0, -90.0);
	// The point is 700 along and 10 across, so the side margin 50 - 10 = 40 is the depth. Using
	// the aim at its raw length of 25 would put the point far past the end.
	float Depth = 0.f;
	EXPECT_TRUE(Line.Contains(FVector::ZeroVector, Aim, FVector::ZeroVector, FVector(10.0, 700.0, 300.0), 0.f, &Depth));
	EXPECT_NEAR(Depth, 40.f, 1e-3);
	EXPECT_FALSE(Line.Contains(FVector::ZeroVector, Aim, FVector::ZeroVector, FVector(700.0, 10.0, 0.0), 0.f));

	// A box follows the aim: its Length lies across it.
	const FVornTelegraphShape Box = MakeShape(3, 0.f, 400.f, 100.f, 0.f);
	const FVector Center(0.0, 500.0, 0.0);
	// With the aim along +Y, 190 on X is across and fits the half length of 200, while 190 on Y is
	// along and exceeds the half width of 50.
	EXPECT_TRUE(Box.Contains(FVector::ZeroVector, Aim, Center, Center + FVector(190.0, 0.0, 0.0), 0.f));
	EXPECT_FALSE(Box.Contains(FVector::ZeroVector, Aim, Center, Center + FVector(0.0, 190.0, 0.0), 0.f));
}

TEST(VornGeometry, ZeroDirectionStillAnswers)
{
	// Without an aim "along" and "across" are zero: a line keeps only its length test, a circle ignores it.
	const FVornTelegraphShape Circle = MakeShape(1, 100.f, 0.f, 0.f, 0.f);
	// The distance is taken from the centre: 120 - 50 = 70 fits the radius of 100, whereas 120
	// from the origin would not.
	EXPECT_TRUE(Circle.Contains(FVector::ZeroVector, FVector::ZeroVector, FVector(50.0, 0.0, 0.0), FVector(120.0, 0.0, 0.0), 0.f));
	const FVornTelegraphShape Line = MakeShape(2, 0.f, 800.f, 100.f, 0.f);
	float Depth = 0.f;
	// This aim has only height, so flattening leaves nothing. Both measures become 0, even a point
	// 3000 away passes, and the depth is the untouched half width of 50.
	EXPECT_TRUE(Line.Contains(FVector::ZeroVector, FVector(0.0, 0.0, 1e-5), FVector::ZeroVector, FVector(3000.0, 3000.0, 0.0), 0.f, &Depth));
	EXPECT_NEAR(Depth, 50.f, 1e-3);
}

TEST(VornGeometry, FreeSpotWithoutWorldIsTheStraightPoint)
{
	const FVector Center(100.0, 200.0, 30.0);
	// The aim (0, 2, 5) flattens to +Y, so 300 is added to Y alone and the centre's height of 30
	// is kept.
	EXPECT_EQ(VornAbilityGeometry::FindFreeSpot(nullptr, Center, FVector(0.0, 2.0, 5.0), 300.f, FVector::ZeroVector),
		FVector(100.0, 500.0, 30.0));
	// A zero direction searches along +X.
	EXPECT_EQ(VornAbilityGeometry::FindFreeSpot(nullptr, Center, FVector::ZeroVector, 300.f, FVector(1.0, 1.0, 1.0)),
		FVector(400.0, 200.0, 30.0));
}

namespace
{
	// A flat 4000 x 4000 field around the origin with a navigation mesh; walls are blocking volumes placed
	// before the mesh is built.
	class FVornGeometryNavWorld : public testing::Test
	{
	protected:
		void TearDown() override
		{
			if (World) World->DestroyWorld();
		}

		// Walls are pairs of centre and half size. Everything that shapes the mesh is spawned
		// before BeginPlay, since the mesh must already be built when that call returns; no tick
		// follows.
		void Build(std::initializer_list<std::pair<FVector, FVector>> Walls)
		{
			World = UWorld::CreateWorld(EWorldType::Game);
			VornTestSpawnFlatGround(World, FVector(-2000.0, -2000.0, 0.0), 100.0, 40);

			ANavMeshBoundsVolume* Bounds = World->SpawnActor<ANavMeshBoundsVolume>(FTransform::Identity);
			// Half sizes, so the bounds stop 100 short of the field's edge on each side.
			Bounds->BoxExtent = FVector(1900.0, 1900.0, 500.0);
			for (const auto& [Location, Extent] : Walls)
			{
				ABlockingVolume* Wall = World->SpawnActor<ABlockingVolume>(FTransform(Location));
				Wall->BoxExtent = Extent;
			}
			World->BeginPlay();
			ASSERT_NE(UNavigationSystemV1::GetCurrent(World), nullptr);
			ASSERT_TRUE(UNavigationSystemV1::GetCurrent(World)->IsNavigationBuilt());
		}

		UWorld* World = nullptr;
	};

	// Height is left out because it comes from the navigation mesh; a test that cares about it
	// checks Z on its own.
	void ExpectNearXY(const FVector& Actual, double X, double Y, double Tolerance, const char* What)
	{
		EXPECT_NEAR(Actual.X, X, Tolerance) << What;
		EXPECT_NEAR(Actual.Y, Y, Tolerance) << What;
	}
}

TEST_F(FVornGeometryNavWorld, FreeSpotOpenGroundIsStraightAhead)
{
	Build({});
	// The centre is at height 50 but the spot must come back within 30 of the ground, so the
	// height is not copied from the centre as it is without a world.
	const FVector Spot = VornAbilityGeometry::FindFreeSpot(World, FVector(0.0, 0.0, 50.0), FVector(0.0, 1.0, 0.0), 400.f, FVector::ZeroVector);
	ExpectNearXY(Spot, 0.0, 400.0, 1.0, "open ground");
	EXPECT_NEAR(Spot.Z, 0.0, 30.0);
}

TEST_F(FVornGeometryNavWorld, FreeSpotTurnsAwayFromAWall)
{
	// A pillar over the straight spot: the next candidate is turned by -45 degrees.
	Build({{FVector(400.0, 0.0, 100.0), FVector(150.0, 150.0, 200.0)}});
	// The pillar covers X 250 to 550 and Y -150 to 150. The candidate at about (283, -283) is
	// clear of it, and so is its mirror image at +45 degrees, so this also fixes which side is
	// tried first.
	const FVector Spot = VornAbilityGeometry::FindFreeSpot(World, FVector::ZeroVector, FVector(1.0, 0.0, 0.0), 400.f, FVector::ZeroVector);
	ExpectNearXY(Spot, 400.0 * std::sqrt(0.5), -400.0 * std::sqrt(0.5), 1.0, "turned candidate");
}

TEST_F(FVornGeometryNavWorld, FreeSpotNeedsAPathToTheReference)
{
	// The straight spot (400, 0) lies in a closed room: navigable, but cut off from the rest of the field.
	// A second closed room around (1200, 1200) holds an unreachable reference.
	Build({{FVector(400.0, -150.0, 100.0), FVector(175.0, 25.0, 200.0)},
		{FVector(400.0, 150.0, 100.0), FVector(175.0, 25.0, 200.0)},
		{FVector(250.0, 0.0, 100.0), FVector(25.0, 175.0, 200.0)},
		{FVector(550.0, 0.0, 100.0), FVector(25.0, 175.0, 200.0)},
		{FVector(1200.0, 1050.0, 100.0), FVector(175.0, 25.0, 200.0)},
		{FVector(1200.0, 1350.0, 100.0), FVector(175.0, 25.0, 200.0)},
		{FVector(1050.0, 1200.0, 100.0), FVector(25.0, 175.0, 200.0)},
		{FVector(1350.0, 1200.0, 100.0), FVector(25.0, 175.0, 200.0)}});
	// The walls around (400, 0) overlap at the corners and reach from 225 to 575 on X and -175 to
	// 175 on Y, so the turned candidate at about (283, -283) lies outside the room.
	const FVector Center(0.0, 0.0, 0.0);
	const FVector East(1.0, 0.0, 0.0);
	const double Diagonal = 400.0 * std::sqrt(0.5);

	// A zero reference switches the path check off and does not mean the world origin, which could
	// not be reached from inside the room either.
	ExpectNearXY(VornAbilityGeometry::FindFreeSpot(World, Center, East, 400.f, FVector::ZeroVector), 400.0, 0.0, 1.0, "no reference");
	// The room has no way out: the next candidate of the first ring (-45 degrees) is taken.
	ExpectNearXY(VornAbilityGeometry::FindFreeSpot(World, Center, East, 400.f, FVector(-1000.0, -1000.0, 0.0)), Diagonal, -Diagonal, 1.0,
		"reachable reference");
	// No candidate reaches the other room: the first navigable candidate at the first distance.
	ExpectNearXY(VornAbilityGeometry::FindFreeSpot(World, Center, East, 400.f, FVector(1200.0, 1200.0, 0.0)), 400.0, 0.0, 1.0,
		"unreachable reference");
}
