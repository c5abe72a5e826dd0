// Who a unit may attack, how far it reaches, which enemy it picks by itself, the aggro target, and a
// short fight on the unit arena map.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	using FAttrs = UVornAttributeSet;
}

// Shared setup for the targeting tests: each test builds its own cast through Spawn, sets
// AttackTarget, health or a setting by hand, and then asks one unit whom it may attack, reach or
// pick. With fog off and automatic attacks off, the answers depend on the positions and states the
// test wrote.
class VornUnitTarget : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		// A fixed seed makes the random draws repeat from run to run. A test that wants its own
		// sequence seeds again, as the arena fight does.
		FVornRand::Seed(99);
		// Target choice is tested in the open; the fog cases turn fog of war back on.
		Settings()->bFogOfWarEnabled = false;
	}

	// Wraps SpawnUnit with two defaults the tests lean on: no health regeneration, and no
	// automatic attacks.
	AVornUnitBase* Spawn(EVornTeam Team, EVornUnitKind Kind, const FVector& Location, const FUnitSetup& Extra = FUnitSetup())
	{
		AVornUnitBase* Unit = SpawnUnit(Team, Kind, Location, nullptr, [&Extra](AVornUnitBase& U) {
			// With regeneration a health fraction set by a test would drift as the clock advances,
			// and a damaged unit could be back at full health when it is checked.
			U.Stats.HealthRegen = 0.f;
			// Extra is empty by default, so it is tested before the call. It runs after the
			// regeneration line, so a test can overrule that value.
			if (Extra) Extra(U);
		});
		// Switched off once the unit exists, so it does not start fights of its own and overwrite
		// the AttackTarget values a test sets. An order given by a test still makes it attack.
		if (Unit && Unit->GetOrderComponent()) Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}

	// Sets health as a share of the unit's own maximum, so the cases hold for kinds with different
	// totals: with a maximum of 500, a fraction of 0.2 writes 100.
	void SetHealthFraction(AVornUnitBase* Unit, float Fraction)
	{
		Unit->AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), Unit->GetMaxHealth() * Fraction);
	}
};

TEST_F(VornUnitTarget, WhoMayBeAttacked)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector);
	AVornUnitBase* Enemy = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(100, 0, 0));
	AVornUnitBase* Neutral = Spawn(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(100, 0, 0));
	AVornUnitBase* NoTeamCreep = Spawn(EVornTeam::None, EVornUnitKind::LaneCreep, FVector(100, 0, 0));
	AVornUnitBase* AllyCreep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(100, 0, 0));
	AVornUnitBase* AllySoldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(100, 0, 0));
	AVornUnitBase* Loner = Spawn(EVornTeam::None, EVornUnitKind::SquadSoldier, FVector::ZeroVector);
	// Read from the settings, so the two rows around the limit move with the configured value.
	const float Deny = UVornGameSettings::Get()->DenyHealthFraction;

	// The rows share units and run in order, so health written by one row stays for the next ones.
	// A row that depends on health therefore has to state its own fraction.
	struct Case
	{
		const char* Name;
		AVornUnitBase* Attacker;
		AVornUnitBase* Target;
		float TargetHealth; // fraction, < 0 leaves it
		bool bExpected;
	};
	// The deny limit is exclusive: an allied creep at exactly Deny is refused, and 0.01 below it
	// is accepted. Low health alone is not enough, since the soldier of the same team and the
	// creep without a team are refused at 0.1.
	const Case Cases[] = {
		{"enemy", Unit, Enemy, -1.f, true},
		{"neutral camp", Unit, Neutral, -1.f, true},
		{"no target", Unit, nullptr, -1.f, false},
		{"itself", Unit, Unit, -1.f, false},
		{"team None creep", Unit, NoTeamCreep, 0.1f, false},
		{"healthy allied creep", Unit, AllyCreep, 1.f, false},
		{"allied creep at the deny fraction", Unit, AllyCreep, Deny, false},
		{"allied creep just below it", Unit, AllyCreep, Deny - 0.01f, true},
		{"weak allied soldier", Unit, AllySoldier, 0.1f, false},
		{"attacker of team None", Loner, Enemy, -1.f, false},
	};
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		// The row without a target has nothing to set health on, and a negative fraction means the
		// row does not care about health.
		if (C.Target && C.TargetHealth >= 0.f) SetHealthFraction(C.Target, C.TargetHealth);
		EXPECT_EQ(C.Attacker->CanAttackUnit(C.Target), C.bExpected);
	}

	// The deny is a real attack.
	SetHealthFraction(AllyCreep, 0.2f);
	// This needs a deny fraction above 0.2. It goes one step further than CanAttackUnit: the
	// attack on the ally has to be accepted and started.
	EXPECT_TRUE(Unit->AttackUnit(AllyCreep, 0.1f));
	// The clock has not moved since the call, so the windup must have begun inside AttackUnit
	// itself.
	EXPECT_TRUE(Unit->IsInAttackWindup());

	// Nobody attacks the dead.
	Enemy->Die(nullptr);
	// The first row allowed this same pair, so the death alone turns the answer to no.
	EXPECT_FALSE(Unit->CanAttackUnit(Enemy));
}

