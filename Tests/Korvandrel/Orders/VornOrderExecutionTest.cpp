// Casts with range walk and cast point, instant casts beside a running order, stuns that freeze an order,
// lane waypoints already passed, aggro pulls, moves that stop short, and flying units' direct requests.
#include "Korvandrel/Orders/VornOrderTestWorld.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Framework/AIController.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornDroneBase.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameplayTags.h"

// Aimed at a point 600 away at most, half a second of cast point; free and learned from the start.
class UGA_OrderTestShot : public UVornGameplayAbility
{
	VORN_CLASS(UGA_OrderTestShot, UVornGameplayAbility)

public:
	UGA_OrderTestShot()
	{
		DisplayName = "Tiro de teste";
		Targeting = EVornTargeting::Point;
		// Every wait in the tests below is measured against this half second: 0.25 s stops inside
		// it, and 0.375 s is still short of a full run.
		CastPoint = 0.5f;
		bInnate = true;
		EnergyCost = {};
		// No cooldown lets one caster repeat the shot within a test, as the loop over stun and
		// channel cases does.
		Cooldown = {0.f};
		MaxLevel = 1;
	}
	// One counter serves both abilities: the shout inherits ActivateAbility, so its casts add to
	// this same number. A test that mixes the two has to tell them apart by the slot it ordered.
	static int32 Activations;
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/) override
	{
		// Counted before the commit, so an activation whose commit is refused still shows up here.
		++Activations;
		// The ability commits and ends within the same call, so it never stays active between
		// frames. A failed commit is passed on as a cancelled end.
		EndAbility(Handle, ActorInfo, ActivationInfo, true, !CommitAbility(Handle, ActorInfo, ActivationInfo));
	}
};
VORN_IMPLEMENT_CLASS(UGA_OrderTestShot)
int32 UGA_OrderTestShot::Activations = 0;

// Without target or cast point: fired the moment it is ordered.
class UGA_OrderTestShout : public UGA_OrderTestShot
{
	VORN_CLASS(UGA_OrderTestShout, UGA_OrderTestShot)

public:
	UGA_OrderTestShout()
	{
		// The base constructor has already run, so cost, cooldown and level stay those of the
		// shot. Only the targeting and the cast point differ.
		Targeting = EVornTargeting::NoTarget;
		CastPoint = 0.f;
	}
};
VORN_IMPLEMENT_CLASS(UGA_OrderTestShout)

class VornOrderExecutionTest : public FVornOrderTestWorld
{
protected:
	void SetUp() override
	{
		FVornOrderTestWorld::SetUp();
		// The counter is static and outlives each fixture, so without this reset a test would
		// start with the casts of the one before it.
		UGA_OrderTestShot::Activations = 0;
	}

	AVornUnitBase* SpawnCaster(double X, double Y)
	{
		return Spawn(EVornTeam::West, EVornUnitKind::Commander, X, Y, false, [](AVornUnitBase& U) {
			// The order of this list fixes the slots that Cast takes: 0 is the shot with its cast
			// point, 1 is the instant shout. Swapping them would change what every cast test below
			// orders.
			U.Abilities = {UGA_OrderTestShot::StaticClass(), UGA_OrderTestShout::StaticClass()};
		});
	}

	static FVornOrder Cast(int32 Slot, const FVector& Point)
	{
		FVornOrder Order = MakeOrder(EVornOrderType::CastAbility, Point);
		Order.AbilityIndex = Slot;
		return Order;
	}

	static void SetStates(const AVornUnitBase* Unit, const TArray<FGameplayTag>& States, bool bOn)
	{
		// This sets the count to exactly 1 or 0 rather than adding to it, so repeated calls do not
		// pile up and switching off leaves nothing behind for the next case.
		for (const FGameplayTag& State : States) Unit->GetAbilitySystemComponent()->SetLooseGameplayTagCount(State, bOn ? 1 : 0);
	}
};

