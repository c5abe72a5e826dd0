// The five commander classes: their stats, soldier classes, ability slots and talent tables, the talent
// choice's rules and effects, and the grenade launcher.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornCommanderDroneOperator.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/Units/VornSapperSoldier.h"
#include "Korvandrel/Units/VornSpotterSoldier.h"
#include "Korvandrel/Units/VornStretcherSoldier.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <set>

namespace
{
	// One row of expected values per class. The rows are filled by position, so a field added or
	// moved here shifts every value after it in all five rows.
	struct FClassCase
	{
		UClass* Class;
		const char* CallSign;
		UClass* SoldierClass;
		float MaxHealth, MaxEnergy, EnergyRegen, Armor, AttackDamage, Variance, AttackRange, BaseAttackTime, AttackPoint, Backswing, MoveSpeed;
		EVornWeapon Weapon;
		float MinBand, MaxBand, Multiplier, HealthPerLevel;
		const char* Passive;
		TArray<int32> Priority;
	};

	// The table is a local static, built on the first call, so the StaticClass calls in it do not
	// run during static initialisation. The reference stays valid for the rest of the run.
	const TArray<FClassCase>& ClassCases()
	{
		static const TArray<FClassCase> Cases = {
			{AVornCommanderAssault::StaticClass(), "Martelo", AVornSquadSoldier::StaticClass(), 875, 250, 1, 4, 55, 5, 250, 1.7f, 0.45f, 0.55f,
				345, EVornWeapon::Shotgun, 0, 170, 1.5f, 75, "UGA_Skarnveld", {0, 2, 1}},
			{AVornCommanderDroneOperator::StaticClass(), "Colmeia", AVornSquadSoldier::StaticClass(), 650, 400, 1.5f, 1, 42, 5, 550, 1.7f, 0.4f,
				0.5f, 330, EVornWeapon::DroneRifle, 500, 740, 1.5f, 56.25f, "UGA_SwarmControl", {0, 1, 2}},
			{AVornCommanderEngineer::StaticClass(), "Pa", AVornSapperSoldier::StaticClass(), 775, 350, 1.3f, 3, 45, 4, 400, 1.7f, 0.4f, 0.5f, 335,
				EVornWeapon::Rifle, 240, 540, 1.5f, 68.75f, "UGA_Fortification", {0, 1, 2}},
			{AVornCommanderMedic::StaticClass(), "Cruz", AVornStretcherSoldier::StaticClass(), 700, 380, 1.6f, 2, 40, 3, 500, 1.7f, 0.35f, 0.45f,
				340, EVornWeapon::Pistol, 0, 450, 1.4f, 60, "UGA_Triage", {0, 1, 2}},
			{AVornCommanderSniper::StaticClass(), "Mira", AVornSpotterSoldier::StaticClass(), 700, 280, 1.2f, 2, 52, 4, 650, 1.9f, 0.5f, 0.6f, 335,
				EVornWeapon::Sniper, 780, 0, 2, 60, "UGA_SteadyAim", {0, 1, 2}},
		};
		return Cases;
	}

	// Reads the class default object, which needs no world. The cast is unchecked, so Class must
	// be a commander class, and the result is const because that one object is shared by everyone
	// who asks for the defaults.
	const AVornCommander* Defaults(UClass* Class)
	{
		return static_cast<const AVornCommander*>(Class->GetDefaultObject());
	}
}

class VornCommanderClass : public FVornTestWorld
{
protected:
	// Spawns on the West side at the origin, so distances in the tests can be read straight from
	// the other units' coordinates. The cast is unchecked: Class must derive from the commander.
	AVornCommander* SpawnCommander(UClass* Class = AVornCommanderAssault::StaticClass(), int32 Level = 1)
	{
		return static_cast<AVornCommander*>(SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, nullptr, {}, Class, Level));
	}
};

