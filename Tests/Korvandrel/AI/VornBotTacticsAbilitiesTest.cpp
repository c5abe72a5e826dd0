// Bots casting by the hints of their abilities: the target each hint picks in each state, the slot order
// and the one cast per tick, and the Easy bot's skipped chances.
#include "Korvandrel/AI/VornBotTacticsTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Units/VornBunkerGunner.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornUnitTestAbilities.h"

namespace
{
	// Fixture that asks the bot for its decision directly. The tests build an ability with the
	// wanted hint, write the perception by hand and read back the chosen target, so the bot's own
	// sensing takes no part in what they check.
	class VornBotAbilities : public FVornBotTacticsTestWorld
	{
	protected:
		void SetUp() override
		{
			FVornBotTacticsTestWorld::SetUp();
			Bot = MakeBot(EVornBotDifficulty::Medium);
			// A fatal failure in SetUp keeps the test body from running, so the tests below can
			// use Commander without checking it again.
			ASSERT_NE(Commander, nullptr);
			Here = Commander->GetActorLocation();
			// A lane along +X through the commander, 2000 into it.
			Bot->LaneRoute = {Here - FVector(2000.0, 0.0, 0.0), Here + FVector(3000.0, 0.0, 0.0)};
			// Has to agree with the two route points, 2000 + 3000, because the route is assigned
			// here as plain data.
			Bot->LaneRouteLength = 5000.f;
		}

		// Builds a loose ability object that carries only the hints under test. It is never given
		// to the commander; the slot is a separate argument of Choose, so the same kind of ability
		// can be tried as slot 0, 3 or 6.
		UVornGameplayAbility* Ability(EVornBotAbilityUse Use, float Range, bool bDirectional = false, bool bCommandersOnly = false)
		{
			UVornGameplayAbility* Made = NewObject<UGA_UnitTestBlast>(World);
			Made->BotUse = Use;
			Made->CastRange = {Range};
			Made->bDirectional = bDirectional;
			Made->bBotCommandersOnly = bCommandersOnly;
			return Made;
		}

		// Enters one enemy in the perception as a commander or a soldier. Distance is taken as
		// given and not measured, and a lane creep passed here changes nothing: creeps go straight
		// into EnemyCreeps.
		static void See(FVornBotPerception& Seen, AVornUnitBase* Enemy, float Distance)
		{
			if (Enemy->GetUnitKind() == EVornUnitKind::Commander)
			{
				Seen.EnemyCommanders.push_back(Enemy);
				// The last commander entered wins without any comparison of distances, unlike
				// NearestEnemy below. With several commanders, enter the nearest one last.
				Seen.NearestEnemyCommander = Enemy;
				Seen.NearestEnemyCommanderDistance = Distance;
			}
			else if (Enemy->GetUnitKind() != EVornUnitKind::LaneCreep)
			{
				// Every kind other than a commander or a lane creep lands here, not just squad
				// soldiers.
				Seen.EnemySoldiers.push_back(Enemy);
			}
			// The comparison is strict, so on equal distances the enemy entered first stays. The
			// first enemy is taken only if the default NearestEnemyDistance is larger than its
			// distance.
			if (Enemy->GetUnitKind() != EVornUnitKind::LaneCreep && Distance < Seen.NearestEnemyDistance)
			{
				Seen.NearestEnemy = Enemy;
				Seen.NearestEnemyDistance = Distance;
			}
		}

		// The target actor chosen, or null; OutPoint gets the point.
		AVornUnitBase* Choose(const UVornGameplayAbility* Cast, int32 Slot, const FVornBotPerception& Seen, bool& bOutCast, FVector* OutPoint = nullptr)
		{
			AVornUnitBase* Target = nullptr;
			FVector Point;
			bOutCast = Bot->ChooseAbilityTarget(Commander, Slot, Cast, 1, Seen, Target, Point);
			if (OutPoint) *OutPoint = Point;
			return Target;
		}

		AVornBotController* Bot = nullptr;
		FVector Here;
	};
}

