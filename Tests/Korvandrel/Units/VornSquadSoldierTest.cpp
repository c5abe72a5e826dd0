// Squad soldiers: class defaults of the four soldier classes, the commander's walk speed, the damage
// log and the death report with the game mode's counts, and the support pulses.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornSapperSoldier.h"
#include "Korvandrel/Units/VornSpotterSoldier.h"
#include "Korvandrel/Units/VornStretcherSoldier.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameSettings.h"

// Spawns soldiers, commanders and buildings in a test world, deals them exact damage and checks
// the soldiers' stats, logs, reports and pulses. Units start with auto attack off, so damage comes
// from the Hit helper and time passes when a test calls Advance. A hit feeds the victim's damage
// log; a lethal one also writes a report line to Log and raises the game mode's death counts,
// which add up over a test. Order matters where state builds up: settings are changed before the
// soldier they should affect is spawned, and health is read after the hit but before the pulse.
class VornSquadSoldier : public FVornTestWorld
{
protected:
	// The final cast is unchecked, so Class must be T or derive from it. The default argument
	// guarantees that when the caller names no class.
	template <class T = AVornSquadSoldier> T* SpawnOf(EVornTeam Team, EVornUnitKind Kind, const FVector& Location, UClass* Class = T::StaticClass())
	{
		AVornUnitBase* Unit = SpawnUnit(Team, Kind, Location, nullptr, {}, Class);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return static_cast<T*>(Unit);
	}
	AVornSquadSoldier* Soldier(const FVector& Location = FVector::ZeroVector, UClass* Class = AVornSquadSoldier::StaticClass())
	{
		return SpawnOf(EVornTeam::West, EVornUnitKind::SquadSoldier, Location, Class);
	}
	// A plain base unit whose Kind alone gives it its role, so a turret or creep can be stood in
	// without the behaviour of its own class.
	AVornUnitBase* Unit(EVornTeam Team, EVornUnitKind Kind, const FVector& Location)
	{
		return SpawnOf<AVornUnitBase>(Team, Kind, Location, AVornUnitBase::StaticClass());
	}
	// Sets the base regeneration to 0, so a change in health after Advance can be compared exactly
	// with a pulse.
	static void NoRegen(AVornUnitBase* Unit) { Unit->AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetHealthRegenAttribute(), 0.f); }
	// Source is what the damage log and death report name as the attacker. It may be null, as in
	// the pulse test, where only the lost health matters.
	static void Hit(AVornUnitBase* Victim, AVornUnitBase* Source, float Amount)
	{
		FVornDamageInfo Info;
		Info.Amount = Amount;
		Info.Type = EVornDamageType::Pure;
		Info.Source = Source;
		Victim->ReceiveDamage(Info);
	}
};

TEST_F(VornSquadSoldier, SoldierClassDefaults)
{
	struct Case
	{
		UClass* Class;
		const char* Name;
		size_t Gear;
		float DaySight;
		bool bFlying;
	};
	// Health, damage, speed and bounty are the same for all four classes; gear count, sight and
	// flying vision are what tell them apart. The spotter alone sees 2100 by day and has flying
	// vision.
	const Case Cases[] = {
		{AVornSquadSoldier::StaticClass(), "Soldado", 3, 1800, false},
		{AVornSapperSoldier::StaticClass(), "Sapador", 6, 1800, false},
		{AVornStretcherSoldier::StaticClass(), "Padioleiro", 5, 1800, false},
		{AVornSpotterSoldier::StaticClass(), "Observador", 5, 2100, true},
	};
	for (const Case& C : Cases)
	{
		const AVornSquadSoldier* S = static_cast<const AVornSquadSoldier*>(C.Class->GetDefaultObject());
		SCOPED_TRACE(C.Name);
		EXPECT_EQ(S->DisplayName, C.Name);
		EXPECT_EQ(S->UnitKind, EVornUnitKind::SquadSoldier);
		EXPECT_FLOAT_EQ(S->Stats.MaxHealth, 320.f);
		EXPECT_FLOAT_EQ(S->Stats.AttackDamage, 26.f);
		EXPECT_FLOAT_EQ(S->Stats.MoveSpeed, 310.f);
		EXPECT_EQ(S->Stats.GoldBounty, 30);
		EXPECT_EQ(S->Stats.PrecisionShots, 0);
		EXPECT_EQ(S->Visuals.Attachments.size(), C.Gear);
		// The helmet comes first in each class, whatever specialist gear follows it.
		EXPECT_EQ(S->Visuals.Attachments[0].ToSoftObjectPath().ToString(), "/Game/US_Soldier/SkeletalMesh/SK_Helmet.SK_Helmet");
		EXPECT_EQ(S->Visuals.RandomParts.size(), 5u);
		EXPECT_FLOAT_EQ(S->Stats.VisionRadiusDay, C.DaySight);
		EXPECT_EQ(S->GetVision()->bFlying, C.bFlying);
	}
}