TEST_F(VornUnitTarget, AttackRangeAndPrecisionBand)
{
	AVornUnitBase* Unit = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector::ZeroVector, [](AVornUnitBase& U) {
		// Only the lower end of the band is fixed here; the loop below sets the upper end for each
		// row.
		U.Stats.PrecisionMinDistance = 300.f;
	});
	AVornUnitBase* Drone = Spawn(EVornTeam::West, EVornUnitKind::Drone, FVector(0, 0, 0));
	const float Scale = UVornGameSettings::Get()->CombatRangeScale;
	const float Tolerance = UVornGameSettings::Get()->AttackRangeTolerance;
	// The configured scale stretches the reach of ordinary units: 450 becomes 675 at a scale of
	// 1.5. The drone has the same 450 but is compared without the scale, and the acquisition range
	// of 600 follows the same split.
	EXPECT_FLOAT_EQ(Unit->GetAttackRange(), 450.f * Scale);
	EXPECT_FLOAT_EQ(Drone->GetAttackRange(), 450.f) << "drones keep their own reach";
	EXPECT_FLOAT_EQ(Unit->GetAcquisitionRange(), 600.f * Scale);
	EXPECT_FLOAT_EQ(Drone->GetAcquisitionRange(), 600.f);

	// X and Z place the target relative to the unit at the origin. A MaxDistance of 0 leaves the
	// precision band open at the top.
	struct Case
	{
		double X, Z;
		float MaxDistance;
		bool bInRange, bInBand;
	};
	// The tolerance is added after scaling: at a scale of 1.5 and a tolerance of 10 the edge lies
	// at 685. The row at 500 expects to be in range, so settings that bring this sum below 500
	// would break it.
	const double Reach = 450.0 * Scale + Tolerance;
	const Case Cases[] = {
		{Reach, 0.0, 0.f, true, true},           // the edge counts, no upper bound for the band
		{Reach + 1.0, 0.0, 0.f, false, true},
		{200.0, 2000.0, 0.f, true, false},        // height does not count; closer than the band
		{300.0, 0.0, 0.f, true, true},            // the band's lower end counts
		{500.0, 0.0, 400.f, true, false},         // beyond the band's upper end
		{400.0, 0.0, 400.f, true, true},
	};
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(C.X);
		AVornUnitBase* Target = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(C.X, 0.0, C.Z));
		// Written in each row, because the upper end left by the row before would otherwise still
		// apply.
		Unit->Stats.PrecisionMaxDistance = C.MaxDistance;
		EXPECT_EQ(Unit->IsInAttackRange(Target), C.bInRange);
		EXPECT_EQ(Unit->IsInPrecisionBand(Target), C.bInBand);
		// Removes the target, so the next row starts with just the unit and the drone on the
		// field.
		Target->Destroy();
	}
	// Without a target both questions answer no, so callers may pass an empty target.
	EXPECT_FALSE(Unit->IsInAttackRange(nullptr));
	EXPECT_FALSE(Unit->IsInPrecisionBand(nullptr));
}