TEST_F(VornOrderExecutionTest, APointCastWalksIntoRangeThenCastsAfterItsCastPoint)
{
	AVornUnitBase* Caster = SpawnCaster(-2000, 500);
	UVornOrderComponent* Orders = OrdersOf(Caster);
	// The aim lies 1500 from the caster, so it has to walk at least 900 before it stands within
	// the 600 checked below.
	const FVector Aim(-500, 500, StandZ);
	Orders->IssueOrder(Cast(0, Aim), false);
	// The wait ends on the frame the cast point begins, which is why the position and the zero
	// count right after it describe the start of the cast and not its end.
	EXPECT_TRUE(AdvanceUntil([&] { return Orders->bActionStarted; }, 10.0));
	EXPECT_LE(FVector::Dist2D(Caster->GetActorLocation(), Aim), 600.0) << "it stopped within the cast range";
	EXPECT_EQ(UGA_OrderTestShot::Activations, 0) << "the cast point runs first";
	EXPECT_TRUE(AdvanceUntil([&] { return !Orders->HasOrders(); }, 2.0));
	EXPECT_EQ(UGA_OrderTestShot::Activations, 1);
}

TEST_F(VornOrderExecutionTest, AStunOrAChannelFreezesTheOrderAndRestartsTheCastPointButNoOtherStateDoes)
{
	// A unit in no state at all is told so by one look-up before its stun and channel are asked: a stun or
	// a channel must still freeze the order beside another state, and another state alone must not.
	struct FCase
	{
		const char* Name;
		TArray<FGameplayTag> States;
		bool bFreezes;
	};
	const FCase Cases[] = {
		{"stunned", {TAG_State_Stunned}, true},
		{"channeling", {TAG_State_Channeling}, true},
		{"slowed and stunned", {TAG_State_Slowed, TAG_State_Stunned}, true},
		{"slowed", {TAG_State_Slowed}, false},
	};
	// One caster goes through all the cases, so each case has to take its states off again before
	// the next one issues its order.
	AVornUnitBase* Caster = SpawnCaster(-2000, 500);
	UVornOrderComponent* Orders = OrdersOf(Caster);
	for (const FCase& Case : Cases)
	{
		UGA_OrderTestShot::Activations = 0;
		// Only 200 away, well within range, so the cast point starts without a walk and the
		// timings below measure nothing else.
		Orders->IssueOrder(Cast(0, FVector(-1800, 500, StandZ)), false);
		// Eight frames of 1/32 s, half of the cast point: the cast has begun but cannot have fired
		// when the states are set.
		Advance(0.25, 1.f / 32.f);
		ASSERT_TRUE(Orders->bActionStarted) << Case.Name;
		SetStates(Caster, Case.States, true);
		// Much longer than the 0.25 s the cast point had left, so a cast that was not frozen would
		// certainly have fired by now.
		Advance(1.0, 1.f / 32.f);
		if (!Case.bFreezes)
		{
			EXPECT_EQ(UGA_OrderTestShot::Activations, 1) << Case.Name << ": the cast went on";
			SetStates(Caster, Case.States, false);
			continue;
		}
		EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::CastAbility) << Case.Name << ": the order waits out the state";
		EXPECT_FALSE(Orders->bActionStarted) << Case.Name;
		EXPECT_EQ(UGA_OrderTestShot::Activations, 0) << Case.Name;
		SetStates(Caster, Case.States, false);
		// The length tells a restart from a resumption. A cast point that went on from where it
		// was interrupted would fire after another 0.25 s, while one that starts over needs 0.5 s,
		// so at 0.375 s the count must still be zero.
		Advance(0.375, 1.f / 32.f);
		EXPECT_EQ(UGA_OrderTestShot::Activations, 0) << Case.Name << ": the full cast point runs again";
		EXPECT_TRUE(AdvanceUntil([&] { return UGA_OrderTestShot::Activations == 1; }, 1.0)) << Case.Name;
	}
}

