// Trench-line walls: born finished and fortified; the builder side's occupants keep an armour bonus;
// enemies standing where the wall rises are pushed to their own side; the builder side near it and every
// drone pass through, and the wall leaves their ignore lists when it goes; on the navigation mesh each
// side's paths cross only its own walls.
#include "Korvandrel/Orders/VornOrderTestWorld.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Navigation/NavArea_Null.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Map/VornTrenchNavigation.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>

class VornTrenchWall : public FVornOrderTestWorld
{
protected:
	AVornTrenchSegment* Lay(EVornTeam Team, const FVector& Ground, double Yaw = 0.0, float LifeSpan = 10.f)
	{
		AVornTrenchSegment* Wall =
			AVornTrenchSegment::SpawnSegment(World, Team, Ground, FRotator(0.0, Yaw, 0.0), 1.f, 0.f, EVornTrenchSpawn::TrenchLine);
		Wall->InitAsTrenchLine(Team, LifeSpan, 5.f);
		return Wall;
	}
	static bool Ignores(const AVornUnitBase* Unit, const AActor* Wall)
	{
		const auto* Body = Cast<UPrimitiveComponent>(Unit->GetRootComponent());
		const auto& Ignored = Body->GetMoveIgnoreActors();
		return std::find(Ignored.begin(), Ignored.end(), TWeakObjectPtr<AActor>(const_cast<AActor*>(Wall))) != Ignored.end();
	}
	double PathLength(AActor* Querier, const FVector& From, const FVector& To)
	{
		const FNavPathSharedPtr Path = UNavigationSystemV1::FindPathToLocationSynchronously(World, From, To, Querier, UVornNavFilter_Team::StaticClass());
		if (!Path || !Path->IsValid() || Path->IsPartial()) return -1.0;
		return Path->GetLength();
	}
};

TEST_F(VornTrenchWall, AFortifiedWallOfTheTrenchLine)
{
	AVornUnitBase* Friend = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, 1000, 1500 - 1100, false);
	AVornUnitBase* Latecomer = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -1300, 0, false);
	AVornUnitBase* Inside = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, 1000, 400, false);
	AVornUnitBase* EnemyDrone = Spawn(EVornTeam::East, EVornUnitKind::Drone, 1000, 500, false);
	AVornUnitBase* Enemy = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, 1030, 420, false);
	AVornUnitBase* OnTheLine = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, 950, 400, false);
	const float BaseArmor = Inside->GetArmor();

	AVornTrenchSegment* Wall = Lay(EVornTeam::West, FVector(1000, 400, 0));
	EXPECT_TRUE(Wall->IsFortified());
	EXPECT_TRUE(Wall->IsReady());
	EXPECT_EQ(Wall->GetProgress(), 1.f);
	EXPECT_EQ(Wall->GetHealth(), 100000.f);
	ASSERT_NE(Wall->Wall, nullptr);
	EXPECT_EQ(Wall->Wall->GetCollisionResponseToChannel(ECC_Pawn), ECR_Block);
	EXPECT_TRUE(Wall->LeftWall->IsVisible()) << "walls shown and raised";

	// Enemies that stood in the footprint step out on their own side (the centre line counts as +y).
	EXPECT_GT(Enemy->GetActorLocation().Y - 400.0, 100.0);
	EXPECT_GT(OnTheLine->GetActorLocation().Y - 400.0, 100.0);
	EXPECT_TRUE(Log.Contains("Linha de Trincheira"));
	EXPECT_NEAR(Inside->GetActorLocation().Y, 400.0, 1.0) << "the builder's side stays";
	EXPECT_NEAR(EnemyDrone->GetActorLocation().Y, 500.0, 1.0) << "drones are not pushed";

	// Who passes: the side within 1200 and every drone; an ally from farther after the next pulse.
	EXPECT_TRUE(Ignores(Friend, Wall));
	EXPECT_TRUE(Ignores(EnemyDrone, Wall));
	EXPECT_FALSE(Ignores(Enemy, Wall));
	EXPECT_FALSE(Ignores(Latecomer, Wall));
	Latecomer->SetActorLocation(FVector(-100, 400, StandZ));
	// The next pulse, half a second after the last (the wall steps every 0.25 s).
	Advance(0.75);
	EXPECT_TRUE(Ignores(Latecomer, Wall));

	// The side's occupant keeps its armour bonus pulse after pulse; enemies in it get none.
	EXPECT_EQ(Inside->GetAbilitySystemComponent()->GetTagCount(TAG_State_InTrench), 1);
	Advance(2.0);
	EXPECT_FLOAT_EQ(Inside->GetArmor(), BaseArmor + 5.f);
	EXPECT_FLOAT_EQ(Enemy->GetArmor(), BaseArmor);

	// Not counted against the side's cap of dug segments.
	EXPECT_EQ(AVornTrenchSegment::CountUnfortified(World, EVornTeam::West), 0);

	// The life span ends: occupants leave the trench, the armour runs out, and the wall leaves every
	// ignore list it was put on. Once gone its memory is freed: only a weak pointer may ask.
	const TWeakObjectPtr<AVornTrenchSegment> WeakWall = Wall;
	Advance(8.5);
	EXPECT_FALSE(WeakWall.IsValid());
	EXPECT_EQ(Inside->GetAbilitySystemComponent()->GetTagCount(TAG_State_InTrench), 0);
	Advance(1.0);
	EXPECT_FLOAT_EQ(Inside->GetArmor(), BaseArmor);
	for (const AVornUnitBase* Unit : {Friend, Latecomer, EnemyDrone})
		EXPECT_TRUE(Cast<UPrimitiveComponent>(Unit->GetRootComponent())->GetMoveIgnoreActors().empty()) << Unit->GetName();
}

