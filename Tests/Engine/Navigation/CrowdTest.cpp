// Crowd steering: walkers that meet head-on swerve around each other unless their avoidance masks say
// one ignores the other; overlapping walkers are pushed apart; agent settings follow their pawns, and
// settings changed between steps reach the crowd at the next; agents sampled two at a time walk as
// agents sampled alone; agents that every neighbour passes for walk as agents that test each neighbour;
// a walker walks on over a mesh built anew, and one chasing a goal follows it there; walkers leaving
// and joining the crowd each reach their own agent; agents keeping their first polygon walk as agents
// looking it up while the tiles under them are built again.
#include "Engine/Navigation/NavigationTestWorld.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/CrowdManager.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Navigation/RecastNavMesh.h"

#include <algorithm>

namespace
{
	UCrowdFollowingComponent* CrowdOf(AAIController* Controller)
	{
		return Controller ? Cast<UCrowdFollowingComponent>(Controller->GetPathFollowingComponent()) : nullptr;
	}

	// A crowd follower that keeps the last velocity the crowd handed it.
	class UCrowdTestRecordingFollower : public UCrowdFollowingComponent
	{
		VORN_CLASS(UCrowdTestRecordingFollower, UCrowdFollowingComponent)

	public:
		FVector LastVelocity = FVector::ZeroVector;
		void ApplyCrowdAgentVelocity(const FVector& NewVelocity, const FVector& DestPathCorner, bool bIsNearEndOfPath) override
		{
			LastVelocity = NewVelocity;
			Super::ApplyCrowdAgentVelocity(NewVelocity, DestPathCorner, bIsNearEndOfPath);
		}
	};

	class ACrowdTestRecordingController : public AAIController
	{
		VORN_CLASS(ACrowdTestRecordingController, AAIController)

	public:
		ACrowdTestRecordingController() : AAIController(UCrowdTestRecordingFollower::StaticClass()) {}
	};

	VORN_IMPLEMENT_CLASS(UCrowdTestRecordingFollower)
	VORN_IMPLEMENT_CLASS(ACrowdTestRecordingController)

	// Each walker's place and then its velocity, walker by walker.
	void RecordPlacesAndVelocities(const TArray<ACharacter*>& Walkers, TArray<FVector>& Track)
	{
		for (const ACharacter* Walker : Walkers)
		{
			Track.push_back(Walker->GetActorLocation());
			Track.push_back(Walker->GetVelocity());
		}
	}

	// Whether two runs recorded the same (places, velocities, ...), entry by entry; the first that differs.
	testing::AssertionResult SameRecords(const TArray<FVector>& Expected, const TArray<FVector>& Actual)
	{
		if (Expected.size() != Actual.size()) return testing::AssertionFailure() << Actual.size() << " entries, not " << Expected.size();
		for (size_t i = 0; i < Expected.size(); ++i)
			if (!(Actual[i] == Expected[i]))
				return testing::AssertionFailure() << "entry " << i << ": " << Actual[i].X << ", " << Actual[i].Y << ", " << Actual[i].Z << ", not "
												   << Expected[i].X << ", " << Expected[i].Y << ", " << Expected[i].Z;
		return testing::AssertionSuccess();
	}
}

using NavigationCrowd = FNavigationTest;

// Recording walkers without collision or avoidance, spawned at these places along X in this order and
// all sent the same way along Y, so that only the overlap passes move them apart from each other.
class NavigationCrowdPushes : public FNavigationTest
{
protected:
	TArray<ACharacter*> SpawnPushedWalkers(const TArray<double>& Places)
	{
		TearDown();
		SetUp();
		LoadArena();
		TArray<ACharacter*> Walkers;
		for (const double X : Places)
		{
			ACharacter* Walker = SpawnWalker(X, -1000, ACrowdTestRecordingController::StaticClass());
			UCrowdFollowingComponent* Crowd = Walker ? CrowdOf(ControllerOf(Walker)) : nullptr;
			if (!Crowd)
			{
				ADD_FAILURE() << "no crowd walker at " << X;
				return {};
			}
			Walker->GetCapsuleComponent()->SetCollisionEnabled(ECollisionEnabled::NoCollision);
			Crowd->SetCrowdObstacleAvoidance(false);
			EXPECT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(X, 1000), 30.f), EPathFollowingRequestResult::RequestSuccessful);
			EXPECT_TRUE(Crowd->IsCrowdSteering());
			Walkers.push_back(Walker);
		}
		return Walkers;
	}

	FVector LastVelocityOf(ACharacter* Walker) const
	{
		return static_cast<const UCrowdTestRecordingFollower*>(CrowdOf(ControllerOf(Walker)))->LastVelocity;
	}
};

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