TEST_F(VornOrderExecutionTest, AnInstantCastFiresBesideTheWalkUnlessQueued)
{
	AVornUnitBase* Caster = SpawnCaster(-2000, 500);
	UVornOrderComponent* Orders = OrdersOf(Caster);
	const FVector Goal(0, 500, StandZ);
	Orders->IssueOrder(MakeOrder(EVornOrderType::Move, Goal), false);
	Advance(0.25, 1.f / 32.f);
	Orders->IssueOrder(Cast(1, FVector::ZeroVector), false);
	// No time passes between the order and this check, so the shout has to fire inside IssueOrder
	// itself and not on a later tick.
	EXPECT_EQ(UGA_OrderTestShot::Activations, 1);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::Move) << "the walk goes on";
	EXPECT_TRUE(Log.Contains("na hora, ordem atual mantida (Move"));

	// Queued behind the walk, the same cast waits for it and then fires at once.
	Orders->IssueOrder(Cast(1, FVector::ZeroVector), true);
	EXPECT_EQ(UGA_OrderTestShot::Activations, 1);
	EXPECT_TRUE(AdvanceUntil([&] { return !Orders->HasOrders(); }, 15.0));
	EXPECT_EQ(UGA_OrderTestShot::Activations, 2);
	EXPECT_LT(FVector::Dist2D(Caster->GetActorLocation(), Goal), 120.0);
}

TEST_F(VornOrderExecutionTest, ALaneCreepPastItsWaypointGoesOnToTheNext)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -1000, 500, false);
	UVornOrderComponent* Orders = OrdersOf(Creep);
	// The creep stands at -1000 and its lane leads on to 1000, so this first waypoint at -1500 is
	// already 500 behind it.
	Orders->IssueOrder(MakeOrder(EVornOrderType::AttackMove, FVector(-1500, 500, StandZ)), false);
	// The queue flag matters: without it this order would replace the first one, and there would
	// be no passed waypoint to skip.
	Orders->IssueOrder(MakeOrder(EVornOrderType::AttackMove, FVector(1000, 500, StandZ)), true);
	Advance(1.0 / 32.0, 1.f / 32.f);
	EXPECT_TRUE(Log.Contains("ja ficou para tras"));
	EXPECT_DOUBLE_EQ(Orders->GetCurrentOrder().TargetLocation.X, 1000.0);
	Advance(1.0, 1.f / 32.f);
	EXPECT_GT(Creep->GetActorLocation().X, -1000.0) << "it walks on, not back";
}

TEST_F(VornOrderExecutionTest, AnAggroCallPullsACreepOntoTheAttacker)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, -1500, 500, false);
	AVornUnitBase* Soldier = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, -1000, 500, false, [](AVornUnitBase& U) { U.Stats.MaxHealth = 1e6f; });
	AVornUnitBase* Attacker = Spawn(EVornTeam::East, EVornUnitKind::Commander, -1000, 900, false, [](AVornUnitBase& U) { U.Stats.MaxHealth = 1e6f; });
	UVornOrderComponent* Orders = OrdersOf(Creep);
	Orders->IssueOrder(MakeOrder(EVornOrderType::AttackMove, FVector(1000, 500, StandZ)), false);
	// The creep needs a target already, since the pull is logged as a change from one named unit
	// to another.
	Orders->SetAutoTarget(Soldier);
	// The call lasts 3 s against a wait of at most 0.5 s, so it cannot run out before the switch
	// is checked.
	Creep->SetAggroTarget(Attacker, 3.f);
	EXPECT_TRUE(AdvanceUntil([&] { return Orders->GetCurrentTarget() == Attacker; }, 0.5));
	EXPECT_TRUE(Log.Contains("aggro puxado de " + Soldier->GetName() + " para " + Attacker->GetName()));

	// When the call expires the creep searches anew at once.
	EXPECT_TRUE(Orders->bAutoTargetFromAggro);
	// Clearing the target by hand stands in for the expiry, which saves waiting out the 3 s.
	Creep->AggroTarget.Reset();
	Advance(1.0 / 32.0, 1.f / 32.f);
	EXPECT_FALSE(Orders->bAutoTargetFromAggro);
	// Either enemy will do here. What counts is that no frame passes without a target once the
	// aggro is gone.
	EXPECT_NE(Orders->GetCurrentTarget(), nullptr) << "it found a target in the same tick";
}

