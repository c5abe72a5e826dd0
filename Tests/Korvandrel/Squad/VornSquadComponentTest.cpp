// The squad leads its Escort soldiers: the follow fan, catch-up speed, follow and leash orders, joining the
// commander's fight, falling back when the commander dies, modes, and the heavy-armament bonus; its
// entries reach clients through replication.
#include "Korvandrel/Orders/VornOrderTestWorld.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

// SpawnCommander has to come before SpawnSoldier, which adds to the squad without a null check.
// Both spawn with auto attack off, so the orders a test sees come from the squad or from the test
// itself.
class VornSquadComponentTest : public FVornOrderTestWorld
{
protected:
	// A commander at (X, Y) facing +X, with a squad component of its own.
	AVornUnitBase* SpawnCommander(double X, double Y)
	{
		// The callback runs inside Spawn and hands the new component out through this captured
		// local.
		UVornSquadComponent* Created = nullptr;
		AVornUnitBase* Commander = Spawn(EVornTeam::West, EVornUnitKind::Commander, X, Y, false, [&Created](AVornUnitBase& U) {
			Created = NewObject<UVornSquadComponent>(&U);
			Created->RegisterComponent();
		});
		Squad = Created;
		return Commander;
	}

	AVornUnitBase* SpawnSoldier(double X, double Y)
	{
		AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, X, Y, false);
		Squad->AddSoldier(Soldier);
		return Soldier;
	}

	// The component of the newest commander, which is its outer; a second SpawnCommander redirects
	// later SpawnSoldier calls to the new squad.
	UVornSquadComponent* Squad = nullptr;
};

TEST_F(VornSquadComponentTest, EntriesModesAndNotes)
{
	AVornUnitBase* Commander = SpawnCommander(-1500, 0);
	AVornUnitBase* Soldier = SpawnSoldier(-1700, 0);
	// Never added to the squad, so it shows what the queries answer for an outsider: mode Free,
	// notice -1 with the reason "-", and false from ReturnToEscort.
	AVornUnitBase* Stranger = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, -1700, 300, false);
	Squad->AddSoldier(Soldier);
	EXPECT_EQ(Squad->GetSoldierCount(), 1) << "a soldier joins once";
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Escort);
	EXPECT_EQ(Squad->GetMode(Stranger), EVornSquadMode::Free);
	FString Reason;
	EXPECT_GE(Squad->GetSoldierNotice(Soldier, Reason), 0.f);
	EXPECT_EQ(Reason, "entrou no esquadrao");
	EXPECT_EQ(Squad->GetSoldierNotice(Stranger, Reason), -1.f);
	EXPECT_EQ(Reason, "-");

	Squad->SetSoldierMode(Soldier, EVornSquadMode::Defensive, "Ctrl+D");
	EXPECT_TRUE(Log.Contains("Esquadrao: " + Soldier->GetName() + " modo Escolta -> Defensivo (Ctrl+D)"));
	// Defensive mode works through an order: entering it issues HoldPosition, and the return to
	// Escort below has to clear that order again, or the soldier would stay rooted.
	EXPECT_EQ(OrdersOf(Soldier)->GetCurrentOrderType(), EVornOrderType::HoldPosition);
	EXPECT_TRUE(Squad->ReturnToEscort(Soldier, "ordem com o Comandante"));
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Escort);
	EXPECT_FALSE(OrdersOf(Soldier)->HasOrders());
	EXPECT_FALSE(Squad->ReturnToEscort(Stranger, "ordem com o Comandante"));

	// A dead soldier changes mode but gets no hold order.
	Soldier->bIsDead = true;
	// The return to Escort left the soldier without orders, so a hold order given here in spite of
	// its death would show up in HasOrders.
	Squad->SetSquadMode(EVornSquadMode::Defensive, "Ctrl+D");
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Defensive);
	EXPECT_FALSE(OrdersOf(Soldier)->HasOrders());
	Soldier->bIsDead = false;
	Squad->OnSoldierRespawned(Soldier);
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Escort);
	(void)Commander;
}