TEST_F(VornSquadSoldier, ASoldierNeverWalksSlowerThanItsCommander)
{
	AVornCommander* Assault = SpawnOf<AVornCommander>(EVornTeam::West, EVornUnitKind::Commander, FVector(0, 500, 0), AVornCommanderAssault::StaticClass());
	AVornSquadSoldier* Fast = Soldier();
	Fast->SetCommander(Assault);
	EXPECT_EQ(Fast->GetCommander(), Assault);
	EXPECT_FLOAT_EQ(Fast->Stats.MoveSpeed, 345.f);
	// The speed lives in two places, Stats and the ability system's base attribute, and
	// SetCommander has to raise both from 310 to 345.
	EXPECT_FLOAT_EQ(Fast->AbilitySystem->GetNumericAttributeBase(UVornAttributeSet::GetMoveSpeedAttribute()), 345.f);

	AVornCommander* Slow = SpawnOf<AVornCommander>(EVornTeam::West, EVornUnitKind::Commander, FVector(0, -500, 0), AVornCommanderMedic::StaticClass());
	// A commander at 290 is slower than the soldier's own 310, so the soldier keeps 310: the
	// commander's speed can raise it but not lower it.
	Slow->Stats.MoveSpeed = 290.f;
	AVornSquadSoldier* Kept = Soldier(FVector(300, 0, 0));
	Kept->SetCommander(Slow);
	EXPECT_FLOAT_EQ(Kept->Stats.MoveSpeed, 310.f);

	// Switched on last, since it would also affect the cases above. The same commander that gave
	// 345 now leaves the soldier at 310.
	Settings()->bLegacyBalance = true;
	AVornSquadSoldier* Legacy = Soldier(FVector(600, 0, 0));
	Legacy->SetCommander(Assault);
	EXPECT_FLOAT_EQ(Legacy->Stats.MoveSpeed, 310.f);
	EXPECT_FLOAT_EQ(Legacy->Stats.HealthPerLevel, 30.f);
}

// Timeline in seconds: 7 damage at 0, 10 at 7, then 20 and 40 at 8.5, and 15 at 12.5, when the
// summary is taken.
TEST_F(VornSquadSoldier, DamageLogAndItsSummary)
{
	AVornSquadSoldier* S = Soldier();
	AVornUnitBase* Rifleman = Unit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(400, 0, 0));
	AVornUnitBase* Creep = Unit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(-400, 0, 0));
	Hit(S, Creep, 7.f);
	Advance(1.5);
	EXPECT_EQ(S->RecentDamage.size(), 1u);
	Advance(5.5); // 7 s old at the next hit: gone
	Hit(S, Creep, 10.f);
	Advance(0.5); // 5.5 s before the report: kept, left out of the sum
	EXPECT_EQ(S->RecentDamage.size(), 1u);
	Advance(1.0);
	Hit(S, Rifleman, 20.f);
	Hit(S, Creep, 40.f);
	Advance(4.0);
	Hit(S, Rifleman, 15.f);
	const float Now = static_cast<float>(World->GetTimeSeconds());
	// The 10, 20, 40 and 15 are still stored. An entry can thus stay in the log after it has
	// become too old for the five-second sum.
	EXPECT_EQ(S->RecentDamage.size(), 4u);
	// The rifleman's 20 and 15 add up to 35, the creep has 40. The creep comes first although the
	// rifleman's 20 was logged earlier, so entries do not follow arrival order.
	EXPECT_EQ(S->SummarizeRecentDamage(Now), "tropa:40,soldado:35");
	// A minute later each entry is outside the window, and an empty sum is written as a dash.
	EXPECT_EQ(S->SummarizeRecentDamage(Now + 60.f), "-");
}