TEST_F(VornOrderExecutionTest, AMoveThatStopsShortIsRetriedFiveTimesThenTakenAsArrived)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2000, 500, false);
	UVornOrderComponent* Orders = OrdersOf(Unit);
	Orders->IssueOrder(MakeOrder(EVornOrderType::Move, FVector(-1600, 500, StandZ)), false);
	ASSERT_TRUE(Orders->bMoveRequested);
	const FPathFollowingResult Blocked(EPathFollowingResult::Blocked, FPathFollowingResultFlags::Blocked);
	for (int32 Stop = 1; Stop <= 5; ++Stop)
	{
		// The stops are fed in by hand with no time advanced, so the unit stays 400 from its goal
		// throughout. Each retried stop clears the flag, and it has to be set again to look like a
		// new walk under way.
		Orders->bMoveRequested = true;
		Orders->OnMoveFinished(FAIRequestID::CurrentRequest, Blocked);
		EXPECT_FALSE(Orders->bMoveRequested) << Stop;
		EXPECT_EQ(Orders->MoveStopRetries, Stop);
	}
	Orders->bMoveRequested = true;
	Orders->OnMoveFinished(FAIRequestID::CurrentRequest, Blocked);
	// The flag tells the two outcomes apart: a stop to be retried clears it so that the walk is
	// asked for again, while a stop taken as arrival leaves it set.
	EXPECT_TRUE(Orders->bMoveRequested) << "the sixth stop at the same place counts as arrival";
	EXPECT_TRUE(Log.Contains("movimento desistiu em"));

	// A stop close to the goal is good enough at once.
	Orders->MoveStopRetries = 0;
	// With the retries back at zero, only the distance can decide: 200 from the goal is accepted
	// at once, where 400 was retried above.
	Orders->MoveDestination = Unit->GetActorLocation() + FVector(200, 0, 0);
	Orders->OnMoveFinished(FAIRequestID::CurrentRequest, Blocked);
	EXPECT_TRUE(Orders->bMoveRequested);
	EXPECT_EQ(Orders->MoveStopRetries, 0);
}

TEST_F(VornOrderExecutionTest, AGoalOffTheMeshIsWalkedToAtItsProjectionAndDronesFlyStraight)
{
	AVornUnitBase* Walker = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -500, 500, false);
	// A point on the choke's northern block, which the mesh leaves out.
	const FVector OnTheBlock(0, -800, StandZ);
	EXPECT_TRUE(OrdersOf(Walker)->MoveToPoint(OnTheBlock, 400.f));
	EXPECT_GT(FVector::Dist2D(OrdersOf(Walker)->MoveDestination, OnTheBlock), 1.0) << "walked to the mesh's edge";
	// The point asked for is kept apart from the point walked to, so the goal stays on the block
	// while the destination moves to the mesh.
	EXPECT_DOUBLE_EQ(OrdersOf(Walker)->RequestedMoveGoal.Y, OnTheBlock.Y);

	AVornUnitBase* Drone = SpawnUnit(EVornTeam::West, EVornUnitKind::Drone, FVector(-500, 200, 300), nullptr, FUnitSetup(), ADroneBase::StaticClass());
	ASSERT_NE(Drone, nullptr);
	ASSERT_FALSE(Drone->UsesNavigation());
	EXPECT_TRUE(OrdersOf(Drone)->MoveToPoint(OnTheBlock, 40.f));
	// The whole vector has to match, height included, because a unit that does not use navigation
	// gets its point without projection.
	EXPECT_EQ(OrdersOf(Drone)->MoveDestination, OnTheBlock);
}

TEST_F(VornOrderExecutionTest, ADiggerWalksBesideTheSegmentAndDigsUntilItIsReady)
{
	AVornTrenchSegment* Segment = World->SpawnActor<AVornTrenchSegment>(FVector(-1000, 500, 0));
	ASSERT_NE(Segment, nullptr);
	Segment->InitSegment(EVornTeam::West, 1.f, 0.f);
	// The digger starts 700 from the segment on its lower Y side. The segment is spawned
	// unrotated, so its right vector is +Y and the spot checked below is (-1000, 360).
	AVornUnitBase* Digger = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -1000, -200, false);
	UVornOrderComponent* Orders = OrdersOf(Digger);
	Orders->IssueOrder(MakeOrder(EVornOrderType::Dig, Segment->GetActorLocation(), Segment), false);
	EXPECT_TRUE(AdvanceUntil([&] { return Segment->GetNumDiggers() == 1; }, 5.0)) << "it reaches its dig spot";
	// The spot lies 140 beside the segment, on the side the digger came from.
	EXPECT_LT(FVector::Dist2D(Digger->GetActorLocation(), Segment->GetActorLocation() - Segment->GetActorRightVector() * 140.0), 160.0);
	EXPECT_TRUE(AdvanceUntil([&] { return Segment->IsReady(); }, 30.0));
	// One more frame, so that the order can see the finished segment and end itself.
	Advance(1.0 / 32.0, 1.f / 32.f);
	EXPECT_FALSE(Orders->HasOrders());
	EXPECT_TRUE(Log.Contains("ordem Dig encerrada (segmento " + Segment->GetName() + ", pronto 1)"));
}