// A lower code is picked first, as the next test shows: 2 for a unit attacking our commander, 3
// for one attacking a creep, 4 for a structure doing so, 5 for the ordinary enemy and 6 for a
// commander.
TEST_F(VornUnitTarget, PriorityCodesSeenByALaneCreep)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector::ZeroVector);
	AVornUnitBase* AllyCreep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(0, 300, 0));
	AVornUnitBase* AllyCommander = Spawn(EVornTeam::West, EVornUnitKind::Commander, FVector(0, -300, 0));
	AVornUnitBase* AllyDrone = Spawn(EVornTeam::West, EVornUnitKind::Drone, FVector(0, -200, 0));
	// Serves only as a victim from the enemy's own side, to show that such an attack does not
	// raise the attacker's priority.
	AVornUnitBase* EnemyCreep = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(2000, 0, 0));
	AVornUnitBase* Other = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(400, 0, 0));
	AVornUnitBase* Tower = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(600, 0, 0));
	AVornUnitBase* Commander = Spawn(EVornTeam::East, EVornUnitKind::Commander, FVector(200, 0, 0));
	AVornUnitBase* DeadAlly = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(0, 500, 0));
	// Killed before the table runs, so its row sees an enemy whose AttackTarget still points at a
	// dead unit.
	DeadAlly->Die(nullptr);

	// An enemy can be engaged in two ways, through its AttackTarget or through the target held by
	// its order component. Keeping them in separate columns lets a row test one without the other.
	struct Case
	{
		const char* Name;
		AVornUnitBase* Enemy;
		AVornUnitBase* Victim; // its attack target
		AVornUnitBase* OrderTarget; // the target its orders engage
		int32 Expected;
	};
	// The code depends on the attacker as well as the victim. On an allied creep a soldier gets 3,
	// a structure 4 and a commander 6; on our commander a soldier gets 2 but a structure only 5.
	const Case Cases[] = {
		{"idle enemy", Other, nullptr, nullptr, 5},
		{"shoots our commander", Other, AllyCommander, nullptr, 2},
		{"shoots the chooser", Other, Creep, nullptr, 3},
		{"shoots an allied creep", Other, AllyCreep, nullptr, 3},
		{"engages an allied creep by its orders", Other, nullptr, AllyCreep, 3},
		{"shoots an allied drone", Other, AllyDrone, nullptr, 5},
		{"shoots its own side", Other, EnemyCreep, nullptr, 5},
		{"shoots a dead ally", Other, DeadAlly, nullptr, 5},
		{"structure on an allied creep", Tower, AllyCreep, nullptr, 4},
		{"structure on our commander", Tower, AllyCommander, nullptr, 5},
		{"enemy commander", Commander, AllyCreep, nullptr, 6},
	};
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		C.Enemy->AttackTarget = C.Victim;
		C.Enemy->GetOrderComponent()->SetAutoTarget(C.OrderTarget);
		EXPECT_EQ(Creep->GetTargetPriority(C.Enemy), C.Expected);
		// The same enemies serve several rows, so both targets are cleared; otherwise a later row
		// would also see the victim of an earlier one.
		C.Enemy->AttackTarget.Reset();
		C.Enemy->GetOrderComponent()->SetAutoTarget(nullptr);
	}
	// No enemy gets the ordinary code 5, so the method must cope with an empty argument.
	EXPECT_EQ(Creep->GetTargetPriority(nullptr), 5);

	// A soldier that prefers units ranks commanders last and everyone else alike.
	AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 100, 0));
	// The creep ranks an enemy like this as 2. The 5 below shows that the soldier does not look at
	// whom the enemy attacks.
	Other->AttackTarget = AllyCommander;
	EXPECT_EQ(Soldier->GetTargetPriority(Other), 5);
	EXPECT_EQ(Soldier->GetTargetPriority(Commander), 6);
	// Couriers come last like commanders.
	AVornUnitBase* Courier = SpawnUnit(EVornTeam::East, EVornUnitKind::Drone, FVector(300, 300, 0), nullptr, {}, AVornCourierDrone::StaticClass());
	// The courier is spawned with the kind Drone and the courier class, and both a soldier and a
	// creep put it last.
	EXPECT_EQ(Soldier->GetTargetPriority(Courier), 6);
	EXPECT_EQ(Creep->GetTargetPriority(Courier), 6);
	// Other is still attacking our commander, worth 2 a moment ago. With the setting off it falls
	// to 5, and the commander rises from 6 to 5, so for the creep distance alone is left to
	// decide.
	Settings()->bLaneCreepsPreferUnits = false;
	EXPECT_EQ(Creep->GetTargetPriority(Other), 5);
	EXPECT_EQ(Creep->GetTargetPriority(Commander), 5);
}