TEST_F(VornCommanderClass, ClassDefaultsFollowTheClassTable)
{
	for (const FClassCase& C : ClassCases())
	{
		const AVornCommander* Commander = Defaults(C.Class);
		const FVornUnitStats& S = Commander->Stats;
		SCOPED_TRACE(C.CallSign);
		EXPECT_EQ(Commander->DisplayName, C.CallSign);
		EXPECT_EQ(Commander->UnitKind, EVornUnitKind::Commander);
		EXPECT_EQ(Commander->SoldierClass.Get(), C.SoldierClass);
		EXPECT_TRUE(Commander->InventoryComponent) << "every commander carries items";
		EXPECT_TRUE(Commander->bDeployFXOnSpawn);
		EXPECT_EQ(Commander->AbilityPriority, C.Priority);
		// Expected and Actual are parallel lists, so a stat must be added to both at the same
		// place. The index in a failure message is the position here: "stat 3" is the armour.
		const float Expected[] = {C.MaxHealth, C.MaxEnergy, C.EnergyRegen, C.Armor, C.AttackDamage, C.Variance, C.AttackRange, C.BaseAttackTime,
			C.AttackPoint, C.Backswing, C.MoveSpeed, C.MinBand, C.MaxBand, C.Multiplier, C.HealthPerLevel};
		const float Actual[] = {S.MaxHealth, S.MaxEnergy, S.EnergyRegen, S.Armor, S.AttackDamage, S.AttackDamageVariance, S.AttackRange,
			S.BaseAttackTime, S.AttackPoint, S.AttackBackswing, S.MoveSpeed, S.PrecisionMinDistance, S.PrecisionMaxDistance,
			S.PrecisionMultiplier, S.HealthPerLevel};
		for (size_t I = 0; I < std::size(Expected); ++I) EXPECT_FLOAT_EQ(Actual[I], Expected[I]) << "stat " << I;
		EXPECT_EQ(S.Weapon, C.Weapon);
		// What every class shares with the base commander.
		EXPECT_FLOAT_EQ(S.HealthRegen, 2.f);
		EXPECT_FLOAT_EQ(S.AcquisitionRange, 600.f);
		EXPECT_FLOAT_EQ(S.TurnRate, 600.f);
		EXPECT_EQ(S.GoldBounty, 0);
		EXPECT_FLOAT_EQ(S.XPBounty, 0.f);
		// The assault commander is the one exception in the table, with two shots where the other
		// four classes have three.
		EXPECT_EQ(S.PrecisionShots, C.Class == AVornCommanderAssault::StaticClass() ? 2 : 3);
		// Seven slots in order Q, W, E, R, passive, D, F, kept even when an ability class is missing.
		EXPECT_EQ(Commander->GetAbilityCount(), 7);
		EXPECT_EQ(Commander->Visuals.Attachments.empty(), false);
	}
}

TEST_F(VornCommanderClass, TalentTablesHaveFourTiersOfTwoOptions)
{
	for (const FClassCase& C : ClassCases())
	{
		const AVornCommander* Commander = Defaults(C.Class);
		SCOPED_TRACE(C.CallSign);
		// Fatal on purpose, since the loop below indexes the tiers directly.
		ASSERT_EQ(Commander->GetTalentTierCount(), 4);
		const int32 Levels[] = {10, 15, 20, 25};
		// Filled anew for each class: a name may appear in two classes but not twice in one.
		std::set<FString> Names;
		for (int32 Tier = 0; Tier < 4; ++Tier)
		{
			const FVornTalentTier& T = Commander->Talents[Tier];
			EXPECT_EQ(T.Level, Levels[Tier]);
			ASSERT_EQ(T.Options.size(), 2u);
			for (const FVornTalentOption& Option : T.Options)
			{
				EXPECT_FALSE(Option.Name.empty());
				EXPECT_TRUE(Names.insert(Option.Name).second) << Option.Name << " twice in one class";
				// An option of this table either adds stats or grants a tag, never neither.
				const bool bStats = std::any_of(Option.Stats.begin(), Option.Stats.end(), [](float V) { return V != 0.f; });
				// The two flags must differ, so an option that has both stats and a tag fails as
				// well.
				EXPECT_NE(bStats, Option.Tag.IsValid()) << Option.Name;
			}
		}
	}
	// Worked entries of the tables.
	const FVornTalentOption& Range = Defaults(AVornCommanderSniper::StaticClass())->Talents[0].Options[0];
	EXPECT_EQ(Range.Name, "+75 de alcance");
	// Stats is indexed by the VornStat constants, so the bonus has to sit in the attack range slot
	// and not merely somewhere in the list.
	EXPECT_FLOAT_EQ(Range.Stats[VornStat::AttackRange], 75.f);
	EXPECT_EQ(Defaults(AVornCommanderMedic::StaticClass())->Talents[3].Options[1].Tag, TAG_Talent_FastRespawn);
	EXPECT_EQ(Defaults(AVornCommanderDroneOperator::StaticClass())->Talents[2].Options[0].Tag, TAG_Item_SwarmControl);
}