TEST_F(VornSquadSoldier, DeathReportWithoutCommander)
{
	AVornSquadSoldier* S = Soldier();
	AVornUnitBase* Killer = Unit(EVornTeam::East, EVornUnitKind::Commander, FVector(400, 0, 0));
	Hit(S, Killer, 1e6f);
	const FString Line = Log.Find("SoldadoMorto: " + S->GetName());
	ASSERT_FALSE(Line.empty());
	// Searched as fragments, because the unit names that follow entries such as "comandante:"
	// depend on the spawn. Having no commander reads as cmd=morto with distance -1.
	for (const char* Part : {"time=Oeste", "dono=-(humano)", "nivel=1", "modo=Livre", "modoHa=-1s(-)", "ordem=None", "alvo=None", "cmd=morto",
			 "distCmd=-1", "assassino=comandante:", "bunker=-", "coberto=0", "dano5s=comandante:"})
		EXPECT_NE(Line.find(Part), FString::npos) << Part << " in " << Line;
	// The report above still lists the last damage, so the summary has to be made before the log
	// is emptied.
	EXPECT_TRUE(S->RecentDamage.empty()) << "a revived soldier starts with an empty log";
	const FVornSoldierDeathStats& Deaths = GameMode->GetSoldierDeathStats();
	EXPECT_EQ(Deaths.Total, 1);
	EXPECT_EQ(Deaths.ByKiller.at("comandante"), 1);
	EXPECT_EQ(Deaths.ByMode.at("Livre"), 1);
	// A soldier without a commander counts as one whose commander is dead.
	EXPECT_EQ(Deaths.WithCommanderDead, 1);
	EXPECT_EQ(Deaths.UnderEnemyStructure, 0);
}

TEST_F(VornSquadSoldier, DeathReportInReachOfAnEnemyTurret)
{
	AVornCommander* Leader = SpawnOf<AVornCommander>(EVornTeam::West, EVornUnitKind::Commander, FVector(-300, 0, 0), AVornCommanderAssault::StaticClass());
	AVornUnitBase* Turret = Unit(EVornTeam::East, EVornUnitKind::Structure, FVector(500, 0, 0));
	struct Case
	{
		bool bScreen;
		const char* Covered;
		int32 Uncovered;
	};
	// Uncovered is a running total: the first death raises it to 1, and the second, behind a
	// friendly creep, leaves it there.
	const Case Cases[] = {{false, "coberto=0", 1}, {true, "coberto=1", 1}};
	int32 Index = 0;
	for (const Case& C : Cases)
	{
		Log.Clear();
		// The soldiers stand at Y 0 and Y 100 with the leader at X -300, so the reported distances
		// are 300 and sqrt(300² + 100²), about 316.
		AVornSquadSoldier* S = Soldier(FVector(0, 100.0 * Index, 0));
		S->SetCommander(Leader);
		Leader->GetSquadComponent()->AddSoldier(S);
		// The creep stands 200 from the turret, between it and the soldier, who is about 500 away.
		AVornUnitBase* Screen = C.bScreen ? Unit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(300, 0, 0)) : nullptr;
		Hit(S, Turret, 1e6f);
		const FString Line = Log.Find("SoldadoMorto: " + S->GetName());
		EXPECT_NE(Line.find("bunker=" + Turret->GetName()), FString::npos) << Line;
		EXPECT_NE(Line.find(C.Covered), FString::npos) << Line;
		EXPECT_NE(Line.find(Index == 0 ? "cmd=vivo distCmd=300" : "cmd=vivo distCmd=316"), FString::npos) << Line;
		EXPECT_NE(Line.find("modo=Escolta"), FString::npos) << Line;
		EXPECT_EQ(GameMode->GetSoldierDeathStats().Uncovered, C.Uncovered);
		// Removed so that it cannot cover the soldier of a later case.
		if (Screen) Screen->Destroy();
		++Index;
	}
	// Both deaths count here, since cover changes only the Uncovered total. The leader lives
	// throughout, so the other count stays 0.
	EXPECT_EQ(GameMode->GetSoldierDeathStats().UnderEnemyStructure, 2);
	EXPECT_EQ(GameMode->GetSoldierDeathStats().WithCommanderDead, 0);
}