// The enemies stand on the X axis, so X is their distance from the creep: 200, 300, 450, 500 and
// 700. Each new attacker is farther away than the last choice, so it can win only by priority,
// never by distance.
TEST_F(VornUnitTarget, LaneCreepChoosesByPriorityThenDistance)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector::ZeroVector);
	AVornUnitBase* AllyCreep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-300, 0, 0));
	AVornUnitBase* AllyCommander = Spawn(EVornTeam::West, EVornUnitKind::Commander, FVector(-300, 200, 0));
	AVornUnitBase* Commander = Spawn(EVornTeam::East, EVornUnitKind::Commander, FVector(200, 0, 0));
	AVornUnitBase* Idle = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(300, 0, 0));
	AVornUnitBase* Tower = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(450, 0, 0));
	AVornUnitBase* Shooter = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(500, 0, 0));
	AVornUnitBase* Hunter = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(700, 0, 0));
	// Reaches past the farthest enemy at 700, so the first searches can choose among them all.
	const float Radius = 800.f;

	// The commander is nearer at 200 but has code 6; among the enemies with code 5 the creep at
	// 300 is the nearest.
	EXPECT_EQ(Creep->FindBestTarget(Radius), Idle) << "all idle: the nearest non-commander";
	Tower->AttackTarget = AllyCreep;
	EXPECT_EQ(Creep->FindBestTarget(Radius), Tower) << "a structure on our creeps before an idle enemy";
	Shooter->AttackTarget = AllyCreep;
	// Emptied first, so the line checked below comes from the next search and not from the two
	// before it.
	Log.Clear();
	EXPECT_EQ(Creep->FindBestTarget(Radius), Shooter) << "a unit on our creeps before the structure";
	// The numbers in brackets are the distances of the chosen unit and of the passed-over
	// commander, 500 and 200.
	EXPECT_EQ(Log.Find("Alvo de tropa"),
		"Alvo de tropa: " + Creep->GetName() + " prefere " + Shooter->GetName() + " (500) ao Comandante " + Commander->GetName() + " (200)");
	Hunter->AttackTarget = AllyCommander;
	EXPECT_EQ(Creep->FindBestTarget(Radius), Hunter) << "a unit on our commander first, even farther away";
	// The hunter at 700 has the better code but lies outside 600, so the radius filters before
	// priority is compared.
	EXPECT_EQ(Creep->FindBestTarget(600.f), Shooter) << "out of the radius it does not count";

	// Without the preference every enemy counts the same and the nearest wins, the commander too.
	Settings()->bLaneCreepsPreferUnits = false;
	// The earlier searches logged their choice, so the log must be empty for the absence of a line
	// to mean anything.
	Log.Clear();
	EXPECT_EQ(Creep->FindBestTarget(Radius), Commander);
	EXPECT_FALSE(Log.Contains("Alvo de"));

	// Dead, invulnerable-free enemies only; nothing when nothing is around.
	Commander->Die(nullptr);
	// The preference is still off, so the nearest living enemy wins: Idle at 300.
	EXPECT_EQ(Creep->FindBestTarget(Radius), Idle);
	// The nearest living enemy stands at 300, well outside 100.
	EXPECT_EQ(Creep->FindBestTarget(100.f), nullptr);
}

