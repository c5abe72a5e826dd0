// The orders a bot gives while it holds an objective: where it stands on a point, when a hangar group
// strikes, how often it renews a pick-up, and where a carrier takes the case.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Framework/PlayerStart.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornHangar.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>

// Gives bots an objective by hand, runs a single objective step and checks the order their
// commander ends up with. A test spawns its targets and bots, sets the objective, calls Walk and
// reads the result through OrderOf, sometimes along with what the bot remembers of its last order.
// The think timers are cleared, so the bots do not think between those steps. Two tests call
// CreateTestWorld again halfway, and what was spawned before that call, the West base included, is
// not carried over.
class VornBotObjectiveWalk : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		// Has to come first, since the next statement already spawns into World.
		FVornTestWorld::SetUp();
		// The West base lies straight down -X from every goal below.
		World->SpawnActor<APlayerStart>(FVector(-8000.0, 0.0, 0.0))->PlayerStartTag = FName("West");
	}

	AVornBotController* AddBot(const FVector& Where)
	{
		AVornBotController* Bot = GameMode->SpawnBot(EVornTeam::West, FName("Assault"), EVornBotDifficulty::Medium, NAME_None);
		if (!Bot) return nullptr;
		World->GetTimerManager().ClearTimer(Bot->ThinkTimer);
		Bot->GetCommander()->SetActorLocation(Where);
		return Bot;
	}

	static FVornOrder OrderOf(const AVornBotController* Bot)
	{
		return Bot->GetCommander()->GetOrderComponent()->GetCurrentOrder();
	}

	// The perception is empty, so the order follows from the objective, the positions and the
	// bot's own memory, not from an enemy in sight.
	static void Walk(AVornBotController* Bot)
	{
		Bot->TickObjective(Bot->GetCommander(), FVornBotPerception());
	}
};

TEST_F(VornBotObjectiveWalk, BotsFanOutAroundACapturePointAndHoldItOnceThere)
{
	AVornCapturePoint* Point = World->SpawnActor<AVornCapturePoint>(FVector::ZeroVector);
	// Bot numbers 1 to 4: turned 0, +40, -40 and again 0 degrees from the way home.
	const double Turn[] = {0.0, 40.0, -40.0, 0.0};
	TArray<FVector> Goals;
	for (int32 Index = 0; Index < 4; ++Index)
	{
		AVornBotController* Bot = AddBot(FVector(3000.0, 0.0, 0.0));
		// Turn is read by loop index, so the expected angles hold only if bots are numbered from 1
		// in the order they spawn.
		ASSERT_EQ(Bot->BotIndex, Index + 1);
		Bot->SetObjective(EVornBotObjective::CapturePoint, Point, 60.f, "teste");
		Walk(Bot);
		const FVornOrder Order = OrderOf(Bot);
		EXPECT_EQ(Order.Type, EVornOrderType::AttackMove);
		EXPECT_NEAR(Order.TargetLocation.Size2D(), 310.0, 0.5);
		// X is negated so that 0 degrees points down -X, towards the base. A goal at (-310, 0)
		// gives 0; one turned by 40 degrees lies near X -237, with Y about 199 to one side.
		const double Degrees = std::atan2(Order.TargetLocation.Y, -Order.TargetLocation.X) * 180.0 / 3.14159265358979;
		// Only the size of the angle is compared, so either side passes here. The distance check
		// after the loop shows that bots 2 and 3 took opposite sides, about 398 apart.
		EXPECT_NEAR(std::fabs(Degrees), std::fabs(Turn[Index]), 0.1) << "bot " << Index + 1;
		Goals.push_back(Order.TargetLocation);
	}
	EXPECT_GT(FVector::Dist2D(Goals[1], Goals[2]), 300.0) << "the two turned bots stand on opposite sides";
	EXPECT_LT(FVector::Dist2D(Goals[0], Goals[3]), 0.5);

	struct FCase
	{
		double Distance;
		EVornOrderType Expected;
	};
	// The two distances enclose the limit for holding: at 369 from the point's centre the bot gets
	// no walking order, at 371 it still attack-moves to its spot.
	for (const FCase& Case : {FCase{369.0, EVornOrderType::None}, FCase{371.0, EVornOrderType::AttackMove}})
	{
		AVornBotController* Bot = AddBot(FVector(0.0, Case.Distance, 0.0));
		Bot->SetObjective(EVornBotObjective::CapturePoint, Point, 60.f, "teste");
		Walk(Bot);
		EXPECT_EQ(OrderOf(Bot).Type, Case.Expected) << Case.Distance;
		// The order component reports None while the bot itself remembers Stop, so the two must
		// not be expected to match.
		if (Case.Expected == EVornOrderType::None) { EXPECT_EQ(Bot->LastOrderType, EVornOrderType::Stop) << "holding is remembered"; }
	}
}

