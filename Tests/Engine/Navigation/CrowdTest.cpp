// Crowd steering: walkers that meet head-on swerve around each other unless their avoidance masks say
// one ignores the other; agent settings follow their pawns.
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/CrowdManager.h"

namespace
{
	UCrowdFollowingComponent* CrowdOf(AAIController* Controller)
	{
		return Controller ? Cast<UCrowdFollowingComponent>(Controller->GetPathFollowingComponent()) : nullptr;
	}
}

using NavigationCrowd = FNavigationTest;

TEST_F(NavigationCrowd, MasksDecideWhoSwervesForWhom)
{
	struct FCase
	{
		const char* Name;
		int32 GroupA, IgnoreA, GroupB, IgnoreB;
		bool bASwerves, bBSwerves;
	};
	// The bits of the game's table: West troops 4, East troops 8, commanders 2 ignoring their own troops.
	const FCase Cases[] = {
		{"both avoid", 1, 0, 1, 0, true, true},
		{"each ignores the other", 4, 8, 8, 4, false, false},
		{"a commander ignores its troop, the troop still avoids it", 2, 4, 4, 0, false, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		SetUp();
		LoadArena();
		// Head-on along y = -1000, a few units apart sideways so that the sides to pass on are decided.
		ACharacter* A = SpawnWalker(-900, -1000, ANavigationTestCrowdController::StaticClass());
		ACharacter* B = SpawnWalker(900, -995, ANavigationTestCrowdController::StaticClass());
		ASSERT_TRUE(A && B);
		// Bodies that do not collide, so that only steering keeps them apart.
		A->GetCapsuleComponent()->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		B->GetCapsuleComponent()->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		UCrowdFollowingComponent* CrowdA = CrowdOf(ControllerOf(A));
		UCrowdFollowingComponent* CrowdB = CrowdOf(ControllerOf(B));
		ASSERT_TRUE(CrowdA && CrowdB);
		ASSERT_TRUE(CrowdA->IsCrowdAgentRegistered());
		CrowdA->SetAvoidanceGroup(Case.GroupA);
		CrowdA->SetGroupsToIgnore(Case.IgnoreA);
		CrowdB->SetAvoidanceGroup(Case.GroupB);
		CrowdB->SetGroupsToIgnore(Case.IgnoreB);

		ASSERT_EQ(ControllerOf(A)->MoveToLocation(Ground(900, -1000), 30.f), EPathFollowingRequestResult::RequestSuccessful);
		ASSERT_EQ(ControllerOf(B)->MoveToLocation(Ground(-900, -995), 30.f), EPathFollowingRequestResult::RequestSuccessful);
		EXPECT_TRUE(CrowdA->IsCrowdSteering());

		double MinDistance = 1e9, MaxOffsetA = 0, MaxOffsetB = 0;
		const bool bBothArrived = TickUntil([&]() {
			MinDistance = std::min(MinDistance, FVector::Dist2D(A->GetActorLocation(), B->GetActorLocation()));
			MaxOffsetA = std::max(MaxOffsetA, std::fabs(A->GetActorLocation().Y + 1000));
			MaxOffsetB = std::max(MaxOffsetB, std::fabs(B->GetActorLocation().Y + 995));
			return ControllerOf(A)->GetMoveStatus() == EPathFollowingStatus::Idle &&
				ControllerOf(B)->GetMoveStatus() == EPathFollowingStatus::Idle;
		}, 15.0);
		EXPECT_TRUE(bBothArrived);
		// Two radii of 34: swerving agents keep most of that apart; ignoring ones walk through each other.
		if (Case.bASwerves || Case.bBSwerves)
			EXPECT_GT(MinDistance, 50.0);
		else
			EXPECT_LT(MinDistance, 20.0);
		EXPECT_EQ(MaxOffsetA > 15.0, Case.bASwerves) << "offset of A " << MaxOffsetA;
		EXPECT_EQ(MaxOffsetB > 15.0, Case.bBSwerves) << "offset of B " << MaxOffsetB;
	}
}

TEST_F(NavigationCrowd, AgentSettingsFollowThePawnAndItsComponent)
{
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1000, 1000, ANavigationTestCrowdController::StaticClass());
	UCrowdFollowingComponent* Crowd = CrowdOf(ControllerOf(Walker));
	ASSERT_TRUE(Crowd);
	UCrowdManager* Manager = UCrowdManager::GetCurrent(World);
	ASSERT_TRUE(Manager);
	EXPECT_EQ(Manager->GetNumAgents(), 1);
	FCrowdAgentSettings Settings = Crowd->GetCrowdAgentSettings();
	EXPECT_FLOAT_EQ(Settings.Radius, 34.f);
	EXPECT_FLOAT_EQ(Settings.MaxSpeed, 600.f);

	// A bigger, slower pawn: the agent takes the new shape and speed.
	Walker->GetCapsuleComponent()->SetCapsuleSize(60.f, 90.f);
	Walker->GetCharacterMovement()->MaxWalkSpeed = 250.f;
	Settings = Crowd->GetCrowdAgentSettings();
	EXPECT_FLOAT_EQ(Settings.Radius, 60.f);
	EXPECT_FLOAT_EQ(Settings.MaxSpeed, 250.f);
	ASSERT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(1000, 1000), 30.f), EPathFollowingRequestResult::RequestSuccessful);
	double TopSpeed = 0;
	TickUntil([&]() {
		TopSpeed = std::max(TopSpeed, Walker->GetVelocity().Size2D());
		return ControllerOf(Walker)->GetMoveStatus() == EPathFollowingStatus::Idle;
	}, 15.0);
	EXPECT_EQ(ControllerOf(Walker)->GetMoveStatus(), EPathFollowingStatus::Idle);
	EXPECT_LE(TopSpeed, 250.0 * 1.06);
	EXPECT_GT(TopSpeed, 200.0);

	// An agent that is only an obstacle is followed by plain path following; disabled, it leaves the crowd.
	Crowd->SetCrowdSimulationState(ECrowdSimulationState::ObstacleOnly);
	EXPECT_TRUE(Crowd->IsCrowdAgentRegistered());
	ASSERT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(1000, 0), 30.f), EPathFollowingRequestResult::RequestSuccessful);
	EXPECT_FALSE(Crowd->IsCrowdSteering());
	EXPECT_TRUE(TickUntil([&]() { return ControllerOf(Walker)->GetMoveStatus() == EPathFollowingStatus::Idle; }, 15.0));
	Crowd->SetCrowdSimulationState(ECrowdSimulationState::Disabled);
	EXPECT_FALSE(Crowd->IsCrowdAgentRegistered());
	EXPECT_EQ(Manager->GetNumAgents(), 0);

	// Unpossessed or destroyed, the pawn's agent leaves.
	Crowd->SetCrowdSimulationState(ECrowdSimulationState::Enabled);
	EXPECT_EQ(Manager->GetNumAgents(), 1);
	ControllerOf(Walker)->UnPossess();
	EXPECT_EQ(Manager->GetNumAgents(), 0);
}