TEST_F(VornCommanderClass, TalentChoiceRules)
{
	AVornCommander* Commander = SpawnCommander();
	EXPECT_TRUE(Commander->ChosenTalents.empty());
	// Before the first choice the list is empty, and valid and invalid tiers alike answer -1
	// instead of reading past it.
	for (int32 Tier : {-1, 0, 3, 4}) EXPECT_EQ(Commander->GetTalentChoice(Tier), -1);

	// All cases run on one commander, in order, so each depends on what was accepted before it.
	// The first five must be refused without using up tier 0, or the sixth would fail.
	struct Case
	{
		int32 Tier, Option, PlayerLevel;
		bool bAccepted;
	};
	const Case Cases[] = {
		{0, 1, 9, false},  // below the tier's level
		{-1, 0, 30, false}, {4, 0, 30, false}, {0, 2, 30, false}, {0, -1, 30, false},
		{0, 1, 10, true},  // at the tier's level
		{0, 0, 30, false}, // the tier is chosen for good
		{0, 1, 30, false},
		{3, 0, 30, true},
	};
	// The level that counts is the argument: the commander itself was spawned at level 1. Tier 3
	// is accepted while tiers 1 and 2 are still open, so tiers need not be taken in sequence.
	for (const Case& C : Cases)
		EXPECT_EQ(Commander->ChooseTalent(C.Tier, C.Option, C.PlayerLevel), C.bAccepted) << C.Tier << "/" << C.Option << " at " << C.PlayerLevel;
	// The first accepted choice gives the list one entry per tier, with -1 for an open tier.
	// Option 1 in tier 0 and option 0 in tier 3 give {1, -1, -1, 0}.
	EXPECT_EQ(Commander->ChosenTalents, (TArray<int32>{1, -1, -1, 0}));
	EXPECT_EQ(Commander->GetTalentChoice(0), 1);
	EXPECT_EQ(Commander->GetTalentChoice(1), -1);
	EXPECT_TRUE(Log.Contains("escolheu o talento nv 10: +20 de dano"));
}

TEST_F(VornCommanderClass, TalentEffects)
{
	AVornCommander* Commander = SpawnCommander();
	// Hurt first: the health gained by a health talent is full, the rest of the wound stays.
	Commander->AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 500.f);
	ASSERT_TRUE(Commander->ChooseTalent(0, 0, 10)); // +200 de vida
	// The maximum goes from 875 to 1075 and the health from 500 to 700. The missing 375 stay
	// missing; scaling the health in proportion would give about 614 instead.
	EXPECT_FLOAT_EQ(Commander->GetMaxHealth(), 1075.f);
	EXPECT_FLOAT_EQ(Commander->GetHealth(), 700.f);

	// Taken after the health talent and before the next one, so the comparisons below show the
	// effect of the later talents alone.
	const float Armor = Commander->GetArmor();
	const float Speed = Commander->GetMoveSpeed();
	ASSERT_TRUE(Commander->ChooseTalent(1, 1, 15)); // tag only
	EXPECT_TRUE(Commander->HasStateTag(TAG_Talent_CooldownReduction));
	EXPECT_FLOAT_EQ(Commander->GetArmor(), Armor);
	EXPECT_FLOAT_EQ(Commander->GetMoveSpeed(), Speed);
	EXPECT_FLOAT_EQ(Commander->GetMaxHealth(), 1075.f);

	ASSERT_TRUE(Commander->ChooseTalent(2, 0, 20)); // +8 de armadura
	EXPECT_FLOAT_EQ(Commander->GetArmor(), Armor + 8.f);

	// A talent outlives death and revive.
	Commander->Die(nullptr);
	// Both kinds are checked after the revive, the armour from the stat talent and the tag from
	// the other, since either could be lost on its own.
	Commander->Revive(FVector::ZeroVector, 1.f);
	EXPECT_FLOAT_EQ(Commander->GetArmor(), Armor + 8.f);
	EXPECT_TRUE(Commander->HasStateTag(TAG_Talent_CooldownReduction));

	AVornCommander* Engineer = SpawnCommander(AVornCommanderEngineer::StaticClass());
	// The talent extends the reach of abilities through a tag. The attack range has to stay as it
	// was, which a bonus put into the wrong stat would break.
	const float Range = Engineer->GetAttackRange();
	ASSERT_TRUE(Engineer->ChooseTalent(2, 0, 20)); // +150 de alcance de habilidade
	EXPECT_TRUE(Engineer->HasStateTag(TAG_Talent_CastRange));
	EXPECT_FLOAT_EQ(Engineer->GetAttackRange(), Range);
}

