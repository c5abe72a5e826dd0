// The bots' decisions on small fixtures: when a bot retreats, how it spends ability points, its lane
// route, the orders it does not send twice, what it sees and whom it fights.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitTestAbilities.h"

// Fixture for testing the bot's decisions one at a time. Most tests call a single decision method
// with a hand-filled perception or route, so the rest of the bot's thinking has no say in the
// result; only the last one runs a whole ThinkTick.
class VornBotBrain : public FVornTestWorld
{
protected:
	// A bot whose commander stands alone far from its base, squad and courier.
	AVornBotController* MakeBot(EVornBotDifficulty Difficulty, const FVector& Where = FVector(6000.0, -6000.0, 0.0))
	{
		AVornBotController* Bot = GameMode->SpawnBot(EVornTeam::West, FName("Assault"), Difficulty, NAME_None);
		if (!Bot) return nullptr;
		// Each call replaces Commander, so the helpers and checks after it refer to the newest
		// bot.
		Commander = Bot->GetCommander();
		if (Commander) Commander->SetActorLocation(Where);
		return Bot;
	}

	static void SetHealthFraction(AVornUnitBase* Unit, float Fraction)
	{
		Unit->Attributes->SetHealth(Unit->Attributes->GetMaxHealth() * Fraction);
	}

	// Needs a Commander, so MakeBot has to come first. The offsets run along the world axes: (400,
	// 300) puts the unit 500 away.
	AVornUnitBase* Near(EVornTeam Team, EVornUnitKind Kind, double DX, double DY = 0.0, UClass* Class = nullptr)
	{
		return SpawnUnit(Team, Kind, Commander->GetActorLocation() + FVector(DX, DY, 0.0), nullptr, FUnitSetup(), Class);
	}

	AVornUnitBase* Commander = nullptr;
};

TEST_F(VornBotBrain, RetreatsBelowTheHealthThresholdOfItsDifficulty)
{
	struct FCase
	{
		EVornBotDifficulty Difficulty;
		float Health;
		EVornBotState Expected;
	};
	// The pairs close in on each threshold. At 0.30 Medium retreats while Easy still lanes; Easy
	// gives way somewhere between 0.21 and 0.30, Hard between 0.39 and 0.41.
	const FCase Cases[] = {
		{EVornBotDifficulty::Medium, 0.30f, EVornBotState::Retreating},
		{EVornBotDifficulty::Easy, 0.30f, EVornBotState::Laning},
		{EVornBotDifficulty::Easy, 0.21f, EVornBotState::Retreating},
		{EVornBotDifficulty::Hard, 0.39f, EVornBotState::Retreating},
		{EVornBotDifficulty::Hard, 0.41f, EVornBotState::Laning},
	};
	for (const FCase& Case : Cases)
	{
		// A new bot for each case, so that a retreat from the case before cannot carry over.
		AVornBotController* Bot = MakeBot(Case.Difficulty);
		ASSERT_NE(Commander, nullptr);
		SetHealthFraction(Commander, Case.Health);
		// The empty perception holds no enemies, which leaves health to decide.
		Bot->UpdateStateTransitions(Commander, FVornBotPerception());
		EXPECT_EQ(Bot->BotState, Case.Expected) << EnumToString(Case.Difficulty) << " at " << Case.Health;
	}
}