// Its own side is off the navigation mesh (the map's wall block starts 50 behind the trench wall): the
// enemy goes to the other side.
TEST_F(VornTrenchWall, PushedToTheOtherSideWhenItsOwnIsBlocked)
{
	AVornUnitBase* Enemy = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, 0, 870, false);
	Lay(EVornTeam::West, FVector(0, 850, 0));
	EXPECT_LT(Enemy->GetActorLocation().Y, 850.0 - 100.0);
}

TEST_F(VornTrenchWall, EachSidePathsAcrossItsOwnWallsOnly)
{
	// The choke between the two southern blocks (x -600..600, y -1700..-1300) closed by two wall sections.
	AVornUnitBase* West = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2500, 2500, false);
	AVornUnitBase* East = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, 2500, 2500, false);
	AVornUnitBase* Creep = Spawn(EVornTeam::Neutral, EVornUnitKind::Neutral, 2500, -2800, false);
	const FVector From(-800, -1500, StandZ), To(800, -1500, StandZ);
	const double Open = PathLength(West, From, To);
	ASSERT_GT(Open, 0.0);

	for (double Y : {-1600.0, -1400.0}) Lay(EVornTeam::West, FVector(0, Y, 0), 90.0, 60.f);
	UNavigationSystemV1::GetCurrent(World)->UpdateDirtyTiles();
	EXPECT_NEAR(PathLength(West, From, To), Open, 50.0) << "West crosses its own wall";
	EXPECT_GT(PathLength(East, From, To), Open + 500.0) << "East goes around it";
	EXPECT_GT(PathLength(Creep, From, To), Open + 500.0) << "and so do neutrals";

	// A controller asks for its pawn; without one it is nobody's.
	AAIController* Controller = World->SpawnActor<AAIController>();
	const UVornNavFilter_Team* Team = GetDefault<UVornNavFilter_Team>();
	EXPECT_TRUE(Team->IsMetaFilter());
	EXPECT_EQ(Team->GetSimpleFilterForAgent(*Controller).Get(), UVornNavFilter_Neutral::StaticClass());
	Controller->Possess(East);
	EXPECT_EQ(Team->GetSimpleFilterForAgent(*Controller).Get(), UVornNavFilter_East::StaticClass());
	EXPECT_EQ(Team->GetSimpleFilterForAgent(*West).Get(), UVornNavFilter_West::StaticClass());
	EXPECT_EQ(Team->GetSimpleFilterForAgent(*World).Get(), UVornNavFilter_Neutral::StaticClass()) << "not a unit";
	EXPECT_EQ(VornTrenchNavigation::GetTrenchAreaClassForTeam(EVornTeam::Neutral).Get(), UNavArea_Null::StaticClass());
}