TEST_F(NavigationCrowdPushes, OverlappingWalkersArePushedApartOverEveryPass)
{
	// Two walkers of radius 34 whose bodies overlap by 28, side by side, with a third far from them
	// (first or last among the agents, or absent) that nothing pushes. Each pass takes 0.7 of what is left
	// of the overlap: over four passes each walker is pushed 0.5 * 28 * (1 - 0.3^4) aside in the step.
	struct FCase
	{
		const char* Name;
		bool bLoneFirst, bLoneLast;
	};
	const FCase Cases[] = {{"the pair alone", false, false}, {"a lone walker first", true, false}, {"a lone walker last", false, true}};
	constexpr double Overlap = 28.0, Radius = 34.0, Step = 1.0 / 30.0;
	const double Aside = 0.5 * Overlap * (1.0 - 0.3 * 0.3 * 0.3 * 0.3) / Step;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<double> Places = {-(2 * Radius - Overlap) / 2, (2 * Radius - Overlap) / 2};
		if (Case.bLoneFirst) Places.insert(Places.begin(), -800);
		if (Case.bLoneLast) Places.push_back(800);
		const TArray<ACharacter*> Walkers = SpawnPushedWalkers(Places);
		ASSERT_EQ(Walkers.size(), Places.size());
		ACharacter* Left = Walkers[Case.bLoneFirst ? 1 : 0];
		ACharacter* Right = Walkers[Case.bLoneFirst ? 2 : 1];
		ASSERT_NEAR(FVector::Dist2D(Left->GetActorLocation(), Right->GetActorLocation()), 2 * Radius - Overlap, 0.01);
		World->Tick(static_cast<float>(Step));
		// Apart from what both share (their walk), each is pushed its own way; three passes would give 8 less.
		EXPECT_NEAR((LastVelocityOf(Right).X - LastVelocityOf(Left).X) / 2, Aside, 1.0);
		for (ACharacter* Walker : Walkers)
		{
			if (Walker == Left || Walker == Right) continue;
			EXPECT_NEAR(LastVelocityOf(Walker).X, 0.0, 1.0);
		}
	}
}

