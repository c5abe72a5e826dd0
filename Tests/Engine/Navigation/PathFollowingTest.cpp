// AI controllers walking characters along paths on the test arena: around the block to a point, after a
// moving actor, and the ways a move ends (arrival, stop, replacement, refusal, already there).
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Navigation/NavArea_Null.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/PathFollowingComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Plan-view distance from a point to a rectangle (0 inside it).
	double DistanceToRect(const FVector& P, double MinX, double MinY, double MaxX, double MaxY)
	{
		const double DX = std::max({MinX - P.X, 0.0, P.X - MaxX});
		const double DY = std::max({MinY - P.Y, 0.0, P.Y - MaxY});
		return std::sqrt(DX * DX + DY * DY);
	}
}

using NavigationPathFollowing = FNavigationTest;

TEST_F(NavigationPathFollowing, WalkerGoesAroundTheBlockAndStopsWithinTheAcceptanceRadius)
{
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1500, 0);
	AAIController* Controller = ControllerOf(Walker);
	ASSERT_TRUE(Controller);
	RecordMoves(Controller);
	TArray<EPathFollowingResult::Type> Received;
	Controller->ReceiveMoveCompleted.AddLambda([&](FAIRequestID, EPathFollowingResult::Type Code) { Received.push_back(Code); });

	ASSERT_EQ(Controller->MoveToLocation(Ground(1500, 0), 50.f, false), EPathFollowingRequestResult::RequestSuccessful);
	EXPECT_EQ(Controller->GetMoveStatus(), EPathFollowingStatus::Moving);
	EXPECT_FALSE(Controller->HasPartialPath());
	const FVector FirstDirection = Controller->GetPathFollowingComponent()->GetCurrentDirection();
	EXPECT_NEAR(FirstDirection.Size(), 1.0, 1e-6);
	// Taken in plan, the direction from where the pawn stands is the one from its feet, to the bit.
	const UPathFollowingComponent* Follower = Controller->GetPathFollowingComponent();
	FVector FromFeet = Follower->GetCurrentTargetLocation() - Follower->GetAgentFeetLocation();
	FromFeet.Z = 0;
	EXPECT_EQ(FirstDirection, FromFeet.GetSafeNormal());

	// The body (radius 34) never touches the block.
	double Closest = 1e9;
	const bool bArrived = TickUntil([&]() {
		Closest = std::min(Closest, DistanceToRect(Walker->GetActorLocation(), -200, -200, 200, 200));
		return Controller->GetMoveStatus() == EPathFollowingStatus::Idle;
	}, 20.0);
	ASSERT_TRUE(bArrived);
	EXPECT_GE(Closest, 34.0);
	ASSERT_EQ(Moves.size(), 1u);
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Success);
	EXPECT_TRUE(Moves[0].Result.HasFlag(FPathFollowingResultFlags::Success));
	EXPECT_LE(FVector::Dist2D(Walker->GetActorLocation(), Ground(1500, 0)), 50.0 + 1.0);
	ASSERT_EQ(Received.size(), 1u);
	EXPECT_EQ(Received[0], EPathFollowingResult::Success);
	EXPECT_EQ(Controller->GetPathFollowingComponent()->GetCurrentDirection(), FVector::ZeroVector);
	// The pawn stops when it arrives.
	TickFrames(10);
	EXPECT_LE(FVector::Dist2D(Walker->GetActorLocation(), Ground(1500, 0)), 50.0 + 1.0);
}

TEST_F(NavigationPathFollowing, WalkerFollowsAMovingGoal)
{
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1500, -1500);
	AAIController* Controller = ControllerOf(Walker);
	RecordMoves(Controller);
	ANavigationTestGoal* Goal = World->SpawnActor<ANavigationTestGoal>(FVector(1000, -1500, 0));
	ASSERT_EQ(Controller->MoveToActor(Goal, 60.f), EPathFollowingRequestResult::RequestSuccessful);
	const FVector FirstEnd = Controller->GetPathFollowingComponent()->GetPathDestination();
	EXPECT_NEAR(FirstEnd.X, 1000, 5);

	// The goal walks north at 300 units a second for four seconds, then stays.
	int32 Frame = 0;
	TickUntil([&]() {
		if (Frame++ < 120) Goal->SetActorLocation(Goal->GetActorLocation() + FVector(0, 300.0 / 30.0, 0));
		return Frame > 60;
	}, 3.0);
	EXPECT_EQ(Controller->GetMoveStatus(), EPathFollowingStatus::Moving);
	// A new path was found toward where the goal is now.
	EXPECT_GT(Controller->GetPathFollowingComponent()->GetPathDestination().Y, FirstEnd.Y + 150.0);

	const bool bArrived = TickUntil([&]() {
		if (Frame++ < 120) Goal->SetActorLocation(Goal->GetActorLocation() + FVector(0, 300.0 / 30.0, 0));
		return Controller->GetMoveStatus() == EPathFollowingStatus::Idle;
	}, 20.0);
	ASSERT_TRUE(bArrived);
	ASSERT_EQ(Moves.size(), 1u);
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Success) << Moves[0].Result.ToString();
	EXPECT_NEAR(Goal->GetActorLocation().Y, -1500 + 1200, 1);
	EXPECT_LE(FVector::Dist2D(Walker->GetActorLocation(), Goal->GetActorLocation()), 60.0 + 34.0 + 1.0);
}