TEST_F(VornBotObjectiveWalk, AHangarGroupWaitsForItsLastMemberUnlessTheHangarIsHit)
{
	AVornUnitBase* Hangar = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector::ZeroVector, nullptr, FUnitSetup(),
		AVornHangar::StaticClass());
	TArray<AVornBotController*> Group = {AddBot(FVector(-1500.0, 0.0, 0.0)), AddBot(FVector(-1400.0, 300.0, 0.0)), AddBot(FVector(-5000.0, 0.0, 0.0))};
	for (AVornBotController* Bot : Group) Bot->SetObjective(EVornBotObjective::Hangar, Hangar, 120.f, "teste");

	// Members one and two stand about 1500 and 1432 from the hangar, the third 5000 away, so the
	// group is still incomplete.
	Walk(Group[0]);
	FVornOrder Order = OrderOf(Group[0]);
	EXPECT_EQ(Order.Type, EVornOrderType::MoveNoAttack) << "two of three arrived: wait at the gathering point";
	EXPECT_NEAR(Order.TargetLocation.Size2D(), 1150.0, 0.5);

	FVornDamageInfo Hit;
	Hit.Amount = 1.f;
	Hit.Type = EVornDamageType::Pure;
	// One point of damage is enough. The third member has not come any closer, so the Attack below
	// can only be due to the hit.
	Hit.Source = Group[0]->GetCommander();
	Hangar->ReceiveDamage(Hit);
	Walk(Group[1]);
	Order = OrderOf(Group[1]);
	EXPECT_EQ(Order.Type, EVornOrderType::Attack) << "a hangar under fire is struck at once";
	EXPECT_EQ(Order.TargetActor.Get(), Hangar);

	// A new world leaves the earlier hit and the other two members behind; neither can explain the
	// Attack that the lone bot gives.
	CreateTestWorld(NM_Standalone);
	Hangar = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector::ZeroVector, nullptr, FUnitSetup(), AVornHangar::StaticClass());
	AVornBotController* Alone = AddBot(FVector(-1500.0, 0.0, 0.0));
	Alone->SetObjective(EVornBotObjective::Hangar, Hangar, 120.f, "teste");
	Walk(Alone);
	EXPECT_EQ(OrderOf(Alone).Type, EVornOrderType::Attack) << "a group of one is complete once it stands at the hangar";
}

