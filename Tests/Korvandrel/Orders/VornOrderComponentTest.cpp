// The order component's entry point and queue, and orders carried out on the order test field: walks
// that arrive (in the open, around a wall, through a choke point), attacks that stop in range, holds
// that never walk, and walks that give up after three refusals.
#include "Korvandrel/Orders/VornOrderTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>
#include <deque>

class VornOrderComponentTest : public FVornOrderTestWorld
{
};

TEST_F(VornOrderComponentTest, QueueLifeFollowsTheRules)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2000, 0, false);
	UVornOrderComponent* Orders = OrdersOf(Unit);
	const FVornOrder Hold = MakeOrder(EVornOrderType::HoldPosition);

	// A queued order with nothing running starts at once.
	Orders->IssueOrder(Hold, true);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::HoldPosition);
	EXPECT_TRUE(Orders->IsHoldingPosition());
	EXPECT_EQ(Orders->GetQueuedOrderCount(), 0);

	// An attack on something that is no unit, queued behind the hold, ends as soon as it starts and the
	// next one takes over.
	AActor* NotAUnit = World->SpawnActor<AActor>(FVector(0, 0, 0));
	Orders->IssueOrder(MakeOrder(EVornOrderType::Attack, FVector::ZeroVector, NotAUnit), true);
	Orders->IssueOrder(MakeOrder(EVornOrderType::Move, FVector(-1500, 0, StandZ)), true);
	EXPECT_EQ(Orders->GetQueuedOrderCount(), 2);
	Orders->FinishOrder();
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::Move);
	EXPECT_FALSE(Orders->IsHoldingPosition());

	// Stop with the queue flag still stops everything.
	Orders->IssueOrder(Hold, true);
	Orders->IssueOrder(MakeOrder(EVornOrderType::Stop), true);
	EXPECT_FALSE(Orders->HasOrders());
	EXPECT_FALSE(Orders->IsHoldingPosition());

	// A dead unit takes no orders.
	Unit->bIsDead = true;
	Orders->IssueOrder(Hold, false);
	EXPECT_FALSE(Orders->HasOrders());
}

TEST_F(VornOrderComponentTest, QueueHoldsAtMostSixtyFourOrdersAndSaysSoOnceADrop)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2000, 0, false);
	UVornOrderComponent* Orders = OrdersOf(Unit);
	Orders->IssueOrder(MakeOrder(EVornOrderType::HoldPosition), false);
	for (int32 Index = 0; Index < UVornOrderComponent::MaxQueuedOrders + 10; ++Index)
		Orders->IssueOrder(MakeOrder(EVornOrderType::Move, FVector(-2000 + Index, 0, StandZ)), true);
	EXPECT_EQ(Orders->GetQueuedOrderCount(), UVornOrderComponent::MaxQueuedOrders);
	EXPECT_EQ(Log.Count("fila cheia (64 ordens)"), 10);
	// The oldest orders are the ones kept.
	EXPECT_DOUBLE_EQ(Orders->GetOrderQueue().back().TargetLocation.X, -2000 + UVornOrderComponent::MaxQueuedOrders - 1);
}

