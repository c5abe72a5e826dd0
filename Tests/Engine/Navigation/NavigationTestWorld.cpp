/*
 * Builds and drives the world the navigation tests run in. SetUp makes an empty game world,
 * LoadArena fills and begins it and fetches NavSys, and SpawnWalker adds characters whose finished
 * moves RecordMoves gathers in Moves. TickUntil and TickFrames advance the world in fixed steps of
 * 1/30 second. The filters set their exclusions on construction, and the team filter passes a
 * tagged querier on to one side's filter.
 */
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Assets/MapLoader.h"
#include "Engine/Navigation/NavArea_Default.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/PathFollowingComponent.h"
#include "Engine/Object/Object.h"
#include "Engine/World/SceneComponent.h"

VORN_IMPLEMENT_CLASS(UNavigationTestArea_West)
VORN_IMPLEMENT_CLASS(UNavigationTestArea_East)
VORN_IMPLEMENT_CLASS(UNavigationTestFilter_West)
VORN_IMPLEMENT_CLASS(UNavigationTestFilter_East)
VORN_IMPLEMENT_CLASS(UNavigationTestFilter_Team)
VORN_IMPLEMENT_CLASS(UNavigationTestFilter_Nothing)
VORN_IMPLEMENT_CLASS(ANavigationTestCrowdController)
VORN_IMPLEMENT_CLASS(ANavigationTestGoal)

UNavigationTestFilter_West::UNavigationTestFilter_West()
{
	AddExcludedArea(UNavigationTestArea_East::StaticClass());
}

UNavigationTestFilter_East::UNavigationTestFilter_East()
{
	AddExcludedArea(UNavigationTestArea_West::StaticClass());
}

UNavigationTestFilter_Team::UNavigationTestFilter_Team()
{
	bIsMetaFilter = true;
	AddExcludedArea(UNavigationTestArea_West::StaticClass());
	AddExcludedArea(UNavigationTestArea_East::StaticClass());
}

TSubclassOf<UNavigationQueryFilter> UNavigationTestFilter_Team::GetSimpleFilterForAgent(const UObject& Querier) const
{
	const AActor* Actor = Cast<AActor>(&Querier);
	// A controller is judged by its pawn's tags, so one without a pawn gets null on the next line,
	// as does a querier that is no actor.
	if (const AController* Controller = Cast<AController>(Actor)) Actor = Controller->GetPawn();
	if (!Actor) return nullptr;
	// West is tested first and wins when an actor carries both tags.
	if (Actor->ActorHasTag(FName("West"))) return UNavigationTestFilter_West::StaticClass();
	if (Actor->ActorHasTag(FName("East"))) return UNavigationTestFilter_East::StaticClass();
	return nullptr;
}

UNavigationTestFilter_Nothing::UNavigationTestFilter_Nothing()
{
	AddExcludedArea(UNavArea_Default::StaticClass());
}

ANavigationTestCrowdController::ANavigationTestCrowdController() : AAIController(UCrowdFollowingComponent::StaticClass()) {}

ANavigationTestGoal::ANavigationTestGoal()
{
	SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

void FNavigationTest::SetUp()
{
	World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("NavigationTestWorld"));
}

void FNavigationTest::TearDown()
{
	if (World) World->DestroyWorld();
	World = nullptr;
	NavSys = nullptr;
	// Collected only after both pointers are cleared, since NavSys came from the world just
	// destroyed.
	FUObjectArray::CollectGarbage();
}

UWorld* FNavigationTest::LoadArena()
{
	// EXPECT, because gtest's ASSERT macros need a void function; a failed load is recorded and
	// the code runs on.
	EXPECT_TRUE(FMapLoader::LoadMap(World, "L_TestArena"));
	World->BeginPlay();
	NavSys = UNavigationSystemV1::GetCurrent(World);
	EXPECT_TRUE(NavSys && NavSys->IsNavigationBuilt());
	return World;
}

ACharacter* FNavigationTest::SpawnWalker(double X, double Y, UClass* ControllerClass)
{
	ACharacter* Walker = World->SpawnActor<ACharacter>(FVector(X, Y, 90));
	if (!Walker) return nullptr;
	UClass* Class = ControllerClass ? ControllerClass : AAIController::StaticClass();
	AAIController* Controller = World->SpawnActor<AAIController>(Class, FTransform(FVector(X, Y, 90)));
	if (Controller) Controller->Possess(Walker);
	return Walker;
}

AAIController* FNavigationTest::ControllerOf(ACharacter* Walker) const
{
	return Walker ? Walker->GetController<AAIController>() : nullptr;
}

void FNavigationTest::RecordMoves(AAIController* Controller)
{
	if (!Controller) return;
	// The lambda writes into this fixture's Moves. A second call for the same controller would
	// record each end twice.
	Controller->GetPathFollowingComponent()->OnRequestFinished.AddLambda(
		[this](FAIRequestID Id, const FPathFollowingResult& Result) { Moves.push_back({Id, Result}); });
}

bool FNavigationTest::TickUntil(const std::function<bool()>& Done, double Seconds)
{
	// The cast drops part frames: 0.25 seconds gives 7 frames, not 7.5.
	const int32 Frames = static_cast<int32>(Seconds * 30.0);
	for (int32 i = 0; i < Frames; ++i)
	{
		World->Tick(1.f / 30.f);
		if (Done()) return true;
	}
	// Asks once more after the last frame, so a Done with side effects runs 91 times when 3
	// seconds time out.
	return Done();
}

void FNavigationTest::TickFrames(int32 Frames)
{
	for (int32 i = 0; i < Frames; ++i) World->Tick(1.f / 30.f);
}