TEST_F(VornOrderExecutionTest, ASoldierFightingACommanderSwitchesToANearbySoldierButNotAwayFromACreep)
{
	AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -1500, 500, true);
	auto Sturdy = [](AVornUnitBase& U) { U.Stats.MaxHealth = 1e6f; };
	AVornUnitBase* EnemyCommander = Spawn(EVornTeam::East, EVornUnitKind::Commander, -1100, 500, false, Sturdy);
	UVornOrderComponent* Orders = OrdersOf(Soldier);
	Orders->SetAutoTarget(EnemyCommander);
	Advance(0.125, 1.f / 32.f);
	ASSERT_EQ(Orders->GetCurrentTarget(), EnemyCommander);

	// From where the soldier was spawned this enemy is about 424 away and the commander 400, so a
	// choice by distance alone would not favour the switch.
	AVornUnitBase* EnemySoldier = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, -1200, 800, false, Sturdy);
	EXPECT_TRUE(AdvanceUntil([&] { return Orders->GetCurrentTarget() == EnemySoldier; }, 0.5)) << "code 5 beats 6 within a quarter second";
	EXPECT_TRUE(Log.Contains("Alvo de soldado: " + Soldier->GetName() + " troca " + EnemyCommander->GetName() + " (prioridade 6) por " +
		EnemySoldier->GetName() + " (prioridade 5)"));

	// Against an ordinary target a soldier never switches by priority.
	AVornUnitBase* EnemyCreep = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, -1300, 300, false, Sturdy);
	// The commander and the enemy soldier are both still alive nearby, so keeping the creep for a
	// full second is not for want of other targets.
	Orders->SetAutoTarget(EnemyCreep);
	Advance(1.0, 1.f / 32.f);
	EXPECT_EQ(Orders->GetCurrentTarget(), EnemyCreep);
}

TEST_F(VornOrderExecutionTest, APickUpWalksToTheEnemyCaseAndTakesItTwoSecondsAfterArriving)
{
	AVornIntelCase* Case = World->SpawnActor<AVornIntelCase>(FVector(1200.0, 0.0, StandZ));
	Case->OwnerTeam = EVornTeam::East;
	AVornUnitBase* Own = Spawn(EVornTeam::East, EVornUnitKind::Commander, 1000.0, 300.0, false);
	AVornUnitBase* Thief = Spawn(EVornTeam::West, EVornUnitKind::Commander, 0.0, 0.0, false);

	OrdersOf(Own)->IssueOrder(MakeOrder(EVornOrderType::PickUp, Case->GetActorLocation(), Case), false);
	Advance(0.25);
	EXPECT_FALSE(OrdersOf(Own)->HasOrders()) << "a case at home is not its own side's to take";

	OrdersOf(Thief)->IssueOrder(MakeOrder(EVornOrderType::PickUp, Case->GetActorLocation(), Case), false);
	ASSERT_TRUE(AdvanceUntil([&] { return FVector::Dist2D(Thief->GetActorLocation(), Case->GetActorLocation()) <= 200.0; }, 10.0));
	// Together with the next wait this brackets the pickup: the case must still be at base 1.5 s
	// after the thief comes within 200, and carried by 2.5 s at the latest.
	Advance(1.5);
	EXPECT_EQ(Case->GetIntelState(), EIntelState::AtBase) << "the pickup takes two seconds";
	ASSERT_TRUE(AdvanceUntil([&] { return Case->GetIntelState() == EIntelState::Carried; }, 1.0));
	EXPECT_EQ(Case->GetCarrier(), Thief);
	EXPECT_FALSE(OrdersOf(Thief)->HasOrders());
}