// Thousands of random issues, finishes and stops against a plain model of the current order and queue.
TEST_F(VornOrderComponentTest, RandomOrdersMatchASimpleQueueModel)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2000, 0, false);
	UVornOrderComponent* Orders = OrdersOf(Unit);
	// Hold orders never end by themselves and walk nowhere, so only the calls below change the state.
	std::deque<int32> Model;
	int32 ModelCurrent = -1;
	FRandomStream Random(1234);
	for (int32 Step = 0; Step < 5000; ++Step)
	{
		const int32 Roll = Random.RandRange(0, 9);
		const int32 Tag = Step;
		FVornOrder Order = MakeOrder(EVornOrderType::HoldPosition, FVector(Tag, 0, 0));
		if (Roll < 5)
		{
			const bool bQueue = Roll < 4;
			Orders->IssueOrder(Order, bQueue);
			if (bQueue && ModelCurrent >= 0)
			{
				if (static_cast<int32>(Model.size()) < UVornOrderComponent::MaxQueuedOrders) Model.push_back(Tag);
			}
			else
			{
				Model.clear();
				ModelCurrent = Tag;
			}
		}
		else if (Roll < 9)
		{
			if (ModelCurrent < 0) continue;
			Orders->FinishOrder();
			ModelCurrent = Model.empty() ? -1 : Model.front();
			if (!Model.empty()) Model.pop_front();
		}
		else
		{
			Orders->IssueOrder(MakeOrder(EVornOrderType::Stop), Random.RandRange(0, 1) == 1);
			Model.clear();
			ModelCurrent = -1;
		}
		ASSERT_EQ(Orders->GetQueuedOrderCount(), static_cast<int32>(Model.size())) << "step " << Step;
		ASSERT_EQ(Orders->HasOrders(), ModelCurrent >= 0) << "step " << Step;
		if (ModelCurrent >= 0)
		{
			ASSERT_EQ(static_cast<int32>(Orders->GetCurrentOrder().TargetLocation.X), ModelCurrent) << "step " << Step;
		}
		ASSERT_EQ(Orders->IsHoldingPosition(), ModelCurrent >= 0);
	}
}

TEST_F(VornOrderComponentTest, MoveOrdersArriveAroundWallsAndThroughChokePoints)
{
	struct Case
	{
		const char* Name;
		FVector2D From;
		FVector2D To;
	};
	const Case Cases[] = {
		{"open ground", {-2000, 500}, {-500, 500}},
		{"around the wall", {-600, 1500}, {600, 1500}},
		{"through the choke point", {-1200, -1500}, {1200, -1500}},
	};
	for (const Case& C : Cases)
	{
		AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, C.From.X, C.From.Y, false);
		UVornOrderComponent* Orders = OrdersOf(Unit);
		const FVector Goal(C.To.X, C.To.Y, StandZ);
		Orders->IssueOrder(MakeOrder(EVornOrderType::Move, Goal), false);
		EXPECT_TRUE(AdvanceUntil([&] { return !Orders->HasOrders(); }, 20.0)) << C.Name;
		EXPECT_LT(FVector::Dist2D(Unit->GetActorLocation(), Goal), 120.0) << C.Name;
		Unit->Destroy();
		Advance(0.125);
	}
}

TEST_F(VornOrderComponentTest, AWalkWithNoPathGivesUpAfterThreeRefusals)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2000, 0, false);
	UVornOrderComponent* Orders = OrdersOf(Unit);
	// Far outside the field: no mesh near it to walk to.
	Orders->IssueOrder(MakeOrder(EVornOrderType::Move, FVector(20000, 20000, 5000)), false);
	EXPECT_EQ(Orders->FailedMoveRequests, 1);
	EXPECT_TRUE(AdvanceUntil([&] { return !Orders->HasOrders(); }, 3.0));
	EXPECT_TRUE(Log.Contains("sem caminho ate o destino (3 pedidos falharam)")) << Log.Find("encerrada");
	// The refused point was asked again at most every 0.25 s, not every frame.
	EXPECT_EQ(Log.Count("falhou (sem navmesh?)"), 3);
	EXPECT_LT(FVector::Dist2D(Unit->GetActorLocation(), FVector(-2000, 0, 0)), 1.0);
}