TEST_F(VornSquadComponentTest, TheFollowFanLiesBehindTheCommander)
{
	AVornUnitBase* Commander = SpawnCommander(-1500, 0);
	const FVector C = Commander->GetActorLocation();
	// A lone soldier gets the middle of the fan: with the commander at (-1500, 0) facing +X, that
	// is (-1700, 0).
	const FVector One = Squad->GetFollowPoint(Commander, 0, 1);
	EXPECT_NEAR(One.X, C.X - 200.0, 0.5);
	EXPECT_NEAR(One.Y, C.Y, 0.5);
	// Three soldiers stand at the angles pi - 0.6, pi and pi + 0.6.
	for (int32 Index = 0; Index < 3; ++Index)
	{
		const FVector P = Squad->GetFollowPoint(Commander, Index, 3);
		const double Angle = std::atan2(P.Y - C.Y, P.X - C.X);
		const double Wanted = 3.14159265358979 + 0.6 * (Index - 1);
		// atan2 answers within -pi to pi while Wanted can exceed pi. For index 2 it gives about
		// -2.54 against a wanted 3.74; the two differ by a full turn, which remainder takes out.
		EXPECT_NEAR(std::remainder(Angle - Wanted, 2.0 * 3.14159265358979), 0.0, 1e-4) << Index;
		EXPECT_NEAR(FVector::Dist2D(P, C), 200.0, 0.5);
	}
}

TEST_F(VornSquadComponentTest, EscortSoldiersFollowCatchUpAndRunBackByDistance)
{
	struct Case
	{
		double Distance;
		bool bDigging;
		EVornOrderType Expected;
		float SpeedScale;
	};
	// Neighbouring rows bracket the thresholds: the follow order starts between 240 and 260 units,
	// the 1.2 catch-up speed between 370 and 380. By 950 the order has turned from AttackMove into
	// MoveNoAttack, which also pulls a digger off its trench, while at 800 the digger gets only
	// the speed.
	const Case Cases[] = {
		{240.0, false, EVornOrderType::None, 1.f},
		{260.0, false, EVornOrderType::AttackMove, 1.f},
		{370.0, false, EVornOrderType::AttackMove, 1.f},
		{380.0, false, EVornOrderType::AttackMove, 1.2f},
		{950.0, false, EVornOrderType::MoveNoAttack, 1.2f},
		// A digger keeps digging within the leash.
		{800.0, true, EVornOrderType::Dig, 1.2f},
		{950.0, true, EVornOrderType::MoveNoAttack, 1.2f},
	};
	AVornTrenchSegment* Segment = World->SpawnActor<AVornTrenchSegment>(FVector(-2500, 300, 0));
	for (const Case& C : Cases)
	{
		AVornUnitBase* Commander = SpawnCommander(-1500, 0);
		AVornUnitBase* Soldier = SpawnSoldier(-1500 - C.Distance, 0);
		// The dig order has to stand before the think, which then decides whether to leave or
		// replace it.
		if (C.bDigging) OrdersOf(Soldier)->IssueOrder(MakeOrder(EVornOrderType::Dig, Segment->GetActorLocation(), Segment), false);
		Squad->ThinkTick();
		EXPECT_EQ(OrdersOf(Soldier)->GetCurrentOrderType(), C.Expected) << C.Distance;
		EXPECT_FLOAT_EQ(Soldier->MoveSpeedScale, C.SpeedScale) << C.Distance;
		if (C.Expected != EVornOrderType::None && C.Expected != EVornOrderType::Dig)
		{
			// The follow order aims at the soldier's place in the fan, index 0 of 1, and not at
			// the commander itself.
			EXPECT_LT(FVector::Dist2D(OrdersOf(Soldier)->GetCurrentOrder().TargetLocation, Squad->GetFollowPoint(Commander, 0, 1)), 1.0);
		}
		// Each case brings its own commander and squad, so this pair is removed before the next
		// one spawns at the same commander position.
		Commander->Destroy();
		Soldier->Destroy();
		Advance(0.125);
	}
}