TEST_F(VornCommanderClass, GrenadeLauncher)
{
	// Cleared before the spawn because the spawn itself fills the launcher and writes the line
	// counted below.
	Log.Clear();
	AVornCommander* Commander = SpawnCommander();
	EXPECT_EQ(Commander->GetGrenadeCharges(), 3) << "full at spawn";
	EXPECT_EQ(Log.Count("lanca-granadas cheio (3)"), 1);
	for (int32 I = 0; I < 3; ++I) EXPECT_TRUE(Commander->ConsumeGrenadeCharge());
	// The fourth shot is refused and the count stays at 0 instead of going negative.
	EXPECT_FALSE(Commander->ConsumeGrenadeCharge());
	EXPECT_EQ(Commander->GetGrenadeCharges(), 0);
	Commander->RefillGrenadeCharges();
	EXPECT_EQ(Commander->GetGrenadeCharges(), 3);
	Commander->RefillGrenadeCharges();
	// The two lines are the one at spawn and the refill from 0 to 3. The call at 3 of 3 adds none.
	EXPECT_EQ(Log.Count("lanca-granadas cheio"), 2) << "a full launcher refills silently";

	// The limit is read again at each refill, so a commander already in the world goes from 3 to 5
	// without a new spawn.
	Settings()->GrenadeMaxCharges = 5;
	Commander->RefillGrenadeCharges();
	EXPECT_EQ(Commander->GetGrenadeCharges(), 5);
}

TEST_F(VornCommanderClass, LegacyBalanceSlowsTheCommander)
{
	// Set before the spawn, because the speed is read from the stats of a freshly spawned unit.
	// Each setting gets its own commander, so neither result depends on an earlier one.
	Settings()->bLegacyBalance = true;
	EXPECT_FLOAT_EQ(SpawnCommander(AVornCommander::StaticClass())->Stats.MoveSpeed, 310.f);
	Settings()->bLegacyBalance = false;
	EXPECT_FLOAT_EQ(SpawnCommander(AVornCommander::StaticClass())->Stats.MoveSpeed, 345.f);
}

TEST_F(VornCommanderClass, EngineerDigsFasterAndSturdier)
{
	// Both classes are asked through their defaults, so the answers do not depend on a spawn, a
	// level or a talent. The assault commander stands for the plain values: rate 1 and no bonus.
	const AVornCommander* Engineer = Defaults(AVornCommanderEngineer::StaticClass());
	const AVornCommander* Assault = Defaults(AVornCommanderAssault::StaticClass());
	EXPECT_FLOAT_EQ(Engineer->GetDigRate(), 2.f);
	EXPECT_FLOAT_EQ(Engineer->GetTrenchHealthBonus(), 200.f);
	EXPECT_FLOAT_EQ(Assault->GetDigRate(), 1.f);
	EXPECT_FLOAT_EQ(Assault->GetTrenchHealthBonus(), 0.f);
}

TEST_F(VornCommanderClass, AssaultArmourFollowsTheBonus)
{
	AVornCommanderAssault* Assault = static_cast<AVornCommanderAssault*>(SpawnCommander(AVornCommanderAssault::StaticClass()));
	// Measured before any bonus, so each case can be compared with the same base.
	const float Base = Assault->GetArmor();
	struct Case
	{
		float Bonus;
		bool bEffect;
	};
	// Each call replaces the last bonus instead of adding to it: 3 and then 8 gives base plus 8,
	// not plus 11. The repeated 8 must not stack, 0 must remove the effect and its handle, and the
	// final 1 must bring them back.
	const Case Cases[] = {{3.f, true}, {8.f, true}, {8.f, true}, {0.f, false}, {1.f, true}};
	for (const Case& C : Cases)
	{
		Assault->SetArmorPassiveBonus(C.Bonus);
		EXPECT_FLOAT_EQ(Assault->GetArmor(), Base + C.Bonus) << C.Bonus;
		EXPECT_EQ(Assault->ArmorPassiveEffect.IsValid(), C.bEffect) << C.Bonus;
	}
	// Without its passive ability the timer leaves the bonus as it is.
	Assault->Abilities[4] = nullptr;
	// The last case left the bonus at 1, so that is the value which has to survive this call.
	Assault->UpdateArmorPassive();
	EXPECT_FLOAT_EQ(Assault->ArmorPassiveBonus, 1.f);
}