TEST_F(VornBotBrain, LeavesRetreatAndRestOnlyWhenRecovered)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	ASSERT_NE(Commander, nullptr);
	// Moves the clock far enough that a danger time 5.1 s back is still positive.
	Advance(10.0);
	Bot->SetBotState(EVornBotState::Retreating);
	// 4.9 s and 5.1 s bracket a wait of five seconds since the last danger. Nothing else changes
	// between the two calls.
	Bot->LastDangerTime = static_cast<float>(Now()) - 4.9f;
	Bot->UpdateStateTransitions(Commander, FVornBotPerception());
	EXPECT_EQ(Bot->BotState, EVornBotState::Retreating) << "danger 4.9 s ago";
	Bot->LastDangerTime = static_cast<float>(Now()) - 5.1f;
	Bot->UpdateStateTransitions(Commander, FVornBotPerception());
	EXPECT_EQ(Bot->BotState, EVornBotState::Laning);
	// Without the reset, the first order of the new state could pass for a repeat of the old one
	// and not be sent.
	EXPECT_EQ(Bot->LastOrderType, EVornOrderType::None) << "a state change resets the last order";

	Bot->SetBotState(EVornBotState::Resting);
	// Rest ends on health and energy together. Health of 0.96 is already enough, since filling up
	// the energy alone lets the bot leave below.
	Commander->Attributes->SetEnergy(Commander->Attributes->GetMaxEnergy() * 0.5f);
	SetHealthFraction(Commander, 0.96f);
	Bot->UpdateStateTransitions(Commander, FVornBotPerception());
	EXPECT_EQ(Bot->BotState, EVornBotState::Resting) << "energy still low";
	Commander->Attributes->SetEnergy(Commander->Attributes->GetMaxEnergy());
	Bot->UpdateStateTransitions(Commander, FVornBotPerception());
	EXPECT_EQ(Bot->BotState, EVornBotState::Laning);

	const float Entered = Bot->StateEnterTime;
	// Time has to pass here, or a rewritten StateEnterTime would equal the old one and go
	// unnoticed.
	Advance(1.0);
	Bot->SetBotState(EVornBotState::Laning);
	EXPECT_EQ(Bot->StateEnterTime, Entered) << "the same state is no change";
}

TEST_F(VornBotBrain, SpendsAtMostEightAbilityPointsPerThoughtInTheSuggestedOrder)
{
	struct FCase
	{
		int32 Level;
		int32 Points;
		int32 ExpectedLeft;
	};
	const FCase Cases[] = {
		{1, 3, 0},   // three basic abilities open at level 1: one rank each
		{1, 5, 2},   // the ultimate is closed and rank 2 waits for level 3: the rest is kept
	};
	for (const FCase& Case : Cases)
	{
		AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
		AVornPlayerState* State = Bot->GetVornPlayerState();
		// A second commander with known abilities, since the counts below depend on them: slots 0
		// to 2 are basic and slot 3 is the ultimate.
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(-20000.0, 0.0, 0.0), State, [](AVornUnitBase& U) {
			U.Abilities = {UGA_UnitTestStrike::StaticClass(), UGA_UnitTestStrike::StaticClass(), UGA_UnitTestStrike::StaticClass(),
				UGA_UnitTestBlast::StaticClass()};
		});
		// Points are now spent on this unit instead of the commander the bot was spawned with.
		State->SetCommander(Unit);
		while (State->GetPlayerLevel() < Case.Level) State->AddXP(State->GetXPToNextLevel() - State->GetXP());
		// Adds only the difference, so points the state already holds are counted in: with 1 in
		// hand and 3 wanted, it adds 2.
		State->AddAbilityPoints(Case.Points - State->GetAbilityPoints());
		TArray<int32> Suggested;
		// Read before spending, because the suggestion can move on as soon as a slot gains a rank.
		// -1 means there is none.
		const int32 First = State->GetSuggestedAbilitySlot();
		Bot->SpendAbilityPoints();
		EXPECT_EQ(State->GetAbilityPoints(), Case.ExpectedLeft) << "level " << Case.Level << ", " << Case.Points << " points";
		ASSERT_NE(First, -1);
		EXPECT_GE(Unit->GetAbilityLevel(First), 1) << "the first suggested slot is learned first";
	}
}