TEST_F(NavigationCrowdPushes, AWalkerThatAPushBringsIntoReachIsPushedInThePassesAfter)
{
	// Two walkers of radius 34 overlapping by 28, and a third 5 beyond the reach of the nearer one: the
	// first pass pushes the pair 9.8 apart each, which brings the nearer one 4.8 into the third, so the
	// second pass pushes the third at least 0.5 * 4.8 * 0.7 aside, though the pass before did not push it.
	constexpr double Radius = 34.0, Step = 1.0 / 30.0, ThirdX = 20 + 2 * Radius + 5;
	struct FCase
	{
		const char* Name;
		bool bThirdFirst;
	};
	const FCase Cases[] = {{"the third steered last", false}, {"the third steered first", true}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const TArray<double> Places = Case.bThirdFirst ? TArray<double>{ThirdX, -20, 20} : TArray<double>{-20, 20, ThirdX};
		const TArray<ACharacter*> Walkers = SpawnPushedWalkers(Places);
		ASSERT_EQ(Walkers.size(), Places.size());
		World->Tick(static_cast<float>(Step));
		EXPECT_GT(LastVelocityOf(Walkers[Case.bThirdFirst ? 0 : 2]).X, 0.5 * 4.8 * 0.7 / Step - 1.0);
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

// Walkers leave the crowd and join it again in a seeded order, and those out of it are asked to stop
// through the crowd after each change: every component reaches its own agent and no other, though the
// record of one that left may be taken by the next to join. Each registered walker's last step lists
// every other registered walker in reach as a neighbour (they walk side by side), never itself nor one
// out of the crowd; a stop that reached another's agent would leave that one with no neighbours.
TEST_F(NavigationCrowd, AgentsJoiningAndLeavingEachReachTheirOwnAgent)
{
	LoadArena();
	UCrowdManager* Manager = UCrowdManager::GetCurrent(World);
	ASSERT_TRUE(Manager);
	TArray<UCrowdFollowingComponent*> Followers;
	for (const double X : {-160.0, -80.0, 0.0, 80.0, 160.0})
	{
		ACharacter* Walker = SpawnWalker(X, -1000, ANavigationTestCrowdController::StaticClass());
		UCrowdFollowingComponent* Crowd = Walker ? CrowdOf(ControllerOf(Walker)) : nullptr;
		ASSERT_TRUE(Crowd);
		Walker->GetCapsuleComponent()->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		ASSERT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(X, 1000), 30.f), EPathFollowingRequestResult::RequestSuccessful);
		Followers.push_back(Crowd);
	}
	TArray<bool> Registered(Followers.size(), true);
	FRandomStream Random(4711);
	for (int32 Step = 0; Step < 40; ++Step)
	{
		SCOPED_TRACE(Step);
		const size_t Changed = static_cast<size_t>(Random.RandRange(0, static_cast<int32>(Followers.size()) - 1));
		Registered[Changed] = !Registered[Changed];
		Followers[Changed]->SetCrowdSimulationState(Registered[Changed] ? ECrowdSimulationState::Enabled : ECrowdSimulationState::Disabled);
		for (size_t i = 0; i < Followers.size(); ++i)
			if (!Registered[i]) Manager->ClearAgentMoveTarget(Followers[i]);
		World->Tick(1.f / 30.f);

		const int32 NumRegistered = static_cast<int32>(std::count(Registered.begin(), Registered.end(), true));
		ASSERT_EQ(Manager->GetNumAgents(), NumRegistered);
		for (size_t i = 0; i < Followers.size(); ++i)
		{
			ASSERT_EQ(Manager->IsAgentRegistered(Followers[i]), Registered[i]) << "walker " << i;
			ASSERT_EQ(Followers[i]->IsCrowdSteering(), Registered[i]) << "walker " << i;
			if (!Registered[i]) continue;
			const TArray<const UCrowdFollowingComponent*> Neighbours = Manager->GetAgentNeighbours(Followers[i]);
			for (size_t j = 0; j < Followers.size(); ++j)
			{
				const bool bListed = std::find(Neighbours.begin(), Neighbours.end(), Followers[j]) != Neighbours.end();
				const double Distance = FVector::Dist2D(Followers[i]->GetAgentFeetLocation(), Followers[j]->GetAgentFeetLocation());
				if (j == i || !Registered[j])
				{
					EXPECT_FALSE(bListed) << "walker " << i << " lists walker " << j;
				}
				// The look reaches twelve radii (408); walkers out of the crowd walk at their own pace.
				else if (Distance < 380.0)
				{
					EXPECT_TRUE(bListed) << "walker " << i << " misses walker " << j << " " << Distance << " away";
				}
			}
		}
	}
}

// Settings changed without updating the agent reach the crowd at its next step: the component's steering
// choices, and the pawn's own shape. A walker steers along Y beside a standing one that its look (twelve
// radii, 408) does or does not reach; a wider look, a wider pawn, or masks that ignore the other's group
// make it a neighbour or not from the step after the change.
TEST_F(NavigationCrowd, SettingsChangedBetweenStepsReachTheCrowdAtTheNextStep)
{
	struct FCase
	{
		const char* Name;
		double Apart;
		void (*Change)(UCrowdFollowingComponent& Crowd, ACharacter& Walker);
		bool bNeighbourAfter;
	};
	const FCase Cases[] = {
		{"a look half as wide again", 500.0, [](UCrowdFollowingComponent& Crowd, ACharacter&) { Crowd.SetCrowdAvoidanceRangeMultiplier(1.5f, false); }, true},
		{"a pawn of radius 45", 500.0, [](UCrowdFollowingComponent&, ACharacter& Walker) { Walker.GetCapsuleComponent()->SetCapsuleSize(45.f, 88.f); }, true},
		{"masks that ignore the other's group", 300.0, [](UCrowdFollowingComponent& Crowd, ACharacter&) { Crowd.SetGroupsToIgnore(1, false); }, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		SetUp();
		LoadArena();
		ACharacter* Walker = SpawnWalker(-1000, -1000, ANavigationTestCrowdController::StaticClass());
		ACharacter* Other = SpawnWalker(-1000 + Case.Apart, -1000, ANavigationTestCrowdController::StaticClass());
		ASSERT_TRUE(Walker && Other);
		UCrowdFollowingComponent* Crowd = CrowdOf(ControllerOf(Walker));
		UCrowdManager* Manager = UCrowdManager::GetCurrent(World);
		ASSERT_TRUE(Crowd && Manager);
		ASSERT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(-1000, 1000), 30.f), EPathFollowingRequestResult::RequestSuccessful);
		auto IsNeighbour = [&]() {
			const TArray<const UCrowdFollowingComponent*> Neighbours = Manager->GetAgentNeighbours(Crowd);
			return std::find(Neighbours.begin(), Neighbours.end(), CrowdOf(ControllerOf(Other))) != Neighbours.end();
		};
		World->Tick(1.f / 30.f);
		ASSERT_TRUE(Crowd->IsCrowdSteering());
		EXPECT_EQ(IsNeighbour(), !Case.bNeighbourAfter);
		Case.Change(*Crowd, *Walker);
		World->Tick(1.f / 30.f);
		EXPECT_EQ(IsNeighbour(), Case.bNeighbourAfter);
	}
}