TEST_F(VornUnitTarget, SquadSoldierLeavesATurretUntilACreepScreensIt)
{
	AVornUnitBase* Soldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector);
	AVornUnitBase* Turret = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(600, 0, 0));
	// Wide enough to hold the turret at 600, so an empty result comes from the screening rule and
	// not from distance.
	const float Radius = 1000.f;
	// Limit = min(0.75 x 675, 600) = 506.25 from the turret.
	EXPECT_EQ(Soldier->FindBestTarget(Radius), nullptr);
	EXPECT_FALSE(AVornUnitBase::IsScreenedByLaneCreep(Turret, Soldier));

	// This creep is 520 from the turret, just past the limit of 506.25. The soldier spawned below
	// is only 300 from it, but is not a lane creep; each of them fails one half of the rule.
	AVornUnitBase* FarCreep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(600, 520, 0));
	AVornUnitBase* EnemyCreep = Spawn(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(600, 3000, 0));
	AVornUnitBase* AllySoldier = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300, 0, 0));
	EXPECT_FALSE(AVornUnitBase::IsScreenedByLaneCreep(Turret, Soldier)) << "a creep beyond the limit or a soldier does not screen";
	(void)EnemyCreep;
	(void)AllySoldier;

	AVornUnitBase* Screen = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(200, 0, 0)); // 400 from the turret
	EXPECT_TRUE(AVornUnitBase::IsScreenedByLaneCreep(Turret, Soldier));
	// The search gives the turret as soon as the helper calls it screened, and drops it again once
	// the creep is dead.
	EXPECT_EQ(Soldier->FindBestTarget(Radius), Turret);
	Screen->Die(nullptr);
	EXPECT_EQ(Soldier->FindBestTarget(Radius), nullptr) << "a dead creep screens nothing";

	// A harmless structure may always be attacked.
	Turret->Stats.AttackDamage = 0.f;
	// The screening creep is dead by now, so zero attack damage by itself lifts the rule.
	EXPECT_EQ(Soldier->FindBestTarget(Radius), Turret);
	// No turret counts as screened: the rule holds nothing back when there is no structure to
	// fear.
	EXPECT_TRUE(AVornUnitBase::IsScreenedByLaneCreep(nullptr, Soldier));
	(void)FarCreep;
}

TEST_F(VornUnitTarget, NeutralCampsAndLaneCreepsLeaveEachOtherAlone)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector::ZeroVector);
	AVornUnitBase* AllyCreep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(-200, 0, 0));
	AVornUnitBase* Camp = Spawn(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(300, 0, 0));
	// Someone for the camp to fight who is not on the creep's side. At 3000 it lies outside the
	// search radius, so the creep cannot pick it instead.
	AVornUnitBase* Stranger = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(3000, 0, 0));
	AVornUnitBase* Tower = Spawn(EVornTeam::West, EVornUnitKind::Structure, FVector(300, 200, 0));
	const float Radius = 500.f;

	Camp->AttackTarget = Stranger;
	EXPECT_EQ(Creep->FindBestTarget(Radius), nullptr) << "the camp fights someone else";
	// The victim decides: the same camp at the same distance becomes a target once it attacks
	// another unit of the creep's team.
	Camp->AttackTarget = AllyCreep;
	EXPECT_EQ(Creep->FindBestTarget(Radius), Camp) << "the camp attacks our side";
	Camp->AttackTarget = Creep;
	EXPECT_EQ(Creep->FindBestTarget(Radius), Camp);

	// From here the camp does the choosing. The creep is 300 away and the tower 200, both inside
	// the radius, yet neither is picked.
	Camp->AttackTarget.Reset();
	EXPECT_EQ(Camp->FindBestTarget(Radius), nullptr) << "never a structure, and no creep that leaves it alone";
	// Attacking the camp is what makes the creep a target. The tower is still nearer, so this also
	// shows that structures are left out rather than ranked lower.
	Creep->AttackTarget = Camp;
	EXPECT_EQ(Camp->FindBestTarget(Radius), Creep);
	(void)Tower;
}