TEST_F(VornBotBrain, BuildsItsLaneRouteFromItsSpawnerToTheEnemyCommandPost)
{
	auto MakeSpawner = [this](EVornTeam Team, const char* Lane, const FVector& Where, TArray<FVector> Waypoints) {
		AVornLaneSpawner* Spawner = World->SpawnActor<AVornLaneSpawner>(Where, FRotator::ZeroRotator);
		// Switched off because the route needs only the spawner's place, team, lane and waypoints.
		Spawner->bEnabled = false;
		Spawner->Team = Team;
		Spawner->LaneName = FName(Lane);
		Spawner->Waypoints = std::move(Waypoints);
		return Spawner;
	};
	// The spawn order matters. This one shares the lane name but is on the wrong side, and the
	// last one is a second West "Estrada"; the route has to come from the first West spawner of
	// the lane.
	MakeSpawner(EVornTeam::East, "Estrada", FVector(9000.0, 0.0, 0.0), {FVector(-1000.0, 0.0, 0.0)});
	MakeSpawner(EVornTeam::West, "Estrada", FVector(0.0, 0.0, 0.0), {FVector(1000.0, 0.0, 0.0), FVector(1000.0, 2000.0, 0.0)});
	// Waypoints are offsets from their spawner. This one lies at (3000, 500), which makes the leg
	// 3000 long; read as a world position it would be about 3041.
	MakeSpawner(EVornTeam::West, "Bairro", FVector(0.0, 500.0, 0.0), {FVector(3000.0, 0.0, 0.0)});
	MakeSpawner(EVornTeam::West, "Estrada", FVector(0.0, -500.0, 0.0), {FVector(4000.0, 0.0, 0.0)});

	struct FCase
	{
		const char* Lane;
		FVector Ancient;
		const char* ExpectedLane;
		int32 ExpectedPoints;
		float ExpectedLength;
	};
	// The command post becomes a route point of its own only when it is far enough from the last
	// waypoint, here (1000, 2000). At 100 away the route keeps 3 points and 1000 + 2000 = 3000; at
	// 151 away it gains a fourth and grows to 3151.
	const FCase Cases[] = {
		{"Estrada", FVector(1000.0, 2100.0, 0.0), "Estrada", 3, 3000.f},
		{"Estrada", FVector(1000.0, 2151.0, 0.0), "Estrada", 4, 3151.f},
		{"Floresta", FVector(1000.0, 2151.0, 0.0), "Estrada", 4, 3151.f}, // no such lane: the side's first spawner
		{"Bairro", FVector(3000.0, 600.0, 0.0), "Bairro", 2, 3000.f},
	};
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Ancient = SpawnUnit(EVornTeam::East, EVornUnitKind::Ancient, Case.Ancient, nullptr,
			FUnitSetup(), AVornAncient::StaticClass());
		AVornBotController* Bot = GameMode->SpawnBot(EVornTeam::West, FName("Assault"), EVornBotDifficulty::Medium, FName(Case.Lane));
		// Set again so that BuildLaneRoute starts from the requested name, whatever SpawnBot made
		// of it.
		Bot->LaneName = FName(Case.Lane);
		Bot->BuildLaneRoute();
		EXPECT_EQ(Bot->LaneName, FName(Case.ExpectedLane)) << Case.Lane;
		EXPECT_EQ(Bot->HomeLaneName, FName(Case.ExpectedLane));
		ASSERT_EQ(static_cast<int32>(Bot->LaneRoute.size()), Case.ExpectedPoints) << Case.Lane << " " << Case.Ancient.ToString();
		EXPECT_NEAR(Bot->LaneRouteLength, Case.ExpectedLength, 1.f) << Case.Lane << " " << Case.Ancient.ToString();
		// Three West spawners give two entries, as a repeated name counts once and East's lanes
		// are left out.
		EXPECT_EQ(Bot->TeamLanes.size(), 2u) << "two lane names on the West side";
		// Removed so that the next case's route can end only at its own command post.
		Ancient->Destroy();
	}
}

