#pragma once
// The navigation tests' world: the test arena (40 x 40 m of flat ground with a 400 x 400 block in the
// middle) loaded and begun, so its navigation mesh is built; walking characters with AI controllers;
// team areas and filters like the game's trench areas.
#include "Engine/Framework/AIController.h"
#include "Engine/Framework/Character.h"
#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavigationQueryFilter.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/World.h"

#include <gtest/gtest.h>

#include <functional>

class UNavigationTestArea_West : public UNavArea
{
	VORN_CLASS(UNavigationTestArea_West, UNavArea)
};

class UNavigationTestArea_East : public UNavArea
{
	VORN_CLASS(UNavigationTestArea_East, UNavArea)
};

// Each side keeps out of the other side's area.
class UNavigationTestFilter_West : public UNavigationQueryFilter
{
	VORN_CLASS(UNavigationTestFilter_West, UNavigationQueryFilter)

public:
	UNavigationTestFilter_West();
};

class UNavigationTestFilter_East : public UNavigationQueryFilter
{
	VORN_CLASS(UNavigationTestFilter_East, UNavigationQueryFilter)

public:
	UNavigationTestFilter_East();
};

// Picks the side's filter by the querier's pawn tag ("West" or "East"); keeps out of both areas without one.
class UNavigationTestFilter_Team : public UNavigationQueryFilter
{
	VORN_CLASS(UNavigationTestFilter_Team, UNavigationQueryFilter)

public:
	UNavigationTestFilter_Team();
	TSubclassOf<UNavigationQueryFilter> GetSimpleFilterForAgent(const UObject& Querier) const override;
};

// Excludes the default area, so it can enter no ground at all.
class UNavigationTestFilter_Nothing : public UNavigationQueryFilter
{
	VORN_CLASS(UNavigationTestFilter_Nothing, UNavigationQueryFilter)

public:
	UNavigationTestFilter_Nothing();
};

// A controller whose path follower steers through the crowd.
class ANavigationTestCrowdController : public AAIController
{
	VORN_CLASS(ANavigationTestCrowdController, AAIController)

public:
	ANavigationTestCrowdController();
};

// Something to walk to that can be moved around.
class ANavigationTestGoal : public AActor
{
	VORN_CLASS(ANavigationTestGoal, AActor)

public:
	ANavigationTestGoal();
};

// Records how moves ended.
struct FMoveRecord
{
	FAIRequestID Id;
	FPathFollowingResult Result;
};

class FNavigationTest : public testing::Test
{
protected:
	void SetUp() override;
	void TearDown() override;

	// The arena, loaded and begun (its mesh built).
	UWorld* LoadArena();
	// A character standing on the ground at (X, Y), possessed by a controller of ControllerClass.
	ACharacter* SpawnWalker(double X, double Y, UClass* ControllerClass = nullptr);
	AAIController* ControllerOf(ACharacter* Walker) const;
	// Records every move end of the controller into Moves.
	void RecordMoves(AAIController* Controller);
	// Ticks the world at 30 frames a second until Done answers true or Seconds have passed; true when done.
	bool TickUntil(const std::function<bool()>& Done, double Seconds);
	void TickFrames(int32 Frames);

	FVector Ground(double X, double Y) const { return FVector(X, Y, 0); }

	UWorld* World = nullptr;
	UNavigationSystemV1* NavSys = nullptr;
	TArray<FMoveRecord> Moves;
};