TEST_F(VornSquadComponentTest, SoldiersJoinTheCommandersFightOnceAndPassOverCommandersItOnlyAutoTargets)
{
	AVornUnitBase* Commander = SpawnCommander(-1500, 0);
	AVornUnitBase* Soldier = SpawnSoldier(-1700, 100);
	AVornUnitBase* Creep = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, -1000, 0, false);
	OrdersOf(Commander)->IssueOrder(MakeOrder(EVornOrderType::Attack, Creep->GetActorLocation(), Creep), false);
	Squad->ThinkTick();
	EXPECT_EQ(OrdersOf(Soldier)->GetCurrentTarget(), Creep);
	Squad->ThinkTick();
	// The count covers the whole log, so a second think that repeated the soldier's order would
	// make it 3.
	EXPECT_EQ(Log.Count("nova ordem Attack"), 2) << "one order for the commander, one for the soldier";

	// An enemy commander that the commander only picked by itself is not passed on.
	AVornUnitBase* EnemyCommander = Spawn(EVornTeam::East, EVornUnitKind::Commander, -1100, 300, false);
	OrdersOf(Commander)->IssueOrder(MakeOrder(EVornOrderType::HoldPosition, Commander->GetActorLocation()), false);
	// Sets a target while the current order stays HoldPosition, which is how the squad can tell a
	// self-picked enemy from one the commander was ordered to attack.
	OrdersOf(Commander)->SetAutoTarget(EnemyCommander);
	// Drops the soldier's attack on the creep, so the next check reads a fresh decision and not a
	// leftover target.
	OrdersOf(Soldier)->ClearOrders();
	Squad->ThinkTick();
	EXPECT_NE(OrdersOf(Soldier)->GetCurrentTarget(), EnemyCommander);
	OrdersOf(Commander)->IssueOrder(MakeOrder(EVornOrderType::Attack, EnemyCommander->GetActorLocation(), EnemyCommander), false);
	Squad->ThinkTick();
	EXPECT_EQ(OrdersOf(Soldier)->GetCurrentTarget(), EnemyCommander) << "an explicit attack order is";
}

TEST_F(VornSquadComponentTest, WhenTheCommanderDiesEscortSoldiersFallBackOnce)
{
	AVornUnitBase* Commander = SpawnCommander(1000, 0);
	AVornUnitBase* Escort = SpawnSoldier(800, 0);
	AVornUnitBase* Free = SpawnSoldier(800, 300);
	// The control soldier: under the same commander, but in Free mode, so the death must leave it
	// without orders.
	Squad->SetSoldierMode(Free, EVornSquadMode::Free, "ordem direta");
	Commander->bIsDead = true;
	Squad->ThinkTick();
	EXPECT_EQ(OrdersOf(Escort)->GetCurrentOrderType(), EVornOrderType::MoveNoAttack);
	// Has to be an assert, since the next line reads the first queue element. The fallback is two
	// orders: run to the base without fighting, then hold there.
	ASSERT_EQ(OrdersOf(Escort)->GetQueuedOrderCount(), 1);
	EXPECT_EQ(OrdersOf(Escort)->GetOrderQueue()[0].Type, EVornOrderType::HoldPosition);
	// West's base is its player start.
	EXPECT_LT(FVector::Dist2D(OrdersOf(Escort)->GetCurrentOrder().TargetLocation, FVector(-2500, 0, 0)), 1.0);
	EXPECT_FALSE(OrdersOf(Free)->HasOrders());
	EXPECT_TRUE(Log.Contains("Esquadrao: Comandante " + Commander->GetName() + " morto, " + Escort->GetName() + " recua para a base"));
	Squad->ThinkTick();
	// The commander is still dead at the second think, so a fallback issued on every think would
	// log a second line.
	EXPECT_EQ(Log.Count(" recua para "), 1) << "once per death";
}

