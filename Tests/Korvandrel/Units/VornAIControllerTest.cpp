// The unit AI controller: crowd steering for walkers and none for drones, and move goals on an area the
// unit's filter excludes moved to the nearest allowed point within 300 units.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/MapLoader.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavigationData.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Korvandrel/Units/VornAIController.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

// A trench wall of the other side, as the unit's side filter sees it.
class UVornAITestWallArea : public UNavArea
{
	VORN_CLASS(UVornAITestWallArea, UNavArea)
};

class UVornAITestSideFilter : public UNavigationQueryFilter
{
	VORN_CLASS(UVornAITestSideFilter, UNavigationQueryFilter)

public:
	UVornAITestSideFilter() { AddExcludedArea(UVornAITestWallArea::StaticClass()); }
};

VORN_IMPLEMENT_CLASS(UVornAITestWallArea)
VORN_IMPLEMENT_CLASS(UVornAITestSideFilter)

// A unit that flies and needs no navigation.
class AVornAITestDrone : public AVornUnitBase
{
	VORN_CLASS(AVornAITestDrone, AVornUnitBase)

public:
	bool UsesNavigation() const override { return false; }
};

VORN_IMPLEMENT_CLASS(AVornAITestDrone)

class VornAIController : public FVornTestWorld
{
protected:
	UCrowdFollowingComponent* CrowdOf(AVornUnitBase* Unit)
	{
		AAIController* Controller = Cast<AAIController>(Unit->GetController());
		return Controller ? Cast<UCrowdFollowingComponent>(Controller->GetPathFollowingComponent()) : nullptr;
	}
};

TEST_F(VornAIController, CrowdSteeringForWalkersNoneForDrones)
{
	Settings()->CrowdAvoidanceRangeMultiplier = 1.25f;
	AVornUnitBase* Walker = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	AVornUnitBase* Drone = SpawnUnit(EVornTeam::West, EVornUnitKind::Drone, FVector(500, 0, 0), nullptr, {}, AVornAITestDrone::StaticClass());
	AVornAIController* Controller = Cast<AVornAIController>(Walker->GetController());
	ASSERT_NE(Controller, nullptr) << "units are possessed by the unit controller";
	EXPECT_FALSE(Controller->bWantsPlayerState);
	EXPECT_FALSE(Controller->bSetControlRotationFromPawnOrientation);
	EXPECT_TRUE(Controller->bAttachToPawn);

	UCrowdFollowingComponent* WalkerCrowd = CrowdOf(Walker);
	ASSERT_NE(WalkerCrowd, nullptr);
	const FCrowdAgentSettings Steering = WalkerCrowd->GetCrowdAgentSettings();
	EXPECT_EQ(Steering.State, ECrowdSimulationState::Enabled);
	EXPECT_EQ(Steering.AvoidanceQuality, ECrowdAvoidanceQuality::Medium);
	EXPECT_TRUE(Steering.bSeparation);
	EXPECT_FLOAT_EQ(Steering.SeparationWeight, 1.5f);
	EXPECT_FLOAT_EQ(Steering.AvoidanceRangeMultiplier, 1.25f);

	UCrowdFollowingComponent* DroneCrowd = CrowdOf(Drone);
	ASSERT_NE(DroneCrowd, nullptr);
	EXPECT_EQ(DroneCrowd->GetCrowdSimulationState(), ECrowdSimulationState::ObstacleOnly);
}

class VornAIGoalCorrection : public testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("VornAIGoalWorld"));
		ASSERT_TRUE(FMapLoader::LoadMap(World, "L_TestArena"));
		World->BeginPlay();
		NavSys = UNavigationSystemV1::GetCurrent(World);
		ASSERT_TRUE(NavSys && NavSys->IsNavigationBuilt());
		// A wall 300 deep across y = 1000: its middle is farther than the default extent from allowed ground.
		NavSys->AddAreaVolume(FTransform(FVector(1000, 1000, 0)), FVector(400, 150, 200), UVornAITestWallArea::StaticClass());
		NavSys->UpdateDirtyTiles();
		NavData = NavSys->GetMainNavData();
	}
	void TearDown() override
	{
		if (World) World->DestroyWorld();
		FUObjectArray::CollectGarbage();
	}

	FPathFindingQuery Query(const FVector& Goal, bool bSideFilter = true) const
	{
		return FPathFindingQuery(nullptr, NavData, FVector(-1500, -1500, 0), Goal,
			bSideFilter ? NavData->GetQueryFilter(UVornAITestSideFilter::StaticClass()) : NavData->GetDefaultQueryFilter());
	}

	UWorld* World = nullptr;
	UNavigationSystemV1* NavSys = nullptr;
	ANavigationData* NavData = nullptr;
};

TEST_F(VornAIGoalCorrection, GoalsInsideAForbiddenWallMoveOutOfIt)
{
	// Inside the wall: moved out, within 300 horizontally.
	FPathFindingQuery InWall = Query(FVector(1000, 1000, 0));
	ASSERT_TRUE(AVornAIController::CorrectForbiddenGoal(InWall));
	const double Dy = std::abs(InWall.EndLocation.Y - 1000.0);
	EXPECT_GE(Dy, 100.0) << "out of the wall, farther than the default extent reaches";
	EXPECT_LE(FVector::Dist2D(InWall.EndLocation, FVector(1000, 1000, 0)), 300.0 * std::sqrt(2.0));

	// Allowed ground is left alone.
	FPathFindingQuery Open = Query(FVector(0, 0, 0));
	EXPECT_FALSE(AVornAIController::CorrectForbiddenGoal(Open));
	EXPECT_EQ(Open.EndLocation, FVector(0, 0, 0));

	// A filter that may walk the wall needs no correction.
	FPathFindingQuery Free = Query(FVector(1000, 1000, 0), false);
	EXPECT_FALSE(AVornAIController::CorrectForbiddenGoal(Free));

	// Far off the mesh: left to the engine.
	FPathFindingQuery Off = Query(FVector(90000, 90000, 0));
	EXPECT_FALSE(AVornAIController::CorrectForbiddenGoal(Off));
	EXPECT_EQ(Off.EndLocation, FVector(90000, 90000, 0));
}

TEST_F(VornAIGoalCorrection, AWideWallFartherThanTheSearchStaysForbidden)
{
	NavSys->AddAreaVolume(FTransform(FVector(-1000, 1000, 0)), FVector(800, 800, 200), UVornAITestWallArea::StaticClass());
	NavSys->UpdateDirtyTiles();
	FPathFindingQuery Deep = Query(FVector(-1000, 1000, 0));
	EXPECT_FALSE(AVornAIController::CorrectForbiddenGoal(Deep));
	EXPECT_EQ(Deep.EndLocation, FVector(-1000, 1000, 0));
}