TEST_F(NavigationPathFollowing, MovesEndWithTheResultThatFitsWhatHappened)
{
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1500, 1500);
	AAIController* Controller = ControllerOf(Walker);
	RecordMoves(Controller);

	// Already there: the move ends at once with success.
	EXPECT_EQ(Controller->MoveToLocation(Ground(-1480, 1500), 50.f), EPathFollowingRequestResult::AlreadyAtGoal);
	ASSERT_EQ(Moves.size(), 1u);
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Success);
	EXPECT_TRUE(Moves[0].Result.HasFlag(FPathFollowingResultFlags::AlreadyAtGoal));
	EXPECT_EQ(Controller->GetMoveStatus(), EPathFollowingStatus::Idle);

	// No way there: refused, and the refusal still ends a request (Invalid).
	Moves.clear();
	EXPECT_EQ(Controller->MoveToLocation(Ground(6000, 0)), EPathFollowingRequestResult::Failed);
	ASSERT_EQ(Moves.size(), 1u);
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Invalid);
	// A goal projected onto the mesh must be near it.
	Moves.clear();
	EXPECT_EQ(Controller->MoveToLocation(Ground(0, 0), 10.f, true, true, true), EPathFollowingRequestResult::Failed);
	EXPECT_EQ(Controller->MoveToActor(nullptr), EPathFollowingRequestResult::Failed);
	EXPECT_EQ(Moves.size(), 2u);

	// A new request replaces the running one, which ends Aborted with NewRequest.
	Moves.clear();
	ASSERT_EQ(Controller->MoveToLocation(Ground(1500, 1500)), EPathFollowingRequestResult::RequestSuccessful);
	const FAIRequestID First = Controller->GetCurrentMoveRequestID();
	TickFrames(5);
	ASSERT_EQ(Controller->MoveToLocation(Ground(1500, -1500)), EPathFollowingRequestResult::RequestSuccessful);
	ASSERT_EQ(Moves.size(), 1u);
	EXPECT_EQ(Moves[0].Id, First);
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Aborted);
	EXPECT_TRUE(Moves[0].Result.HasFlag(FPathFollowingResultFlags::NewRequest));
	EXPECT_NE(Controller->GetCurrentMoveRequestID(), First);

	// Paused, the pawn waits; resumed, it goes on.
	UPathFollowingComponent* Follower = Controller->GetPathFollowingComponent();
	TickFrames(5);
	EXPECT_TRUE(Follower->PauseMove().IsValid());
	EXPECT_EQ(Controller->GetMoveStatus(), EPathFollowingStatus::Paused);
	const FVector PausedAt = Walker->GetActorLocation();
	TickFrames(15);
	EXPECT_LT(FVector::Dist2D(Walker->GetActorLocation(), PausedAt), 60.0);
	Follower->ResumeMove();
	EXPECT_EQ(Controller->GetMoveStatus(), EPathFollowingStatus::Moving);
	TickFrames(15);
	EXPECT_GT(FVector::Dist2D(Walker->GetActorLocation(), PausedAt), 100.0);

	// A stop ends it with MovementStop and the pawn halts.
	Controller->StopMovement();
	ASSERT_EQ(Moves.size(), 2u);
	EXPECT_EQ(Moves[1].Result.Code, EPathFollowingResult::Aborted);
	EXPECT_TRUE(Moves[1].Result.HasFlag(FPathFollowingResultFlags::MovementStop));
	EXPECT_TRUE(Moves[1].Result.HasFlag(FPathFollowingResultFlags::UserAbort));
	EXPECT_EQ(Moves[1].Result.ToString(), "Aborted[UserAbort+MovementStop+ForcedScript]");
	EXPECT_EQ(Controller->GetMoveStatus(), EPathFollowingStatus::Idle);
	const FVector StoppedAt = Walker->GetActorLocation();
	TickFrames(15);
	EXPECT_LT(FVector::Dist2D(Walker->GetActorLocation(), StoppedAt), 60.0);

	// The goal actor vanishing ends the move.
	Moves.clear();
	ANavigationTestGoal* Goal = World->SpawnActor<ANavigationTestGoal>(FVector(1500, 1500, 0));
	ASSERT_EQ(Controller->MoveToActor(Goal), EPathFollowingRequestResult::RequestSuccessful);
	Goal->Destroy();
	TickFrames(2);
	ASSERT_EQ(Moves.size(), 1u);
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Aborted);
}