TEST_F(VornOrderComponentTest, AttackMoveFightsOnTheWayThenArrives)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2000, 500, true);
	AVornUnitBase* Enemy = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, -600, 500, false, [](AVornUnitBase& U) { U.Stats.MaxHealth = 60.f; });
	UVornOrderComponent* Orders = OrdersOf(Unit);
	const FVector Goal(1000, 500, StandZ);
	Orders->IssueOrder(MakeOrder(EVornOrderType::AttackMove, Goal), false);

	EXPECT_TRUE(AdvanceUntil([&] { return Orders->GetCurrentTarget() == Enemy; }, 5.0)) << "it picks the enemy on its way";
	EXPECT_TRUE(AdvanceUntil([&] { return Enemy->bIsDead; }, 10.0));
	EXPECT_LE(FVector::Dist2D(Unit->GetActorLocation(), Enemy->GetActorLocation()), Unit->GetAttackRange() + 25.0) << "it stopped in range to fire";
	EXPECT_TRUE(AdvanceUntil([&] { return !Orders->HasOrders(); }, 20.0));
	EXPECT_LT(FVector::Dist2D(Unit->GetActorLocation(), Goal), 120.0);
}

TEST_F(VornOrderComponentTest, HoldPositionFiresInRangeAndNeverWalks)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -2000, 500, true);
	AVornUnitBase* Far = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, -2000 + Unit->GetAttackRange() + 200, 500, false);
	UVornOrderComponent* Orders = OrdersOf(Unit);
	const FVector Start = Unit->GetActorLocation();
	Orders->IssueOrder(MakeOrder(EVornOrderType::HoldPosition, Start), false);
	Advance(2.0, 1.f / 32.f);
	EXPECT_EQ(Orders->GetCurrentTarget(), nullptr) << "the enemy out of reach is left alone";
	EXPECT_LT(FVector::Dist2D(Unit->GetActorLocation(), Start), 1.0);

	Far->SetActorLocation(FVector(-2000 + Unit->GetAttackRange() - 100, 500, StandZ));
	EXPECT_TRUE(AdvanceUntil([&] { return Unit->AttackCount > 0; }, 4.0));
	EXPECT_LT(FVector::Dist2D(Unit->GetActorLocation(), Start), 1.0);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::HoldPosition);
}

TEST_F(VornOrderComponentTest, AnIdleCommanderChasesOnALeashAndWalksBack)
{
	AVornUnitBase* Commander = Spawn(EVornTeam::West, EVornUnitKind::Commander, -2000, 500, true);
	// An enemy that cannot be killed and keeps running east, just inside the commander's sight.
	AVornUnitBase* Runner = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, -1300, 500, false, [](AVornUnitBase& U) {
		U.Stats.MaxHealth = 1e6f;
	});
	UVornOrderComponent* Orders = OrdersOf(Commander);
	EXPECT_TRUE(AdvanceUntil([&] { return Orders->GetCurrentTarget() == Runner; }, 1.0));
	const FVector Anchor = Orders->LeashAnchor;
	EXPECT_TRUE(Orders->bHasLeashAnchor);
	EXPECT_LT(FVector::Dist2D(Anchor, FVector(-2000, 500, 0)), 1.0);

	// The runner moves away in steps; the commander follows until it stands 1350 from its anchor.
	double FarthestFromAnchor = 0.0;
	const bool bReturned = AdvanceUntil([&] {
		FVector Next = Runner->GetActorLocation();
		Next.X = std::min(Next.X + 10.0, 2500.0);
		Runner->SetActorLocation(Next);
		FarthestFromAnchor = std::max(FarthestFromAnchor, FVector::Dist2D(Commander->GetActorLocation(), Anchor));
		return Orders->bReturning;
	}, 15.0);
	ASSERT_TRUE(bReturned);
	EXPECT_TRUE(Log.Contains("limite de perseguicao"));
	EXPECT_GT(FarthestFromAnchor, 1300.0);
	EXPECT_LT(FarthestFromAnchor, 1500.0);
	EXPECT_EQ(Orders->GetCurrentTarget(), nullptr);
	EXPECT_TRUE(AdvanceUntil([&] { return !Orders->bReturning; }, 10.0));
	EXPECT_LT(FVector::Dist2D(Commander->GetActorLocation(), Anchor), 200.0);
}