TEST_F(VornBotBrain, MeasuresLocationsInRouteCoordinates)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	Bot->LaneRoute = {FVector(0.0, 0.0, 0.0), FVector(1000.0, 0.0, 100.0), FVector(1000.0, 1000.0, 100.0)};
	// The length is measured flat: the first leg climbs 100 but still counts as 1000.
	Bot->LaneRouteLength = 2000.f;
	struct FCase
	{
		FVector Location;
		float Along;
		float Lateral;
	};
	// Each location is projected onto its nearest leg and clamped to the route's ends. (1200, 600)
	// falls on the second leg: 1000 + 600 along, 200 to the side. (5000, 5000) lies past the end,
	// so its lateral distance is the straight line to (1000, 1000), about 5656.85.
	const FCase Cases[] = {
		{FVector(500.0, 300.0, 0.0), 500.f, 300.f},
		{FVector(-200.0, 0.0, 0.0), 0.f, 200.f},
		{FVector(1200.0, 600.0, 0.0), 1600.f, 200.f},
		{FVector(5000.0, 5000.0, 0.0), 2000.f, 5656.854f},
	};
	for (const FCase& Case : Cases)
	{
		float Lateral = 0.f;
		EXPECT_NEAR(Bot->GetRouteDistance(Case.Location, &Lateral), Case.Along, 0.01f) << Case.Location.ToString();
		EXPECT_NEAR(Lateral, Case.Lateral, 0.01f) << Case.Location.ToString();
	}
	// Distances outside 0 to 2000 give the first or last point rather than extending the legs.
	EXPECT_EQ(Bot->GetRoutePoint(-50.f), Bot->LaneRoute[0]);
	EXPECT_EQ(Bot->GetRoutePoint(3000.f), Bot->LaneRoute[2]);
	// Halfway along the first leg, so half of its climb of 100.
	EXPECT_EQ(Bot->GetRoutePoint(500.f), FVector(500.0, 0.0, 50.0)) << "route points are 3D";
	EXPECT_EQ(Bot->GetRoutePoint(1250.f), FVector(1000.0, 250.0, 100.0));

	// A single point has no leg to project onto. The result is then 0 along and the largest float
	// to the side, which reads as far off the route.
	Bot->LaneRoute.resize(1);
	float Lateral = 0.f;
	EXPECT_EQ(Bot->GetRouteDistance(FVector(10.0, 0.0, 0.0), &Lateral), 0.f);
	EXPECT_EQ(Lateral, FLT_MAX);
}

TEST_F(VornBotBrain, SendsAnUnchangedOrderOnlyOnceTheCommanderIsIdle)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	ASSERT_NE(Commander, nullptr);
	UVornOrderComponent* Orders = Commander->GetOrderComponent();
	ASSERT_NE(Orders, nullptr);
	const FVector Start = Commander->GetActorLocation();
	const FVector Point = Start + FVector(2000.0, 0.0, 0.0);
	Bot->OrderMoveTo(Commander, Point, EVornOrderType::Move);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::Move);
	EXPECT_EQ(Bot->LastOrderLocation, Point);

	Bot->OrderMoveTo(Commander, Point + FVector(149.0, 0.0, 0.0), EVornOrderType::Move);
	EXPECT_EQ(Bot->LastOrderLocation, Point) << "149 away while walking: nothing sent";
	EXPECT_EQ(Orders->GetCurrentOrder().TargetLocation, Point);
	Bot->OrderMoveTo(Commander, Point + FVector(149.0, 0.0, 0.0), EVornOrderType::AttackMove);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::AttackMove) << "another type is always sent";
	// The AttackMove above moved the remembered location to 149 along X, so this point is exactly
	// 150 from the last order sent, though about 211 from Point. The limit itself already counts
	// as a new place.
	Bot->OrderMoveTo(Commander, Point + FVector(149.0, 150.0, 0.0), EVornOrderType::AttackMove);
	EXPECT_EQ(Orders->GetCurrentOrder().TargetLocation, Point + FVector(149.0, 150.0, 0.0)) << "150 away is always sent";

	Bot->OrderStop(Commander);
	EXPECT_EQ(Bot->LastOrderType, EVornOrderType::Stop);
	EXPECT_FALSE(Orders->HasOrders());
	// OrderStop left Stop as the last type. With Move put back, type and location both match, so
	// only the empty order list can cause the resend.
	Bot->LastOrderType = EVornOrderType::Move;
	Bot->OrderMoveTo(Commander, Bot->LastOrderLocation, EVornOrderType::Move);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::Move) << "an idle commander gets the same order again";

	AVornUnitBase* Enemy = Near(EVornTeam::East, EVornUnitKind::SquadSoldier, 3000.0);
	Bot->OrderAttack(Commander, Enemy);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::Attack);
	EXPECT_EQ(Bot->LastOrderTarget.Get(), Enemy);
	// Given straight to the component, so the bot still remembers its attack on Enemy. A resend
	// would show as Attack replacing HoldPosition.
	Orders->IssueOrder(FVornOrder{EVornOrderType::HoldPosition}, false);
	Bot->OrderAttack(Commander, Enemy);
	EXPECT_EQ(Orders->GetCurrentOrderType(), EVornOrderType::HoldPosition) << "same target while busy: nothing sent";
}