TEST_F(NavigationPathFollowing, WalkerTakesANewPathWhenTheGroundUnderItsPathChanges)
{
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1500, -1000);
	AAIController* Controller = ControllerOf(Walker);
	RecordMoves(Controller);
	ASSERT_EQ(Controller->MoveToLocation(Ground(1500, -1000), 30.f), EPathFollowingRequestResult::RequestSuccessful);
	TickFrames(10);
	// A wall of null area closes the straight way from the south edge to y = -300.
	NavSys->AddAreaVolume(FTransform(FVector(500, -1150, 0)), FVector(60, 850, 200), UNavArea_Null::StaticClass());
	// The cut keeps a body's width around it, like a solid wall.
	double Closest = 1e9;
	const bool bArrived = TickUntil([&]() {
		Closest = std::min(Closest, DistanceToRect(Walker->GetActorLocation(), 440, -2000, 560, -300));
		return Controller->GetMoveStatus() == EPathFollowingStatus::Idle;
	}, 25.0);
	ASSERT_TRUE(bArrived);
	EXPECT_GE(Closest, 20.0);
	ASSERT_EQ(Moves.size(), 1u);
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Success);
}

TEST_F(NavigationPathFollowing, DirectMovesNeedNoNavigation)
{
	// An empty world: no map, no mesh. A flying unit asked to go straight still goes.
	World->BeginPlay();
	ACharacter* Flyer = SpawnWalker(0, 0);
	AAIController* Controller = ControllerOf(Flyer);
	RecordMoves(Controller);
	EXPECT_EQ(Controller->MoveToLocation(FVector(300, 0, 0)), EPathFollowingRequestResult::Failed);
	ASSERT_EQ(Controller->MoveToLocation(FVector(300, 0, Flyer->GetActorLocation().Z - 88), 20.f, true, false),
		EPathFollowingRequestResult::RequestSuccessful);
	ASSERT_TRUE(Controller->GetPathFollowingComponent()->GetPath()->IsDirect());
	EXPECT_EQ(Controller->GetPathFollowingComponent()->GetPath()->GetPathPoints().size(), 2u);
}

TEST_F(NavigationPathFollowing, StuckAndStrandedMovesSayWhy)
{
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1500, -1500);
	AAIController* Controller = ControllerOf(Walker);
	RecordMoves(Controller);
	UPathFollowingComponent* Follower = Controller->GetPathFollowingComponent();
	Follower->BlockDetectionInterval = 0.25f;
	Follower->BlockDetectionSampleCount = 4;

	// A pawn that cannot move any more makes no progress: Blocked.
	ASSERT_EQ(Controller->MoveToLocation(Ground(1500, -1500)), EPathFollowingRequestResult::RequestSuccessful);
	TickFrames(5);
	Walker->GetCharacterMovement()->MaxWalkSpeed = 0.f;
	ASSERT_TRUE(TickUntil([&]() { return !Moves.empty(); }, 3.0));
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::Blocked);
	Walker->GetCharacterMovement()->MaxWalkSpeed = 600.f;

	// The goal walled in while walking, with no partial path allowed: OffPath.
	Moves.clear();
	ASSERT_EQ(Controller->MoveToLocation(Ground(1000, 1000), -1.f, true, true, false, true, {}, false),
		EPathFollowingRequestResult::RequestSuccessful);
	TickFrames(5);
	const TSubclassOf<UNavArea> Null = UNavArea_Null::StaticClass();
	NavSys->AddAreaVolume(FTransform(FVector(1000, 1300, 0)), FVector(360, 60, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(1000, 700, 0)), FVector(360, 60, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(1300, 1000, 0)), FVector(60, 360, 200), Null);
	NavSys->AddAreaVolume(FTransform(FVector(700, 1000, 0)), FVector(60, 360, 200), Null);
	ASSERT_TRUE(TickUntil([&]() { return !Moves.empty(); }, 2.0));
	EXPECT_EQ(Moves[0].Result.Code, EPathFollowingResult::OffPath);
}