TEST_F(VornCommanderClass, EngineersFortifyByCounts)
{
	AVornCommanderEngineer* First = static_cast<AVornCommanderEngineer*>(SpawnCommander(AVornCommanderEngineer::StaticClass()));
	AVornCommanderEngineer* Second = static_cast<AVornCommanderEngineer*>(SpawnCommander(AVornCommanderEngineer::StaticClass()));
	// Both engineers stand at the origin, so the turret is 800 away and the post 950. The enemy
	// structure and the soldier are closer than either, which means only side and kind can keep
	// them out of the result.
	AVornUnitBase* Turret = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(800, 0, 0));
	AVornUnitBase* Post = SpawnUnit(EVornTeam::West, EVornUnitKind::Ancient, FVector(0, 950, 0));
	SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(-500, 0, 0)); // not ours
	SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300, 0, 0)); // not a structure
	const auto InReach = First->FindStructuresInReach(900.f);
	// Fatal, because the next line reads the first element.
	ASSERT_EQ(InReach.size(), 1u);
	EXPECT_EQ(InReach[0].Get(), Turret);
	EXPECT_EQ(First->FindStructuresInReach(1000.f).size(), 2u);

	// Each engineer keeps its own set and adds one count to every structure in it. The turret is
	// in both sets and gets 2; the post is only in the second and gets 1.
	First->SetFortifiedStructures(First->FindStructuresInReach(900.f));
	Second->SetFortifiedStructures(Second->FindStructuresInReach(1000.f));
	EXPECT_EQ(Turret->AbilitySystem->GetTagCount(TAG_State_Fortified), 2);
	EXPECT_EQ(Post->AbilitySystem->GetTagCount(TAG_State_Fortified), 1);
	First->SetFortifiedStructures(First->FindStructuresInReach(900.f)); // unchanged: no double count
	EXPECT_EQ(Turret->AbilitySystem->GetTagCount(TAG_State_Fortified), 2);
	// An empty set gives back this engineer's counts alone: the turret drops from 2 to 1 and keeps
	// the tag. When the second set is emptied below, turret and post both reach 0 and lose it.
	First->SetFortifiedStructures({});
	EXPECT_EQ(Turret->AbilitySystem->GetTagCount(TAG_State_Fortified), 1) << "fortified until both have left";
	Second->SetFortifiedStructures({});
	EXPECT_FALSE(Turret->HasStateTag(TAG_State_Fortified));
	EXPECT_FALSE(Post->HasStateTag(TAG_State_Fortified));
}

TEST_F(VornCommanderClass, SniperSteadyStanceAndAmmunition)
{
	AVornCommanderSniper* Sniper = static_cast<AVornCommanderSniper*>(SpawnCommander(AVornCommanderSniper::StaticClass()));
	// The range without the stance, kept to show that leaving the stance restores it exactly.
	const float Range = Sniper->GetAttackRange();
	EXPECT_EQ(Sniper->GetPrecisionStepsNeeded(), 2);
	// The stance changes three things together: the tag, the attack range and the steps a precise
	// shot needs, which fall from 2 to 1. Leaving it has to undo the range effect and clear its
	// handle, or the next stance would build on a leftover bonus.
	Sniper->SetSteady(true, 150.f);
	EXPECT_TRUE(Sniper->IsSteady());
	EXPECT_TRUE(Sniper->HasStateTag(TAG_State_Steady));
	EXPECT_GT(Sniper->GetAttackRange(), Range);
	EXPECT_EQ(Sniper->GetPrecisionStepsNeeded(), 1);
	Sniper->SetSteady(false, 150.f);
	EXPECT_FALSE(Sniper->HasStateTag(TAG_State_Steady));
	EXPECT_FLOAT_EQ(Sniper->GetAttackRange(), Range);
	EXPECT_FALSE(Sniper->RangePassiveEffect.IsValid());

	EXPECT_EQ(Sniper->GetAmmoMode(), EVornSpecialAmmo::Incendiary);
	Sniper->ToggleAmmoMode();
	EXPECT_EQ(Sniper->GetAmmoMode(), EVornSpecialAmmo::Piercing);
	// The mode is already piercing here, yet the shot looks normal: the choice has no effect until
	// the ability has ranks.
	EXPECT_EQ(Sniper->GetShotFX(nullptr), EVornShotFX::Normal) << "no ranks in the ammunition slot";

	// The steady critical replaces precise shots only when those are off.
	bool bCritical = false;
	// Sets the flag directly instead of calling SetSteady, so only the damage rule sees the
	// stance; no tag or range effect comes with it.
	Sniper->bSteady = true;
	EXPECT_FLOAT_EQ(Sniper->ModifyAttackDamage(nullptr, 100.f, bCritical), 100.f);
	EXPECT_FALSE(bCritical);
}