TEST_F(VornBotBrain, PerceivesAlliesEnemiesAndTheNearestTower)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	ASSERT_NE(Commander, nullptr);
	Near(EVornTeam::West, EVornUnitKind::Structure, 200.0, 0.0, AVornTurret::StaticClass());
	// Near enough to be seen as an ally, yet too far to add to OwnThreat.
	AVornUnitBase* FarCreep = Near(EVornTeam::West, EVornUnitKind::LaneCreep, -950.0, 0.0, AVornLaneCreep::StaticClass());
	AVornUnitBase* EnemyCommander = Near(EVornTeam::East, EVornUnitKind::Commander, 400.0, 300.0);
	// About 361 away and so closer than the commander at 500, which shows that NearestEnemy passes
	// over creeps.
	AVornUnitBase* EnemyCreep = Near(EVornTeam::East, EVornUnitKind::LaneCreep, 300.0, -200.0, AVornLaneCreep::StaticClass());
	AVornUnitBase* FarTower = Near(EVornTeam::East, EVornUnitKind::Structure, 0.0, 900.0, AVornTurret::StaticClass());
	// Spawned after the farther tower, so taking the first one found would give the wrong answer.
	AVornUnitBase* NearTower = Near(EVornTeam::East, EVornUnitKind::Structure, 0.0, -700.0, AVornTurret::StaticClass());
	// The closest unit of all, at about 141, yet it must become neither an ally nor the nearest
	// enemy.
	Near(EVornTeam::Neutral, EVornUnitKind::Neutral, 100.0, 100.0);
	Advance(1.0); // the vision grid takes in the new units

	FVornBotPerception Seen;
	Bot->Perceive(Commander, Seen);
	EXPECT_EQ(Seen.Allies, TArray<AVornUnitBase*>{FarCreep}) << "own structures are no allies";
	EXPECT_EQ(Seen.AllyCreeps, TArray<AVornUnitBase*>{FarCreep});
	EXPECT_FLOAT_EQ(Seen.OwnThreat, AVornBotController::GetUnitThreat(Commander)) << "a creep 950 away adds nothing";
	EXPECT_EQ(Seen.EnemyCommanders, TArray<AVornUnitBase*>{EnemyCommander});
	EXPECT_EQ(Seen.EnemyCreeps, TArray<AVornUnitBase*>{EnemyCreep});
	EXPECT_EQ(Seen.EnemyArmedStructures.size(), 2u);
	EXPECT_EQ(Seen.NearestEnemy, EnemyCommander) << "creeps and structures are never the nearest enemy";
	EXPECT_NEAR(Seen.NearestEnemyDistance, 500.f, 0.5f);
	// The outcome here depends on the commander's attack range. From a range of 700 up, the nearer
	// tower is required; below that no tower is accepted as well, but never the farther one.
	if (Commander->GetAttackRange() + 200.f >= 900.f) EXPECT_EQ(Seen.ThreatTower, NearTower);
	else EXPECT_TRUE(Seen.ThreatTower == nullptr || Seen.ThreatTower == NearTower);
	(void)FarTower;
	EXPECT_FALSE(Seen.bThreatTowerTanked);
	// Both towers are perceived, but only the one chosen as ThreatTower adds to the enemy threat.
	const float Expected = AVornBotController::GetUnitThreat(EnemyCommander) + AVornBotController::GetUnitThreat(EnemyCreep)
		+ (Seen.ThreatTower ? AVornBotController::GetUnitThreat(Seen.ThreatTower) : 0.f);
	EXPECT_NEAR(Seen.EnemyThreat, Expected, 0.01f);
}