// The crowd samples consecutive steering agents two at a time, the first waiting for the next: which
// one waits, agents in between that do not sample, the last one left alone and an agent sampling at
// another quality must leave every walker's places and velocities as sampling each agent alone does.
TEST_F(NavigationCrowd, AgentsSampledInPairsWalkAsAgentsSampledAlone)
{
	auto Walk = [&](bool bInPairs) {
		TearDown();
		SetUp();
		LoadArena();
		UCrowdManager::bSampleAgentsInPairs = bInPairs;
		// Seven walkers in two rows that walk through each other; one does not avoid, one avoids coarsely.
		TArray<ACharacter*> Walkers;
		for (int32 i = 0; i < 7; ++i)
		{
			const double X = i % 2 ? 400.0 : -400.0, Y = -1000.0 + 50.0 * i;
			ACharacter* Walker = SpawnWalker(X, Y, ANavigationTestCrowdController::StaticClass());
			UCrowdFollowingComponent* Crowd = Walker ? CrowdOf(ControllerOf(Walker)) : nullptr;
			if (!Crowd)
			{
				ADD_FAILURE() << "no crowd walker " << i;
				return TArray<FVector>{};
			}
			if (i == 2) Crowd->SetCrowdObstacleAvoidance(false);
			if (i == 5) Crowd->SetCrowdAvoidanceQuality(ECrowdAvoidanceQuality::Low);
			EXPECT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(-X, Y + 30.0), 30.f), EPathFollowingRequestResult::RequestSuccessful);
			Walkers.push_back(Walker);
		}
		TArray<FVector> Track;
		for (int32 Frame = 0; Frame < 60; ++Frame)
		{
			World->Tick(1.f / 30.f);
			RecordPlacesAndVelocities(Walkers, Track);
		}
		UCrowdManager::bSampleAgentsInPairs = true;
		return Track;
	};
	const TArray<FVector> Alone = Walk(false), InPairs = Walk(true);
	ASSERT_FALSE(Alone.empty());
	// Entry 2 * (frame * 7 + walker) holds the walker's place, the next its velocity.
	ASSERT_TRUE(SameRecords(Alone, InPairs));
	// They walked (and so steered) all along.
	EXPECT_GT(FVector::Dist2D(Alone[Alone.size() - 14], Alone[0]), 300.0);
}