TEST_F(VornSquadComponentTest, HeavyArmamentRaisesTheSquadsHealthWhileTheCommanderCarriesIt)
{
	AVornUnitBase* Commander = SpawnCommander(-1500, 0);
	AVornUnitBase* Soldier = SpawnSoldier(-1700, 0);
	const float MaxHealth = Soldier->GetMaxHealth();
	// Setting the tag count directly takes the place of carrying the item; the squad reads the tag
	// at its next think, so each change here needs a ThinkTick before it shows.
	Commander->GetAbilitySystemComponent()->SetLooseGameplayTagCount(TAG_Item_SquadArmament, 1);
	Squad->ThinkTick();
	EXPECT_NEAR(Soldier->GetMaxHealth(), MaxHealth * (1.f + UVornGameSettings::Get()->SquadArmamentBonus), 1.0);
	EXPECT_NEAR(Soldier->GetHealth(), Soldier->GetMaxHealth(), 1.0) << "healed by the rise";
	EXPECT_TRUE(Log.Contains("Armamento Pesado: " + Soldier->GetName()));
	Squad->ThinkTick();
	// The second think finds the bonus already in place; applying it again would add another log
	// line.
	EXPECT_EQ(Log.Count("Armamento Pesado: "), 1);

	Commander->GetAbilitySystemComponent()->SetLooseGameplayTagCount(TAG_Item_SquadArmament, 0);
	Squad->ThinkTick();
	EXPECT_NEAR(Soldier->GetMaxHealth(), MaxHealth, 1.0);
	// Health had risen with the bonus, so when the maximum drops back, current health must come
	// down with it.
	EXPECT_LE(Soldier->GetHealth(), Soldier->GetMaxHealth());
}

TEST_F(VornSquadComponentTest, TheThinkLeadsAWalkingSquadAcrossTheField)
{
	AVornUnitBase* Commander = SpawnCommander(-2000, 500);
	TArray<AVornUnitBase*> Soldiers;
	// The soldiers start at y 350, 500 and 650, spread evenly around the commander's 500.
	for (int32 Index = 0; Index < 3; ++Index) Soldiers.push_back(SpawnSoldier(-2200, 350 + 150 * Index));
	const FVector Goal(500, 500, StandZ);
	OrdersOf(Commander)->IssueOrder(MakeOrder(EVornOrderType::Move, Goal), false);
	// Stops as soon as the commander's order is finished, with 20 seconds as the limit.
	EXPECT_TRUE(AdvanceUntil([&] { return !OrdersOf(Commander)->HasOrders(); }, 20.0));
	// The soldiers trail the commander, so they get four more seconds to close up before their
	// places are checked.
	Advance(4.0, 1.f / 32.f);
	for (const AVornUnitBase* Soldier : Soldiers)
	{
		EXPECT_LT(FVector::Dist2D(Soldier->GetActorLocation(), Commander->GetActorLocation()), 400.0) << "caught up";
		// The walk runs straight along +X from -2000 to 500, so behind the commander means a
		// smaller X.
		EXPECT_LT(Soldier->GetActorLocation().X, Commander->GetActorLocation().X) << "behind the commander";
	}
}

TEST_F(VornSquadComponentTest, ASoldierChasingACommanderOnItsOwnGoesBackToPickingItsOwnEnemies)
{
	AVornUnitBase* Commander = SpawnCommander(-1500, 0);
	AVornUnitBase* Soldier = SpawnSoldier(-1700, 100);
	AVornUnitBase* EnemyCommander = Spawn(EVornTeam::East, EVornUnitKind::Commander, -1100, 300, false);
	// The commander has no order of its own here, so this attack is not its fight being joined;
	// the think replaces it with an AttackMove to the follow point.
	OrdersOf(Soldier)->IssueOrder(MakeOrder(EVornOrderType::Attack, EnemyCommander->GetActorLocation(), EnemyCommander), false);
	Squad->ThinkTick();
	EXPECT_EQ(OrdersOf(Soldier)->GetCurrentOrderType(), EVornOrderType::AttackMove);
	EXPECT_LT(FVector::Dist2D(OrdersOf(Soldier)->GetCurrentOrder().TargetLocation, Squad->GetFollowPoint(Commander, 0, 1)), 1.0);

	// Called to help against an attacker, a soldier is left to that fight.
	AVornUnitBase* Attacker = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, -1400, 400, false);
	Soldier->SetAggroTarget(Attacker, 3.f);
	// Removes the AttackMove from the first half, so any order found after the think would be one
	// the squad gave despite the aggro target.
	OrdersOf(Soldier)->ClearOrders();
	Squad->ThinkTick();
	EXPECT_FALSE(OrdersOf(Soldier)->HasOrders());
}