TEST_F(VornUnitTarget, FogHidesEnemiesFromTheTwoSides)
{
	// Undoes the fixture's default before the units are spawned.
	Settings()->bFogOfWarEnabled = true;
	AVornUnitBase* West = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector);
	AVornUnitBase* East = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(300, 0, 0));
	AVornUnitBase* Camp = Spawn(EVornTeam::Neutral, EVornUnitKind::Neutral, FVector(0, 400, 0));
	// The fog grid takes the new sight at its next update (here at once); 100 is one cell of it, the
	// enemy two cells away.
	West->GetVision()->DayRadiusOverride = 100.f;
	// Recomputes sight now, so the search below uses the short radius instead of the sight the
	// units spawned with.
	UVornVisionSubsystem::Get(World)->RecomputeVision();
	// The enemy at 300 and the camp at 400 both lie inside the radius of 600, so only the fog can
	// empty the result.
	EXPECT_EQ(West->FindBestTarget(600.f), nullptr) << "an enemy beyond sight";
	West->AttackTarget = Camp;
	EXPECT_EQ(Camp->FindBestTarget(450.f), West) << "a neutral camp sees through the fog";
	// Takes effect without another recompute. The enemy at 300 is then nearer than the camp at
	// 400.
	Settings()->bFogOfWarEnabled = false;
	EXPECT_EQ(West->FindBestTarget(600.f), East);
}

TEST_F(VornUnitTarget, AggroTargetHidesWhenNoLongerHostileAndExpires)
{
	AVornUnitBase* Creep = Spawn(EVornTeam::West, EVornUnitKind::LaneCreep, FVector::ZeroVector);
	AVornUnitBase* Enemy = Spawn(EVornTeam::East, EVornUnitKind::Commander, FVector(3000, 0, 0));
	// An empty target leaves no aggro, whatever duration comes with it.
	Creep->SetAggroTarget(nullptr, 5.f);
	EXPECT_EQ(Creep->GetAggroTarget(), nullptr);

	Creep->SetAggroTarget(Enemy, 1.f);
	EXPECT_EQ(Creep->GetAggroTarget(), Enemy);
	// The change of team hides the target without erasing it: the getter returns it again once the
	// team is switched back.
	Enemy->SetTeam(EVornTeam::West);
	EXPECT_EQ(Creep->GetAggroTarget(), nullptr) << "no longer hostile";
	Enemy->SetTeam(EVornTeam::East);
	EXPECT_EQ(Creep->GetAggroTarget(), Enemy);
	// 0.875 s is still inside the duration of 1 s; the 0.25 s that follow bring the total to 1.125
	// s and past it.
	Advance(0.875);
	EXPECT_EQ(Creep->GetAggroTarget(), Enemy);
	Advance(0.25);
	EXPECT_EQ(Creep->GetAggroTarget(), nullptr);
	// The getter hides an unsuitable target, so its null does not prove that the target is gone.
	// The stored field is read directly to tell dropped from hidden.
	EXPECT_FALSE(Creep->AggroTarget.IsValid()) << "the tick dropped it at its expiry";
}

