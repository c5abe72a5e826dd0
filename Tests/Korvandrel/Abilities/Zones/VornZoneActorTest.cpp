// What the jammer and smoke zones do to the units inside, pulse by pulse, and what a client draws.
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilityCast.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/Zones/VornJammerZone.h"
#include "Korvandrel/Abilities/Zones/VornSmokeCloud.h"
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	// Places jammer and smoke zones straight into the world, without an ability, so that each test
	// picks radius and lifetime itself. The source unit gives the zone its side and stands 2000
	// away, outside the effect. Advancing the world runs the pulses, which put short-lived state
	// tags on the units inside; the tests read those tags and their remaining time. A tag outlasts
	// the 0.25 s between pulses and is renewed by the next one, so a unit that leaves loses it by
	// expiry.
	class VornZoneActor : public FVornAbilityUnitWorld
	{
	protected:
		template <class T> T* Place(AVornUnitBase* Source, const FVector& At, float Radius = 450.f, float Life = 6.f)
		{
			return Cast<T>(VornAbilityCast::PlaceZone(T::StaticClass(), Source, At, Radius, Life));
		}
		AVornUnitBase* SpawnDrone(EVornTeam Team, const FVector& At, UClass* Class)
		{
			// Names the base world's SpawnUnit because that one takes the exact unit class as its
			// last argument. The drone hovers 90 above the given point, still well within a 450
			// radius.
			return FVornTestWorld::SpawnUnit(Team, EVornUnitKind::Drone, At + FVector(0.0, 0.0, 90.0), nullptr, {}, Class);
		}
	};
}

TEST_F(VornZoneActor, JammerSlowsJamsAndDestroysOnlyOtherSides)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-2000.0, 0.0, 0.0));
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100.0, 0.0, 0.0));
	AVornUnitBase* Neutral = SpawnUnit(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(0.0, 100.0, 0.0));
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-100.0, 0.0, 0.0));
	AVornUnitBase* Kamikaze = SpawnDrone(EVornTeam::East, FVector(0.0, -100.0, 0.0), AVornKamikazeDrone::StaticClass());
	// The cast is needed to read bJammed, which belongs to the drone class. The kamikaze stays a
	// plain unit, as only its death is checked.
	ADroneBase* Drone = Cast<ADroneBase>(SpawnDrone(EVornTeam::East, FVector(50.0, 50.0, 0.0), ADroneBase::StaticClass()));
	ADroneBase* AllyDrone = Cast<ADroneBase>(SpawnDrone(EVornTeam::West, FVector(-50.0, 50.0, 0.0), ADroneBase::StaticClass()));
	ASSERT_NE(Drone, nullptr);
	AVornJammerZone* Zone = Place<AVornJammerZone>(Source, FVector::ZeroVector);
	ASSERT_NE(Zone, nullptr);
	EXPECT_EQ(Zone->GetTeam(), EVornTeam::West);
	// Long enough for the first pulse and too short for a second, so what follows is the work of a
	// single pulse.
	Advance(0.125);
	EXPECT_FALSE(Kamikaze->IsAlive()) << "destroyed on the zone's first tick";
	EXPECT_TRUE(Drone->bJammed);
	EXPECT_FALSE(AllyDrone->bJammed);
	EXPECT_TRUE(Enemy->HasStateTag(TAG_State_Slowed));
	EXPECT_TRUE(Neutral->HasStateTag(TAG_State_Slowed)) << "a neutral counts as an enemy of either side";
	EXPECT_FALSE(Ally->HasStateTag(TAG_State_Slowed));
	EXPECT_FALSE(Ally->HasStateTag(TAG_State_InSmoke));
	// A pulse grants 0.625 s, two and a half pulse gaps. Up to 0.125 s of it has already run, so
	// between 0.5 and 0.625 remains, hence the tolerance of 0.13.
	EXPECT_NEAR(Remaining(Enemy, TAG_State_Slowed), 0.625f, 0.13f);
}

TEST_F(VornZoneActor, AnEnemyThatLeavesAJammerStaysSlowedAtMostTwoAndAHalfPulses)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-2000.0, 0.0, 0.0));
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100.0, 0.0, 0.0));
	Place<AVornJammerZone>(Source, FVector::ZeroVector);
	Advance(1.0);
	ASSERT_TRUE(Enemy->HasStateTag(TAG_State_Slowed));
	Enemy->SetActorLocation(FVector(3000.0, 0.0, 90.0));
	// After a second of pulses the time left is still no more than one grant: a renewal replaces
	// the duration and does not add to it.
	EXPECT_LE(Remaining(Enemy, TAG_State_Slowed), 0.625f + 1e-3f);
	// Outlasts the 0.625 s tag while the zone, with a life of 6 s, is still running. The slow
	// therefore ends because the unit left.
	Advance(0.75);
	EXPECT_FALSE(Enemy->HasStateTag(TAG_State_Slowed));
}

TEST_F(VornZoneActor, SmokeHidesOnlyItsOwnSide)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-2000.0, 0.0, 0.0));
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(100.0, 0.0, 0.0));
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(-100.0, 0.0, 0.0));
	AVornUnitBase* Neutral = SpawnUnit(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(0.0, 100.0, 0.0));
	Place<AVornSmokeCloud>(Source, FVector::ZeroVector, 350.f);
	Advance(0.125);
	EXPECT_TRUE(Ally->HasStateTag(TAG_State_InSmoke));
	EXPECT_NEAR(Remaining(Ally, TAG_State_InSmoke), 0.625f, 0.13f);
	EXPECT_FALSE(Enemy->HasStateTag(TAG_State_InSmoke));
	// Smoke asks for the same side, not for the absence of an enemy, so a neutral gets nothing
	// here although the jammer treats it as hostile.
	EXPECT_FALSE(Neutral->HasStateTag(TAG_State_InSmoke));
}

TEST_F(VornZoneActor, AZoneWithoutSourceAffectsNobodyAndOnePulseRunsPerLongFrame)
{
	AVornUnitBase* Unit = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100.0, 0.0, 0.0));
	// Spawned and initialised by hand, since this zone is to have no source. Its team is then
	// None, and the East soldier inside the 400 radius is left alone.
	AVornJammerZone* Zone = World->SpawnActor<AVornJammerZone>(FVector::ZeroVector);
	Zone->InitZone(nullptr, 400.f, 5.f);
	EXPECT_EQ(Zone->GetTeam(), EVornTeam::None);
	// The second argument is the frame length: one frame of 1 s, time enough for four pulses.
	Advance(1.0, 1.f);
	EXPECT_FALSE(Unit->HasStateTag(TAG_State_Slowed));
	EXPECT_FLOAT_EQ(Zone->PulseElapsed, 0.f) << "a 1 s frame runs one pulse and drops the rest";
}

TEST_F(VornZoneActor, TheDiscIsTwiceTheRadiusAndTheZoneGoesAtTheEndOfItsLife)
{
	AVornUnitBase* Source = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-2000.0, 0.0, 0.0));
	AVornSmokeCloud* Cloud = Place<AVornSmokeCloud>(Source, FVector::ZeroVector, 350.f, 2.f);
	// The engine cylinder is 100 across.
	EXPECT_DOUBLE_EQ(Cloud->DiscMesh->GetRelativeScale3D().X * 100.0, 700.0);
	// A weak pointer, because the zone is destroyed while the test runs and a raw one would
	// dangle. It does not keep the zone alive.
	TWeakObjectPtr<AVornSmokeCloud> Weak = Cloud;
	Advance(2.25);
	EXPECT_FALSE(Weak.IsValid());
}