// A crowd of a few hundred shares its steering and sampling out to worker threads: two blocks that walk
// through each other and around the arena's block in the middle (neighbours, pushes, walls), half of
// them sent elsewhere midway (new paths), must get the very same velocities from the crowd with any
// number of workers as on the game thread alone.
TEST_F(NavigationCrowd, ACrowdSteeredOnWorkerThreadsWalksAsOnTheGameThreadAlone)
{
	auto Walk = [&](int32 Workers) {
		TearDown();
		SetUp();
		LoadArena();
		UCrowdManager* Manager = UCrowdManager::GetCurrent(World);
		if (!Manager)
		{
			ADD_FAILURE() << "no crowd";
			return TArray<FVector>{};
		}
		Manager->SetWorkerThreads(Workers);
		// Shared out however few steer.
		Manager->MinSteeringForWorkers = 1;
		TArray<ACharacter*> Walkers;
		for (int32 Side = 0; Side < 2; ++Side)
			for (int32 Row = 0; Row < 12; ++Row)
				for (int32 Column = 0; Column < 10; ++Column)
				{
					const double Sign = Side ? 1.0 : -1.0;
					const double X = Sign * (700.0 + 80.0 * Column), Y = -440.0 + 80.0 * Row;
					ACharacter* Walker = SpawnWalker(X, Y, ACrowdTestRecordingController::StaticClass());
					if (!Walker || !CrowdOf(ControllerOf(Walker)))
					{
						ADD_FAILURE() << "no crowd walker at " << X << ", " << Y;
						return TArray<FVector>{};
					}
					Walker->GetCapsuleComponent()->SetCollisionEnabled(ECollisionEnabled::NoCollision);
					EXPECT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(-X, Y * 0.5), 30.f), EPathFollowingRequestResult::RequestSuccessful);
					Walkers.push_back(Walker);
				}
		TArray<FVector> Track;
		for (int32 Frame = 0; Frame < 90; ++Frame)
		{
			if (Frame == 45)
				for (size_t i = 0; i < Walkers.size(); i += 2)
					ControllerOf(Walkers[i])->MoveToLocation(Ground(Walkers[i]->GetActorLocation().X * 0.5, -Walkers[i]->GetActorLocation().Y), 30.f);
			World->Tick(1.f / 30.f);
			for (ACharacter* Walker : Walkers)
				Track.push_back(static_cast<const UCrowdTestRecordingFollower*>(CrowdOf(ControllerOf(Walker)))->LastVelocity);
		}
		EXPECT_EQ(Manager->GetNumAgents(), static_cast<int32>(Walkers.size()));
		return Track;
	};
	const TArray<FVector> Alone = Walk(0);
	ASSERT_FALSE(Alone.empty());
	for (const int32 Workers : {1, 3})
	{
		SCOPED_TRACE(Workers);
		EXPECT_TRUE(SameRecords(Alone, Walk(Workers)));
	}
	// They walked all along.
	EXPECT_GT(Alone[Alone.size() / 2].Size2D(), 100.0);
}

TEST_F(NavigationCrowd, AgentsWhoseNeighboursAllPassWalkAsAgentsTestingEach)
{
	struct FCase
	{
		const char* Name;
		// Walker i is in Groups[i] and ignores Ignores[i].
		int32 Groups[7], Ignores[7];
	};
	const FCase Cases[] = {
		{"one group, nobody ignored", {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0}},
		{"one walker ignores a group two others are in", {1, 2, 1, 2, 1, 1, 1}, {0, 0, 0, 0, 0, 2, 0}},
		{"two sides ignoring each other, a commander ignoring its own", {4, 8, 4, 8, 2, 8, 4}, {8, 4, 8, 4, 4, 4, 0}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		auto Walk = [&](bool bBound) {
			TearDown();
			SetUp();
			LoadArena();
			UCrowdManager::bBoundNeighbourTests = bBound;
			UCrowdManager* Manager = UCrowdManager::GetCurrent(World);
			// Seven walkers in two rows that walk through each other.
			TArray<ACharacter*> Walkers;
			TArray<const UCrowdFollowingComponent*> Crowds;
			for (int32 i = 0; i < 7; ++i)
			{
				const double X = i % 2 ? 400.0 : -400.0, Y = -1000.0 + 50.0 * i;
				ACharacter* Walker = SpawnWalker(X, Y, ANavigationTestCrowdController::StaticClass());
				UCrowdFollowingComponent* Crowd = Walker ? CrowdOf(ControllerOf(Walker)) : nullptr;
				if (!Crowd || !Manager)
				{
					ADD_FAILURE() << "no crowd walker " << i;
					return TArray<FVector>{};
				}
				Crowd->SetAvoidanceGroup(Case.Groups[i]);
				Crowd->SetGroupsToIgnore(Case.Ignores[i]);
				EXPECT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(-X, Y + 30.0), 30.f), EPathFollowingRequestResult::RequestSuccessful);
				Walkers.push_back(Walker);
				Crowds.push_back(Crowd);
			}
			// Where each walker is and how fast it goes, and which walkers it took into account.
			TArray<FVector> Track;
			for (int32 Frame = 0; Frame < 60; ++Frame)
			{
				World->Tick(1.f / 30.f);
				for (size_t i = 0; i < Walkers.size(); ++i)
				{
					Track.push_back(Walkers[i]->GetActorLocation());
					Track.push_back(Walkers[i]->GetVelocity());
					for (const UCrowdFollowingComponent* Neighbour : Manager->GetAgentNeighbours(Crowds[i]))
						Track.push_back(FVector(static_cast<double>(std::find(Crowds.begin(), Crowds.end(), Neighbour) - Crowds.begin()), Frame, i));
				}
			}
			UCrowdManager::bBoundNeighbourTests = true;
			return Track;
		};
		const TArray<FVector> Testing = Walk(false), Bound = Walk(true);
		ASSERT_FALSE(Testing.empty());
		ASSERT_TRUE(SameRecords(Testing, Bound));
		// They took each other into account, where the masks let them.
		EXPECT_GT(Testing.size(), 60u * 7u * 2u);
	}
}