TEST_F(VornBotBrain, ChoosesTheWeakestReachableEnemy)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	ASSERT_NE(Commander, nullptr);
	AVornUnitBase* Strong = Near(EVornTeam::East, EVornUnitKind::Commander, 300.0);
	AVornUnitBase* Weak = Near(EVornTeam::East, EVornUnitKind::Commander, 600.0);
	AVornUnitBase* FarWeakest = Near(EVornTeam::East, EVornUnitKind::Commander, 1400.0);
	AVornUnitBase* Soldier = Near(EVornTeam::East, EVornUnitKind::SquadSoldier, 500.0);
	AVornUnitBase* Creep = Near(EVornTeam::East, EVornUnitKind::LaneCreep, 200.0, 0.0, AVornLaneCreep::StaticClass());
	AVornUnitBase* Tower = Near(EVornTeam::East, EVornUnitKind::Structure, 0.0, 500.0, AVornTurret::StaticClass());
	SetHealthFraction(Strong, 0.9f);
	SetHealthFraction(Weak, 0.3f);
	SetHealthFraction(FarWeakest, 0.1f);

	// Filled by hand, so neither vision nor list building takes part in the choice.
	FVornBotPerception Seen;
	Seen.EnemyCommanders = {Strong, Weak, FarWeakest};
	Seen.EnemySoldiers = {Soldier};
	Seen.EnemyCreeps = {Creep};
	EXPECT_EQ(Bot->ChooseFightTarget(Commander, Seen), Weak) << "the weakest commander within 1300";

	// Weak is still at 0.3, and the soldier and creep are unhurt, so nobody passes the limit.
	Seen.ThreatTower = Tower;
	EXPECT_EQ(Bot->ChooseFightTarget(Commander, Seen), nullptr) << "under an untanked tower only units at 25 % or less";
	// Exactly 0.25 still qualifies.
	SetHealthFraction(Weak, 0.25f);
	EXPECT_EQ(Bot->ChooseFightTarget(Commander, Seen), Weak);
	Seen.bThreatTowerTanked = true;
	// Strong falls to 0.2 against 0.25 for Weak, so the answer has to change: the choice follows
	// current health and does not stick to the last target.
	SetHealthFraction(Strong, 0.2f);
	EXPECT_EQ(Bot->ChooseFightTarget(Commander, Seen), Strong);

	FVornBotPerception CreepsOnly;
	CreepsOnly.EnemyCreeps = {Creep};
	EXPECT_EQ(Bot->ChooseFightTarget(Commander, CreepsOnly), nullptr) << "a Medium bot does not chase creeps";
	// Changed on the same bot, so that difficulty is the only difference from the check above.
	Bot->Difficulty = EVornBotDifficulty::Easy;
	EXPECT_EQ(Bot->ChooseFightTarget(Commander, CreepsOnly), Creep) << "an Easy bot farms them";
	Bot->Objective = EVornBotObjective::IntelCarry;
	// Seen still holds the targets that were just chosen from, so the null comes from the
	// objective alone.
	EXPECT_EQ(Bot->ChooseFightTarget(Commander, Seen), nullptr) << "a carrier does not fight";
}

TEST_F(VornBotBrain, TurnsDeadWithItsCommanderAndLaningAgainAfterTheRespawn)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	ASSERT_NE(Commander, nullptr);
	Bot->SetObjective(EVornBotObjective::Rune, nullptr, 30.f, "teste");
	// The missing target is written as "-" in the log line.
	EXPECT_TRUE(Log.Contains("Bot 1 (None): objetivo pegar runa em - (teste), prazo 30 s"));
	// The flag is set by hand, so ThinkTick has to notice the death by itself and end the
	// objective too.
	Commander->bIsDead = true;
	Bot->ThinkTick();
	EXPECT_EQ(Bot->BotState, EVornBotState::Dead);
	EXPECT_EQ(Bot->Objective, EVornBotObjective::None);
	// No time passes between setting the objective and this think, hence 0 s.
	EXPECT_TRUE(Log.Contains("Bot 1 (None): fim do objetivo pegar runa em - depois de 0 s (morreu)"));
	Commander->bIsDead = false;
	Bot->ThinkTick();
	// Only Dead is ruled out, so the check holds whichever state the same think goes on to pick.
	EXPECT_NE(Bot->BotState, EVornBotState::Dead);
}