TEST_F(VornBotObjectiveWalk, APickUpIsRenewedAtMostEverySixSeconds)
{
	AVornIntelCase* Case = World->SpawnActor<AVornIntelCase>(FVector(4000.0, 0.0, 0.0));
	Case->OwnerTeam = EVornTeam::East;
	AVornBotController* Bot = AddBot(FVector::ZeroVector);
	Bot->SetObjective(EVornBotObjective::IntelSteal, Case, 60.f, "teste");
	Walk(Bot);
	FVornOrder Order = OrderOf(Bot);
	ASSERT_EQ(Order.Type, EVornOrderType::PickUp);
	EXPECT_EQ(Order.TargetActor.Get(), Case);
	EXPECT_EQ(Bot->LastOrderType, EVornOrderType::PickUp);

	struct FStep
	{
		float SecondsSince;
		bool bRenews;
	};
	for (const FStep& Step : {FStep{5.9f, false}, FStep{6.1f, true}})
	{
		// The stamp is set back instead of advancing the clock, so nothing else in the world
		// changes between the steps.
		const float Stamp = static_cast<float>(Now()) - Step.SecondsSince;
		Bot->LastPickUpOrderTime = Stamp;
		Walk(Bot);
		// An exact float comparison works here: without a renewal the stamp is left untouched, and
		// with one it is overwritten by a later time.
		EXPECT_EQ(Bot->LastPickUpOrderTime != Stamp, Step.bRenews) << Step.SecondsSince << " s";
	}

	// Doing something else, the bot gives the pick-up at once.
	FVornOrder Move;
	Move.Type = EVornOrderType::Move;
	Move.TargetLocation = FVector(0.0, 2000.0, 0.0);
	Bot->GetCommander()->GetOrderComponent()->IssueOrder(Move, false);
	// A stamp of this very moment would block a renewal, so the PickUp below shows that the six
	// seconds count only while the bot is already picking up.
	Bot->LastPickUpOrderTime = static_cast<float>(Now());
	Walk(Bot);
	EXPECT_EQ(OrderOf(Bot).Type, EVornOrderType::PickUp);
}

TEST_F(VornBotObjectiveWalk, ACarrierStopsShortOfItsCommandPostOrOfItsBase)
{
	AVornIntelCase* Case = World->SpawnActor<AVornIntelCase>(FVector(4000.0, 0.0, 0.0));
	Case->OwnerTeam = EVornTeam::East;
	AVornBotController* Bot = AddBot(FVector(4000.0, 0.0, 0.0));
	Case->HandleTouch(Bot->GetCommander());
	Bot->SetObjective(EVornBotObjective::IntelCarry, Case, 900.f, "teste");
	Walk(Bot);
	EXPECT_LT(FVector::Dist2D(OrderOf(Bot).TargetLocation, FVector(-7550.0, 0.0, 0.0)), 0.5) << "no command post: 450 short of the base";

	SpawnUnit(EVornTeam::West, EVornUnitKind::Ancient, FVector(0.0, -6000.0, 0.0), nullptr, FUnitSetup(), AVornAncient::StaticClass());
	// Forgets the order given for the base, so the walk to the command post is judged like a first
	// order.
	Bot->LastOrderType = EVornOrderType::None;
	Walk(Bot);
	const FVector Goal = OrderOf(Bot).TargetLocation;
	EXPECT_NEAR(FVector::Dist2D(Goal, FVector(0.0, -6000.0, 0.0)), 450.0, 0.5);
	// The carrier comes from (4000, 0), so 450 along the line from the post towards it gives a
	// goal near (250, -5626).
	EXPECT_GT(Goal.X, 0.0) << "on the side the carrier comes from";

	// The owners hunt the carrier, who is seen by everybody.
	CreateTestWorld(NM_Standalone);
	AVornIntelCase* Own = World->SpawnActor<AVornIntelCase>(FVector(0.0, 0.0, 0.0));
	Own->OwnerTeam = EVornTeam::West;
	AVornUnitBase* Thief = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(2000.0, 0.0, 0.0));
	Own->HandleTouch(Thief);
	AVornBotController* Hunter = AddBot(FVector::ZeroVector);
	Hunter->SetObjective(EVornBotObjective::HuntCarrier, Own, 40.f, "teste");
	// The objective's target is the case and the perception is empty, so the thief must be found
	// through the case that it carries.
	Walk(Hunter);
	EXPECT_EQ(OrderOf(Hunter).Type, EVornOrderType::Attack);
	EXPECT_EQ(OrderOf(Hunter).TargetActor.Get(), Thief);
}