// Agents that keep their corridor's first polygon as last found valid walk as agents that look it up on
// every step, while the tiles under them are built again: an area that their filter keeps out of laid
// under walkers and a standing agent, then taken away again.
TEST_F(NavigationCrowd, AgentsKeepingTheirFirstPolygonWalkAsAgentsLookingItUp)
{
	auto Walk = [&](bool bKeep) {
		TearDown();
		SetUp();
		LoadArena();
		UCrowdManager::bKeepValidFirstPolygons = bKeep;
		TArray<ACharacter*> Walkers;
		for (const double X : {-1200.0, -1100.0, -1000.0})
		{
			ACharacter* Walker = SpawnWalker(X, -1500, ANavigationTestCrowdController::StaticClass());
			if (!Walker || !CrowdOf(ControllerOf(Walker)))
			{
				ADD_FAILURE() << "no crowd walker at " << X;
				return TArray<FVector>{};
			}
			EXPECT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(X, 1500), 5.f, false, true, true, false, UNavigationTestFilter_East::StaticClass()),
				EPathFollowingRequestResult::RequestSuccessful);
			Walkers.push_back(Walker);
		}
		// One that stands in the crowd (an obstacle only) where the area comes.
		ACharacter* Standing = SpawnWalker(-1300, -1000, ANavigationTestCrowdController::StaticClass());
		if (!Standing) return TArray<FVector>{};
		Walkers.push_back(Standing);
		TArray<FVector> Track;
		int32 Area = 0;
		for (int32 Frame = 0; Frame < 75; ++Frame)
		{
			if (Frame == 20) Area = NavSys->AddAreaVolume(FTransform(FVector(-1150, -1000, 0)), FVector(300, 200, 200), UNavigationTestArea_West::StaticClass());
			if (Frame == 45)
			{
				EXPECT_TRUE(NavSys->RemoveAreaVolume(Area));
			}
			if (Frame == 20 || Frame == 45)
			{
				EXPECT_GT(NavSys->UpdateDirtyTiles(), 0);
			}
			World->Tick(1.f / 30.f);
			RecordPlacesAndVelocities(Walkers, Track);
		}
		UCrowdManager::bKeepValidFirstPolygons = true;
		return Track;
	};
	const TArray<FVector> LookedUp = Walk(false), Kept = Walk(true);
	ASSERT_FALSE(LookedUp.empty());
	EXPECT_TRUE(SameRecords(LookedUp, Kept));
}

TEST_F(NavigationCrowd, AWalkerWalksOnOverAMeshBuiltAnew)
{
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1000, -1000, ANavigationTestCrowdController::StaticClass());
	UCrowdFollowingComponent* Crowd = Walker ? CrowdOf(ControllerOf(Walker)) : nullptr;
	ASSERT_TRUE(Crowd);
	ASSERT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(1000, -1000), 30.f), EPathFollowingRequestResult::RequestSuccessful);
	for (int32 Frame = 0; Frame < 10; ++Frame) World->Tick(1.f / 30.f);
	ASSERT_TRUE(Crowd->IsCrowdSteering());
	const double Before = Walker->GetActorLocation().X;
	// The whole mesh is built again: a new mesh, whose polygons the crowd must look up in it.
	ARecastNavMesh* NavData = NavSys->GetRecastNavMesh();
	const uint32 Generation = NavData->GetBuildGeneration();
	ASSERT_TRUE(NavData->RebuildAll());
	ASSERT_NE(NavData->GetBuildGeneration(), Generation);
	const bool bArrived = TickUntil([&]() { return ControllerOf(Walker)->GetMoveStatus() == EPathFollowingStatus::Idle; }, 15.0);
	EXPECT_TRUE(bArrived);
	EXPECT_GT(Walker->GetActorLocation().X, Before + 1000.0);
	EXPECT_LT(FVector::Dist2D(Walker->GetActorLocation(), Ground(1000, -1000)), 60.0);
}