// All units are spawned once and stay for every case. The three seen flags decide which of them
// enter the perception, so a case can leave out an enemy that is standing there.
TEST_F(VornBotAbilities, OffensiveCastsPickCommandersThenSoldiersThenCreepClumps)
{
	AVornUnitBase* EnemyCommander = Near(EVornTeam::East, EVornUnitKind::Commander, 900.0);
	// 799 lies just inside the reach of 600 + 199.5 that a non-directional cast gets in a fight,
	// and outside the plain 600 of a directional one. The same soldier therefore serves as a hit
	// in one case and a miss in the other.
	AVornUnitBase* Soldier = Near(EVornTeam::East, EVornUnitKind::SquadSoldier, 0.0, 799.0);
	TArray<AVornUnitBase*> Creeps;
	// Only the first creep, at 500, is inside the cast range of 600. The others are 150 and 300
	// away from it, so all three fit within 350 of that first creep, which makes it the expected
	// target.
	for (const double DY : {-500.0, -650.0, -800.0})
		Creeps.push_back(Near(EVornTeam::East, EVornUnitKind::LaneCreep, 0.0, DY, AVornLaneCreep::StaticClass()));

	struct FCase
	{
		const char* Name;
		EVornBotState State;
		EVornBotDifficulty Difficulty;
		int32 Slot;
		bool bDirectional;
		bool bCommanderSeen;
		bool bSoldierSeen;
		bool bCreepsSeen;
		// Null means that no cast is expected at all; the check of bCast below is derived from
		// this field.
		AVornUnitBase* Expected;
	};
	const FCase Cases[] = {
		{"Fighting: a commander 900 away is within 600 + 350", EVornBotState::Fighting, EVornBotDifficulty::Medium, 0, false, true, false, false, EnemyCommander},
		{"Laning: not beyond the range itself", EVornBotState::Laning, EVornBotDifficulty::Medium, 0, false, true, false, false, nullptr},
		{"a directional cast gets no extra reach", EVornBotState::Fighting, EVornBotDifficulty::Medium, 0, true, true, false, false, nullptr},
		{"Fighting without a commander in reach: the soldier at 799", EVornBotState::Fighting, EVornBotDifficulty::Medium, 0, true, false, true, false, nullptr},
		{"non-directional: soldier within 600 + 199.5", EVornBotState::Fighting, EVornBotDifficulty::Medium, 0, false, false, true, false, Soldier},
		{"the ultimate at the nearest soldier in a fight", EVornBotState::Fighting, EVornBotDifficulty::Medium, 3, false, false, true, true, Soldier},
		{"the ultimate never at creeps", EVornBotState::Laning, EVornBotDifficulty::Medium, 3, false, false, false, true, nullptr},
		{"Medium Laning: into three creeps within 350", EVornBotState::Laning, EVornBotDifficulty::Medium, 0, false, false, false, true, Creeps[0]},
		{"Easy Laning leaves the creeps", EVornBotState::Laning, EVornBotDifficulty::Easy, 0, false, false, false, true, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		Bot->BotState = Case.State;
		Bot->Difficulty = Case.Difficulty;
		// A fresh perception for each case, so that no enemy seen in the case before is left in
		// it.
		FVornBotPerception Seen;
		if (Case.bCommanderSeen) See(Seen, EnemyCommander, 900.f);
		if (Case.bSoldierSeen) See(Seen, Soldier, 799.f);
		if (Case.bCreepsSeen) Seen.EnemyCreeps = Creeps;
		bool bCast = false;
		// The range is 600 in every case. The commander at 900 is inside 600 + 350 = 950 in a
		// fight, but outside the bare 600 on the lane or with a directional cast.
		AVornUnitBase* Target = Choose(Ability(EVornBotAbilityUse::Offensive, 600.f, Case.bDirectional), Case.Slot, Seen, bCast);
		EXPECT_EQ(bCast, Case.Expected != nullptr) << Case.Name;
		EXPECT_EQ(Target, Case.Expected) << Case.Name;
	}
}

// One perception is changed step by step, so the order of the checks matters: each differs from
// the one before in the slot or in a single field.
TEST_F(VornBotAbilities, GrenadeGoesAtABunkerGunnerUnlessThatBunkerThreatensUncovered)
{
	AVornStructure* Bunker = Cast<AVornStructure>(Near(EVornTeam::East, EVornUnitKind::Structure, 500.0, 0.0, AVornStructure::StaticClass()));
	ASSERT_NE(Bunker, nullptr);
	AVornBunkerGunner* Gunner = Cast<AVornBunkerGunner>(Near(EVornTeam::East, EVornUnitKind::BunkerGunner, 480.0, 0.0, AVornBunkerGunner::StaticClass()));
	ASSERT_NE(Gunner, nullptr);
	// The link the bot has to follow: the perception below lists only the bunker, and the gunner
	// is found through it.
	Bunker->Gunner = Gunner;
	Advance(1.0); // the vision grid takes in the new units
	Bot->BotState = EVornBotState::Laning;
	// The ability is marked for commanders only, yet the gunner is still the expected target in
	// slot 6. The bunker rule has to work in spite of that mark.
	const UVornGameplayAbility* Grenade = Ability(EVornBotAbilityUse::Offensive, 600.f, false, true);

	FVornBotPerception Seen;
	Seen.EnemyArmedStructures = {Bunker};
	bool bCast = false;
	EXPECT_EQ(Choose(Grenade, 6, Seen, bCast), Gunner);
	EXPECT_EQ(Choose(Grenade, 0, Seen, bCast), nullptr) << "only the grenade launcher slot";
	Seen.ThreatTower = Bunker;
	EXPECT_EQ(Choose(Grenade, 6, Seen, bCast), nullptr) << "the bunker firing at the bot with no creep to take it";
	// Only this flag changes. The bunker is still the threat, but with its fire on someone else
	// the gunner becomes a target again.
	Seen.bThreatTowerTanked = true;
	EXPECT_EQ(Choose(Grenade, 6, Seen, bCast), Gunner);
}

// Runs each support hint through the states that allow or forbid it, all with the same allies and
// the same enemy. Time stands still between the cases, which the two pauses at the end of the
// table depend on.
TEST_F(VornBotAbilities, SupportHintsPickTheirTargets)
{
	AVornUnitBase* WoundedCommander = Near(EVornTeam::West, EVornUnitKind::Commander, 300.0);
	AVornUnitBase* WoundedSoldier = Near(EVornTeam::West, EVornUnitKind::SquadSoldier, -300.0);
	AVornUnitBase* DyingCreep = Near(EVornTeam::West, EVornUnitKind::LaneCreep, 0.0, 300.0, AVornLaneCreep::StaticClass());
	AVornUnitBase* DyingDrone = Near(EVornTeam::West, EVornUnitKind::Drone, 0.0, -300.0);
	// Stands along +X, which gives the direction of the fight placement. The distance the bot is
	// told comes from each case, so it may differ from the real 1000.
	AVornUnitBase* Enemy = Near(EVornTeam::East, EVornUnitKind::SquadSoldier, 1000.0);
	SetHealthFraction(WoundedCommander, 0.4f);
	SetHealthFraction(WoundedSoldier, 0.3f);
	// The creep and the drone are weaker than both wounded allies. Picking simply the lowest
	// health would choose the drone at 5 %, so the heal case also proves that these kinds are
	// passed over.
	SetHealthFraction(DyingCreep, 0.1f);
	SetHealthFraction(DyingDrone, 0.05f);
	// The soldier stands behind the commander in the list, so taking the first ally below the
	// threshold would give the wrong answer.
	const TArray<AVornUnitBase*> Allies = {WoundedCommander, DyingCreep, WoundedSoldier, DyingDrone};

	struct FCase
	{
		const char* Name;
		EVornBotAbilityUse Use;
		EVornBotState State;
		float Health;
		float EnemyDistance;
		bool bAllies;
		// Copied to bBotSelfTarget. It matters for the buff with no ally around, where it decides
		// between casting on itself and not casting.
		bool bSelf;
		bool bExpectCast;
		// Null with an expected cast has two readings: the commander itself for a heal or a buff,
		// and no actor for the other hints.
		AVornUnitBase* ExpectedTarget;
		FVector ExpectedOffset; // from the commander, when no actor is the target
	};
	const FVector Zero = FVector::ZeroVector;
	// The order of the rows matters. Each "not again" row relies on the row above having just
	// started its pause, and the quiet lane placement must still succeed right after the one in a
	// fight, so a fight placement must not hold it back.
	const FCase Cases[] = {
		{"heal: the weakest commander or soldier below 50 %", EVornBotAbilityUse::AllyHeal, EVornBotState::Laning, 1.f, 5000.f, true, true, true, WoundedSoldier, Zero},
		{"heal: nobody below 50 %", EVornBotAbilityUse::AllyHeal, EVornBotState::Laning, 1.f, 5000.f, false, true, false, nullptr, Zero},
		{"heal: the commander itself first", EVornBotAbilityUse::AllyHeal, EVornBotState::Laning, 0.2f, 5000.f, true, true, true, nullptr, Zero},
		{"defend while retreating from an enemy at 800", EVornBotAbilityUse::Defensive, EVornBotState::Retreating, 1.f, 800.f, false, true, true, nullptr, Zero},
		{"not from one at 801", EVornBotAbilityUse::Defensive, EVornBotState::Retreating, 1.f, 801.f, false, true, false, nullptr, Zero},
		{"defend in a fight below half health", EVornBotAbilityUse::Defensive, EVornBotState::Fighting, 0.4f, 1000.f, false, true, true, nullptr, Zero},
		{"not on the lane", EVornBotAbilityUse::Defensive, EVornBotState::Laning, 0.4f, 1000.f, false, true, false, nullptr, Zero},
		{"buff the allied commander in a fight", EVornBotAbilityUse::AllyBuff, EVornBotState::Fighting, 1.f, 1000.f, true, true, true, WoundedCommander, Zero},
		{"buff itself without one", EVornBotAbilityUse::AllyBuff, EVornBotState::Fighting, 1.f, 1000.f, false, true, true, nullptr, Zero},
		{"no self buff when the ability says so", EVornBotAbilityUse::AllyBuff, EVornBotState::Fighting, 1.f, 1000.f, false, false, false, nullptr, Zero},
		{"no buff on the lane", EVornBotAbilityUse::AllyBuff, EVornBotState::Laning, 1.f, 1000.f, true, true, false, nullptr, Zero},
		{"escape while retreating from an enemy at 900", EVornBotAbilityUse::Escape, EVornBotState::Retreating, 0.3f, 900.f, false, true, true, nullptr, Zero},
		{"no escape on the lane", EVornBotAbilityUse::Escape, EVornBotState::Laning, 0.3f, 900.f, false, true, false, nullptr, Zero},
		{"placement in a fight: 300 toward the nearest enemy", EVornBotAbilityUse::Placement, EVornBotState::Fighting, 1.f, 1000.f, false, true, true, nullptr, FVector(300.0, 0.0, 0.0)},
		{"placement on a quiet lane: 450 ahead on the route", EVornBotAbilityUse::Placement, EVornBotState::Laning, 1.f, 1001.f, false, true, true, nullptr, FVector(450.0, 0.0, 0.0)},
		{"and not again for 30 s", EVornBotAbilityUse::Placement, EVornBotState::Laning, 1.f, 1001.f, false, true, false, nullptr, Zero},
		{"scout 1500 ahead on the route", EVornBotAbilityUse::Scout, EVornBotState::Laning, 1.f, 5000.f, false, true, true, nullptr, FVector(1500.0, 0.0, 0.0)},
		{"and not again for 45 s", EVornBotAbilityUse::Scout, EVornBotState::Laning, 1.f, 5000.f, false, true, false, nullptr, Zero},
		{"never", EVornBotAbilityUse::Never, EVornBotState::Fighting, 0.1f, 100.f, true, true, false, nullptr, Zero},
	};
	for (const FCase& Case : Cases)
	{
		Bot->BotState = Case.State;
		// Set in every case, because the commander is shared and would otherwise keep the health
		// of the previous row.
		SetHealthFraction(Commander, Case.Health);
		UVornGameplayAbility* Cast = Ability(Case.Use, 1000.f);
		// The 50 % that the heal and defend rows speak of: allies at 0.4 and 0.3 qualify, and so
		// does the commander at 0.4 in a fight.
		Cast->BotHealthThreshold = 0.5f;
		Cast->bBotSelfTarget = Case.bSelf;
		FVornBotPerception Seen;
		if (Case.bAllies) Seen.Allies = Allies;
		Seen.NearestEnemy = Enemy;
		Seen.NearestEnemyDistance = Case.EnemyDistance;
		bool bCast = false;
		FVector Point;
		AVornUnitBase* Target = Choose(Cast, 1, Seen, bCast, &Point);
		EXPECT_EQ(bCast, Case.bExpectCast) << Case.Name;
		// After a refusal the target and the point are not checked, so the expected values in
		// those rows are only fillers.
		if (!bCast) continue;
		const bool bSelfTarget = Case.Use == EVornBotAbilityUse::AllyHeal || Case.Use == EVornBotAbilityUse::AllyBuff;
		EXPECT_EQ(Target, Case.ExpectedTarget ? Case.ExpectedTarget : (bSelfTarget ? Commander : nullptr)) << Case.Name;
		// The lane runs along +X and the commander is 2000 into its 5000, so a point ahead on the
		// route is a plain X offset. Scouting 1500 ahead lands at 3500, still on the route, and
		// beyond the ability's own range of 1000.
		const FVector Expected = Case.ExpectedTarget ? Case.ExpectedTarget->GetActorLocation() : Here + Case.ExpectedOffset;
		EXPECT_NEAR(Point.X, Expected.X, 0.5) << Case.Name;
		EXPECT_NEAR(Point.Y, Expected.Y, 0.5) << Case.Name;
	}
	// The loop never advances the world, so Now() is still the moment of the casts and the pauses
	// can be compared exactly.
	EXPECT_FLOAT_EQ(Bot->NextPlacementTime, static_cast<float>(Now()) + 30.f);
	EXPECT_FLOAT_EQ(Bot->NextScoutTime, static_cast<float>(Now()) + 45.f);
}

// Goes through UseAbilities with real abilities on a second commander. The log lines tell which
// slot was cast and how often.
TEST_F(VornBotAbilities, CastsTheUltimateFirstOnePerTickAndEasyBotsHalfTheTime)
{
	AVornUnitBase* Caster = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, Here + FVector(0.0, 3000.0, 0.0), nullptr, [](AVornUnitBase& Unit) {
		Unit.Abilities = {UGA_UnitTestStrike::StaticClass(), UGA_UnitTestStrike::StaticClass(), UGA_UnitTestStrike::StaticClass(),
			UGA_UnitTestStrike::StaticClass()};
	});
	// Slots 1 and 2 are not upgraded, so the expected order is slot 3 and then slot 0.
	for (const int32 Slot : {0, 3}) Caster->UpgradeAbility(Slot);
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Caster->GetActorLocation() + FVector(400.0, 0.0, 0.0));
	FVornBotPerception Seen;
	See(Seen, Enemy, 400.f);
	Bot->BotState = EVornBotState::Fighting;
	// Full energy before an attempt keeps a lack of energy from being the reason for a missing
	// cast.
	auto Refill = [Caster] { Caster->Attributes->SetEnergy(Caster->Attributes->GetMaxEnergy()); };
	Refill();
	// If even full energy did not pay for slot 3, the first check below would fail for a reason
	// that has nothing to do with the slot order.
	ASSERT_GE(Caster->GetEnergy(), Caster->GetAbilityEnergyCost(3));

	Bot->UseAbilities(Caster, Seen);
	EXPECT_EQ(Log.Count("Bot 1 usa Golpe de teste (slot 3)"), 1) << "the ultimate first";
	Bot->UseAbilities(Caster, Seen);
	// This text has no slot number, so it counts casts from every slot: the total must stay at the
	// one cast from before.
	EXPECT_EQ(Log.Count("Bot 1 usa Golpe de teste"), 1) << "nothing while the cast runs";
	// Long enough for the first cast to be over, while slot 3 is still cooling down.
	Advance(1.0);
	Refill();
	Bot->UseAbilities(Caster, Seen);
	EXPECT_EQ(Log.Count("Bot 1 usa Golpe de teste (slot 0)"), 1) << "the ultimate cools down: Q next";

	Bot->Difficulty = EVornBotDifficulty::Easy;
	// A fixed seed makes the skipped chances the same on every run.
	FVornRand::Seed(11);
	Log.Clear();
	constexpr int32 Ticks = 200;
	for (int32 Tick = 0; Tick < Ticks; ++Tick)
	{
		// No time passes in this loop, so whatever the previous cast left behind has to be undone
		// by hand: its order, the time of the last cast and the energy spent. Otherwise the count
		// would measure those limits instead of the Easy bot's chance.
		Caster->GetOrderComponent()->IssueOrder(FVornOrder{EVornOrderType::Stop}, false);
		Bot->LastCastTime = -100.f;
		Refill();
		Bot->UseAbilities(Caster, Seen);
	}
	// Out of 200 chances, 75 to 125 casts pass.
	EXPECT_NEAR(Log.Count("Bot 1 usa Golpe de teste"), Ticks / 2, Ticks / 8) << "an Easy bot lets about half of its chances go";
}