TEST_F(VornUnitTarget, ArenaFightEndsWithOneSideStanding)
{
	// Replaces the fixture's seed before the map is loaded, so the fight draws from its own fixed
	// sequence.
	FVornRand::Seed(7);
	ASSERT_TRUE(FMapLoader::LoadMap(World, "L_UnitArena"));
	// These units come from the map and not from Spawn, so the fixture's ban on automatic attacks
	// does not reach them. The raw pointers are read to the end, the dead included, so a unit that
	// dies must stay in memory through the fight.
	TArray<AVornUnitBase*> Units = World->GetActorsOfClass<AVornUnitBase>();
	ASSERT_EQ(Units.size(), 5u);
	const auto Alive = [&Units](EVornTeam Team) {
		int32 Count = 0;
		for (const AVornUnitBase* Unit : Units)
			if (Unit->GetTeam() == Team && Unit->IsAlive()) ++Count;
		return Count;
	};
	EXPECT_EQ(Alive(EVornTeam::West), 3);
	EXPECT_EQ(Alive(EVornTeam::East), 2);

	double Elapsed = 0.0;
	// Runs until one side is gone. The cap of 120 simulated seconds keeps a stalemate from hanging
	// the test; at the cap Elapsed is 120 and the check below fails.
	while (Alive(EVornTeam::West) > 0 && Alive(EVornTeam::East) > 0 && Elapsed < 120.0)
	{
		Advance(1.0, 1.f / 32.f);
		Elapsed += 1.0;
	}
	EXPECT_LT(Elapsed, 120.0);
	EXPECT_TRUE(Alive(EVornTeam::West) == 0 || Alive(EVornTeam::East) == 0);
	EXPECT_EQ(Alive(EVornTeam::East), 0) << "three riflemen beat two";
	// Ties the log to the count: two dead units of the East side, two death lines.
	EXPECT_EQ(Log.Count("(Leste) morreu"), 2);
	// The dead count too, so a unit that fell without firing once fails the test.
	for (const AVornUnitBase* Unit : Units) EXPECT_GT(Unit->AttackCount, 0) << Unit->GetName();
}

TEST_F(VornUnitTarget, AttackOrderWalksIntoRangeAndFires)
{
	ASSERT_TRUE(FMapLoader::LoadMap(World, "L_UnitArena"));
	// The map came after begin play: its mesh is built now.
	UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
	ASSERT_NE(Navigation, nullptr);
	// The walk below needs a mesh that knows the arena's ground, so it is built before the order
	// is given.
	Navigation->Build();
	// Far from the arena's riflemen, across the open south of the map.
	AVornUnitBase* Hunter = Spawn(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-1200, -1200, 100));
	// 2400 from the hunter, so the order cannot be met without walking first.
	AVornUnitBase* Prey = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(1200, -1200, 100));
	FVornOrder Order;
	Order.Type = EVornOrderType::Attack;
	Order.TargetActor = Prey;
	Hunter->GetOrderComponent()->IssueOrder(Order, false);
	// The target is known before any time passes, so taking the order must set it at once.
	EXPECT_EQ(Hunter->GetOrderComponent()->GetCurrentTarget(), Prey);

	Advance(0.25, 1.f / 32.f);
	// Dist2D ignores height, so settling from the spawn height of 100 down to the ground does not
	// pass for walking.
	EXPECT_GT(FVector::Dist2D(Hunter->GetActorLocation(), FVector(-1200, -1200, 0)), 10.0) << "it walks toward the prey";
	EXPECT_FALSE(Hunter->IsAttacking());

	// Starts at the quarter second already spent, so the limit of 10 s covers the whole walk.
	double Elapsed = 0.25;
	while (Hunter->AttackCount == 0 && Elapsed < 10.0)
	{
		Advance(0.25, 1.f / 32.f);
		Elapsed += 0.25;
	}
	EXPECT_GT(Hunter->AttackCount, 0);
	EXPECT_TRUE(Hunter->IsInAttackRange(Prey));
	// The damage stays visible because Spawn switched regeneration off.
	EXPECT_LT(Prey->GetHealth(), Prey->GetMaxHealth());

	// The prey's death ends the order.
	Prey->Die(Hunter);
	// The order is dropped by a later tick and not inside Die, so a little time has to pass before
	// the check.
	Advance(0.125);
	EXPECT_EQ(Hunter->GetOrderComponent()->GetCurrentOrderType(), EVornOrderType::None);
	EXPECT_FALSE(Hunter->IsAttacking());
}