TEST_F(VornSquadSoldier, CoveringStructureSearch)
{
	AVornUnitBase* Near = Unit(EVornTeam::East, EVornUnitKind::Structure, FVector(400, 0, 0));
	AVornUnitBase* Nearer = Unit(EVornTeam::East, EVornUnitKind::Ancient, FVector(0, 300, 0));
	// The closest building of all at 100, but on the soldier's side, so the search must pass over
	// it and return the Ancient at 300.
	Unit(EVornTeam::West, EVornUnitKind::Structure, FVector(100, 0, 0)); // own side
	const float Reach = Near->GetAttackRange() + Settings()->AttackRangeTolerance;
	EXPECT_EQ(VornUnitUtil::FindCoveringEnemyStructure(World, EVornTeam::West, FVector::ZeroVector, 0.f), Nearer);
	EXPECT_EQ(VornUnitUtil::FindCoveringEnemyStructure(World, EVornTeam::None, FVector::ZeroVector, 0.f), nullptr);
	EXPECT_EQ(VornUnitUtil::FindCoveringEnemyStructure(nullptr, EVornTeam::West, FVector::ZeroVector, 0.f), nullptr);
	Nearer->Stats.AttackDamage = 0.f; // a building without a gun covers nothing
	EXPECT_EQ(VornUnitUtil::FindCoveringEnemyStructure(World, EVornTeam::West, FVector::ZeroVector, 0.f), Near);
	// This point lies Reach + 10 from Near: out of range with margin 0, inside with margin 20.
	// Nearer has lost its gun and cannot answer in its place.
	const FVector Edge(400.0 - Reach - 10.0, 0, 0);
	EXPECT_EQ(VornUnitUtil::FindCoveringEnemyStructure(World, EVornTeam::West, Edge, 0.f), nullptr);
	EXPECT_EQ(VornUnitUtil::FindCoveringEnemyStructure(World, EVornTeam::West, Edge, 20.f), Near) << "the margin widens the reach";
}

TEST_F(VornSquadSoldier, SupportPulses)
{
	AVornSapperSoldier* Sapper = SpawnOf<AVornSapperSoldier>(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector::ZeroVector);
	AVornUnitBase* Turret = Unit(EVornTeam::West, EVornUnitKind::Structure, FVector(200, 0, 0));
	NoRegen(Turret);
	// Leaves room below full health, so the sapper's 15 points are not cut off by the maximum.
	Hit(Turret, nullptr, 100.f);
	const float Wounded = Turret->GetHealth();
	Advance(1.0);
	EXPECT_FLOAT_EQ(Turret->GetHealth(), Wounded + 15.f);

	// Set 3000 away from the sapper and turret, to keep the two scenes apart.
	AVornStretcherSoldier* Stretcher = SpawnOf<AVornStretcherSoldier>(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 3000, 0));
	AVornUnitBase* Ally = Unit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300, 3000, 0));
	// As far from the stretcher soldier as Ally is, so a difference in healing comes from the unit
	// kind and not from distance.
	AVornUnitBase* Drone = Unit(EVornTeam::West, EVornUnitKind::Drone, FVector(-300, 3000, 0));
	NoRegen(Ally);
	Hit(Ally, nullptr, 100.f);
	Hit(Drone, nullptr, 100.f);
	Hit(Stretcher, nullptr, 100.f);
	const float AllyBefore = Ally->GetHealth();
	const float DroneBefore = Drone->GetHealth();
	Advance(1.0);
	EXPECT_FLOAT_EQ(Ally->GetHealth(), AllyBefore + 5.f);
	// The drone keeps its own regeneration, so the check is an upper bound that allows one second
	// of it and nothing more.
	EXPECT_LE(Drone->GetHealth(), DroneBefore + Drone->Stats.HealthRegen) << "drones are not healed";
	(void)Sapper;
}