TEST_F(NavigationCrowd, AWalkerChasingAGoalFollowsItOverAMeshBuiltAnew)
{
	// The goal creeps less than a unit a frame (its target is left where it is, and the navigation is not
	// prepared for it), the whole mesh is built again under the walker, then the goal walks on: the first
	// move of the target after the new build finds the walker taken off the old mesh, and the walker
	// still reaches the goal.
	LoadArena();
	ACharacter* Walker = SpawnWalker(-1000, -1000, ANavigationTestCrowdController::StaticClass());
	UCrowdFollowingComponent* Crowd = Walker ? CrowdOf(ControllerOf(Walker)) : nullptr;
	ASSERT_TRUE(Crowd);
	ANavigationTestGoal* Goal = World->SpawnActor<ANavigationTestGoal>(FVector(800, -1000, 0));
	ASSERT_EQ(ControllerOf(Walker)->MoveToActor(Goal, 60.f), EPathFollowingRequestResult::RequestSuccessful);
	for (int32 Frame = 0; Frame < 20; ++Frame)
	{
		Goal->SetActorLocation(Goal->GetActorLocation() + FVector(0, 0.4, 0));
		World->Tick(1.f / 30.f);
	}
	ASSERT_TRUE(Crowd->IsCrowdSteering());
	ARecastNavMesh* NavData = NavSys->GetRecastNavMesh();
	const uint32 Generation = NavData->GetBuildGeneration();
	ASSERT_TRUE(NavData->RebuildAll());
	ASSERT_NE(NavData->GetBuildGeneration(), Generation);
	int32 Frame = 0;
	const bool bArrived = TickUntil([&]() {
		if (Frame++ < 60) Goal->SetActorLocation(Goal->GetActorLocation() + FVector(0, 300.0 / 30.0, 0));
		return ControllerOf(Walker)->GetMoveStatus() == EPathFollowingStatus::Idle;
	}, 15.0);
	ASSERT_TRUE(bArrived);
	EXPECT_NEAR(Goal->GetActorLocation().Y, -1000 + 8.0 + 600.0, 1.0);
	EXPECT_LE(FVector::Dist2D(Walker->GetActorLocation(), Goal->GetActorLocation()), 60.0 + 34.0 + 1.0);
}

TEST_F(NavigationCrowd, AWalkerGivenAPathUnderAnotherFilterWalksThroughWhatTheFirstKeptItFrom)
{
	// A strip of West area that the East filter keeps out of: its edge is a wall to a walker that walked
	// up beside it under the East filter, and no wall once the walker is sent across under the West one.
	LoadArena();
	ASSERT_GT(NavSys->AddAreaVolume(FTransform(FVector(1000, -1000, 0)), FVector(60, 1000, 200), UNavigationTestArea_West::StaticClass()), 0);
	ASSERT_GT(NavSys->UpdateDirtyTiles(), 0);
	ACharacter* Walker = SpawnWalker(880, -1400, ANavigationTestCrowdController::StaticClass());
	UCrowdFollowingComponent* Crowd = Walker ? CrowdOf(ControllerOf(Walker)) : nullptr;
	ASSERT_TRUE(Crowd);
	ASSERT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(880, -1000), 5.f, false, true, true, false, UNavigationTestFilter_East::StaticClass()),
		EPathFollowingRequestResult::RequestSuccessful);
	ASSERT_TRUE(TickUntil([&]() { return ControllerOf(Walker)->GetMoveStatus() == EPathFollowingStatus::Idle; }, 10.0));
	ASSERT_EQ(ControllerOf(Walker)->MoveToLocation(Ground(1500, -1000), 5.f, false, true, true, false, UNavigationTestFilter_West::StaticClass()),
		EPathFollowingRequestResult::RequestSuccessful);
	// It walks straight across, neither held at the old wall nor sliding along it.
	double FarthestAside = 0.0;
	const bool bArrived = TickUntil([&]() {
		FarthestAside = std::max(FarthestAside, std::fabs(Walker->GetActorLocation().Y - Ground(880, -1000).Y));
		return ControllerOf(Walker)->GetMoveStatus() == EPathFollowingStatus::Idle;
	}, 4.0);
	EXPECT_TRUE(bArrived);
	EXPECT_LT(FarthestAside, 40.0);
	EXPECT_LT(FVector::Dist2D(Walker->GetActorLocation(), Ground(1500, -1000)), 40.0);
}
