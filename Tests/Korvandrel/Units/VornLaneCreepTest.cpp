// The six lane and neutral creeps: their statistics, the legacy balance they revert to, the siege car's
// reduced damage against units, and the operator's drone.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"
#include "Korvandrel/Units/VornLaneCreepRanged.h"
#include "Korvandrel/Units/VornLaneCreepSiege.h"
#include "Korvandrel/Units/VornNeutralCreep.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTrainingDummy.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// One row of expected class defaults. Rows are filled by position, so a field added or moved
	// here shifts the meaning of each value after it in the table below.
	struct FCreepRow
	{
		UClass* Class;
		const char* Name;
		EVornUnitKind Kind;
		float MaxHealth, HealthRegen, Armor, AttackDamage, Variance, Range, BaseAttackTime, AttackPoint, Backswing, Acquisition;
		EVornWeapon Weapon;
		EVornDamageType DamageType;
		float MoveSpeed, VisionDay, VisionNight;
		int32 Gold;
		float XP, GoldPerLevel, XPPerLevel, HealthPerLevel, DamagePerLevel, ArmorPerLevel;
	};

	// These are the numbers under the current balance, before any growth by level. The last five
	// values of a row are the growth, all zero for the deserter and the training dummy.
	const FCreepRow Rows[] = {
		{AVornLaneCreep::StaticClass(), "Fuzileiro", EVornUnitKind::LaneCreep, 400, 0.5f, 2, 16, 2, 350, 1.0f, 0.4f, 0.3f, 500,
			EVornWeapon::Rifle, EVornDamageType::Bullet, 325, 1800, 800, 38, 57, 2, 3, 40, 4, 0.25f},
		{AVornLaneCreepRanged::StaticClass(), "Atirador", EVornUnitKind::LaneCreep, 250, 0.5f, 0, 18, 2, 500, 1.0f, 0.5f, 0.4f, 600,
			EVornWeapon::Pistol, EVornDamageType::Bullet, 325, 1800, 800, 45, 69, 2, 3, 30, 4.5f, 0.25f},
		{AVornLaneCreepDroneOperator::StaticClass(), "Operador de drone", EVornUnitKind::LaneCreep, 210, 0.5f, 0, 12, 1.5f, 400, 1.1f, 0.45f,
			0.4f, 550, EVornWeapon::Pistol, EVornDamageType::Bullet, 325, 1600, 1000, 40, 60, 2, 3, 25, 3, 0.25f},
		{AVornLaneCreepSiege::StaticClass(), "Blindado leve", EVornUnitKind::LaneCreep, 550, 0.5f, 0, 40, 5, 690, 2.7f, 0.7f, 0.5f, 700,
			EVornWeapon::Turret, EVornDamageType::Explosive, 325, 1800, 800, 74, 88, 4, 4, 60, 6, 0.25f},
		{AVornNeutralCreep::StaticClass(), "Desertor", EVornUnitKind::Neutral, 700, 0.5f, 3, 30, 2, 250, 1.0f, 0.4f, 0.3f, 550,
			EVornWeapon::Rifle, EVornDamageType::Bullet, 300, 1800, 800, 55, 80, 0, 0, 0, 0, 0},
		{AVornTrainingDummy::StaticClass(), "Alvo de treino", EVornUnitKind::Neutral, 320, 0, 0, 0, 0, 250, 1.0f, 0.4f, 0.3f, 0,
			EVornWeapon::Rifle, EVornDamageType::Bullet, 0, 1800, 800, 0, 0, 0, 0, 0, 0, 0},
	};
}

class VornLaneCreep : public FVornTestWorld
{
protected:
	// Takes the unit kind from the class defaults, so a caller names only the class and the two
	// cannot disagree. The empty setup leaves the stats as the class and the settings make them.
	AVornUnitBase* Spawn(UClass* Class, EVornTeam Team, const FVector& Location = FVector::ZeroVector)
	{
		const AVornUnitBase* Defaults = static_cast<const AVornUnitBase*>(Class->GetDefaultObject());
		return SpawnUnit(Team, Defaults->UnitKind, Location, nullptr, FUnitSetup(), Class);
	}
};

TEST_F(VornLaneCreep, EveryClassCarriesItsStatTable)
{
	for (const FCreepRow& Row : Rows)
	{
		// Adds the creep's name to a failure, which would otherwise not show which row it came
		// from.
		SCOPED_TRACE(Row.Name);
		// The defaults are read without spawning, so nothing that happens to a unit on entering
		// the world, such as the legacy balance, can alter the numbers.
		const AVornUnitBase* Unit = static_cast<const AVornUnitBase*>(Row.Class->GetDefaultObject());
		const FVornUnitStats& S = Unit->Stats;
		EXPECT_EQ(Unit->DisplayName, Row.Name);
		EXPECT_EQ(Unit->UnitKind, Row.Kind);
		EXPECT_FLOAT_EQ(S.MaxHealth, Row.MaxHealth);
		EXPECT_FLOAT_EQ(S.HealthRegen, Row.HealthRegen);
		// Values that are the same for all six classes are written out in the loop and have no
		// column in the table.
		EXPECT_FLOAT_EQ(S.MaxEnergy, 0.f);
		EXPECT_FLOAT_EQ(S.EnergyRegen, 0.f);
		EXPECT_FLOAT_EQ(S.Armor, Row.Armor);
		EXPECT_FLOAT_EQ(S.AttackDamage, Row.AttackDamage);
		EXPECT_FLOAT_EQ(S.AttackDamageVariance, Row.Variance);
		EXPECT_FLOAT_EQ(S.AttackRange, Row.Range);
		EXPECT_FLOAT_EQ(S.BaseAttackTime, Row.BaseAttackTime);
		EXPECT_FLOAT_EQ(S.AttackPoint, Row.AttackPoint);
		EXPECT_FLOAT_EQ(S.AttackBackswing, Row.Backswing);
		EXPECT_FLOAT_EQ(S.AttackSpeed, 100.f);
		EXPECT_FLOAT_EQ(S.AcquisitionRange, Row.Acquisition);
		EXPECT_EQ(S.Weapon, Row.Weapon);
		EXPECT_EQ(S.AttackDamageType, Row.DamageType);
		EXPECT_EQ(S.PrecisionShots, 0);
		EXPECT_FLOAT_EQ(S.PrecisionMultiplier, 1.5f);
		EXPECT_FLOAT_EQ(S.MoveSpeed, Row.MoveSpeed);
		EXPECT_FLOAT_EQ(S.TurnRate, 500.f);
		EXPECT_FLOAT_EQ(S.VisionRadiusDay, Row.VisionDay);
		EXPECT_FLOAT_EQ(S.VisionRadiusNight, Row.VisionNight);
		EXPECT_EQ(S.GoldBounty, Row.Gold);
		EXPECT_FLOAT_EQ(S.XPBounty, Row.XP);
		EXPECT_FLOAT_EQ(S.GoldBountyPerLevel, Row.GoldPerLevel);
		EXPECT_FLOAT_EQ(S.XPBountyPerLevel, Row.XPPerLevel);
		EXPECT_FLOAT_EQ(S.HealthPerLevel, Row.HealthPerLevel);
		EXPECT_FLOAT_EQ(S.EnergyPerLevel, 0.f);
		EXPECT_FLOAT_EQ(S.DamagePerLevel, Row.DamagePerLevel);
		EXPECT_FLOAT_EQ(S.ArmorPerLevel, Row.ArmorPerLevel);
	}
	EXPECT_EQ(GetDefault<AVornNeutralCreep>()->Team, EVornTeam::Neutral);
	EXPECT_FALSE(GetDefault<AVornTrainingDummy>()->OrderComponent->bAutoAttack);
	EXPECT_TRUE(GetDefault<AVornLaneCreep>()->OrderComponent->bAutoAttack);
}

TEST_F(VornLaneCreep, LegacyBalanceRevertsTheOldNumbersPerClass)
{
	// Set before the units are spawned, because the old numbers are looked for on spawned units
	// and not on the class defaults.
	Settings()->bLegacyBalance = true;
	// The first three classes change: the rifleman goes from 400 health and 16 damage to 550 and
	// 21, the marksman from 250 and 18 to 300 and 24, the operator from 210 and 12 to 280 and 16.
	// The last three repeat their current numbers, which shows that the setting leaves them alone.
	struct FCase
	{
		UClass* Class;
		float MaxHealth, Damage, Variance;
	} Cases[] = {
		{AVornLaneCreep::StaticClass(), 550, 21, 2},
		{AVornLaneCreepRanged::StaticClass(), 300, 24, 3},
		{AVornLaneCreepDroneOperator::StaticClass(), 280, 16, 2},
		{AVornLaneCreepSiege::StaticClass(), 550, 40, 5},
		{AVornNeutralCreep::StaticClass(), 700, 30, 2},
		{AVornTrainingDummy::StaticClass(), 320, 0, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Class->GetName());
		AVornUnitBase* Unit = Spawn(Case.Class, EVornTeam::West);
		ASSERT_NE(Unit, nullptr);
		// Compares the live maximum, so the old value must have reached the unit's attributes and
		// not just its stats.
		EXPECT_FLOAT_EQ(Unit->GetMaxHealth(), Case.MaxHealth);
		EXPECT_FLOAT_EQ(Unit->Stats.AttackDamage, Case.Damage);
		EXPECT_FLOAT_EQ(Unit->Stats.AttackDamageVariance, Case.Variance);
	}
}

TEST_F(VornLaneCreep, SiegeCarHitsBuildingsInFullAndUnitsWithHalf)
{
	AVornUnitBase* Siege = Spawn(AVornLaneCreepSiege::StaticClass(), EVornTeam::West);
	AVornUnitBase* Creep = Spawn(AVornLaneCreep::StaticClass(), EVornTeam::East, FVector(300, 0, 0));
	AVornUnitBase* Bunker = Spawn(AVornStructure::StaticClass(), EVornTeam::East, FVector(600, 0, 0));
	AVornUnitBase* Post = Spawn(AVornAncient::StaticClass(), EVornTeam::East, FVector(1200, 0, 0));
	// The call needs somewhere to put its critical flag; the test does not look at it.
	bool bCritical = false;
	// Called directly, the method shows its scaling alone, with no damage roll and no armour: 40 *
	// 0.5 = 20.
	EXPECT_FLOAT_EQ(Siege->ModifyAttackDamage(Creep, 40.f, bCritical), 20.f);
	EXPECT_FLOAT_EQ(Siege->ModifyAttackDamage(Bunker, 40.f, bCritical), 40.f);
	EXPECT_FLOAT_EQ(Siege->ModifyAttackDamage(Post, 40.f, bCritical), 40.f);
	// With no target there is no unit to spare, so the damage stays whole.
	EXPECT_FLOAT_EQ(Siege->ModifyAttackDamage(nullptr, 40.f, bCritical), 40.f);
	Settings()->SiegeUnitDamageScale = 3.f;
	// Unclamped, a scale of 3 would give 120.
	EXPECT_FLOAT_EQ(Siege->ModifyAttackDamage(Creep, 40.f, bCritical), 40.f) << "the scale is clamped to 1";
	// Back to one half first, so that the full 40 below can only come from the legacy balance.
	Settings()->SiegeUnitDamageScale = 0.5f;
	Settings()->bLegacyBalance = true;
	EXPECT_FLOAT_EQ(Siege->ModifyAttackDamage(Creep, 40.f, bCritical), 40.f);
	// Other creeps leave the damage alone.
	Settings()->bLegacyBalance = false;
	// The halving belongs to the siege car's class and not to its being a target, so a rifleman's
	// 16 against it stays 16.
	EXPECT_FLOAT_EQ(Creep->ModifyAttackDamage(Siege, 16.f, bCritical), 16.f);
}

TEST_F(VornLaneCreep, TrainingDummyNeitherHealsNorFightsNorPays)
{
	AVornUnitBase* Dummy = Spawn(AVornTrainingDummy::StaticClass(), EVornTeam::Neutral);
	// At 150 it stands within the dummy's attack range of 250, so a dummy that fought would hurt
	// it.
	AVornUnitBase* Enemy = Spawn(AVornLaneCreep::StaticClass(), EVornTeam::West, FVector(150, 0, 0));
	// Keeps the rifleman from shooting, which would lower the dummy's health and hide any healing.
	Enemy->OrderComponent->bAutoAttack = false;
	FVornDamageInfo Hit;
	// The dummy has 320 health. It has to be hurt first, since healing could not show at full
	// health.
	Hit.Amount = 100.f;
	Hit.Type = EVornDamageType::Pure;
	Hit.Source = Enemy;
	Dummy->ReceiveDamage(Hit);
	// Read after the hit and used as the baseline, so the test does not depend on how much the hit
	// took.
	const float Health = Dummy->GetHealth();
	Advance(3.0);
	EXPECT_FLOAT_EQ(Dummy->GetHealth(), Health);
	EXPECT_FLOAT_EQ(Enemy->GetHealth(), Enemy->GetMaxHealth());
	EXPECT_EQ(Dummy->GetGoldBounty(), 0);
	EXPECT_FLOAT_EQ(Dummy->GetXPBounty(), 0.f);
}

TEST_F(VornLaneCreep, EachPersonCreepWearsItsGearAndDrawsItsChoices)
{
	// Chances and Options describe the same random parts index by index, so both lists of a row
	// must have the same length.
	struct FLook
	{
		UClass* Class;
		TArray<const char*> Fixed;
		float Scale;
		TArray<float> Chances;
		TArray<size_t> Options;
	} Looks[] = {
		{AVornLaneCreep::StaticClass(), {"SK_Belt"}, 0.95f, {0.75f, 1.f, 0.3f, 0.4f, 0.2f}, {4, 4, 1, 2, 2}},
		{AVornLaneCreepRanged::StaticClass(), {"SK_Helmet", "SK_Belt"}, 0.95f, {0.7f, 1.f, 0.5f, 0.25f}, {3, 3, 2, 1}},
		{AVornLaneCreepDroneOperator::StaticClass(), {"SK_Backpack", "SK_Glass", "SK_Belt"}, 0.95f, {0.6f, 1.f, 0.4f}, {2, 3, 2}},
		{AVornNeutralCreep::StaticClass(), {"SK_Belly_Pouches"}, 1.f, {0.8f, 0.6f, 0.4f, 0.3f, 0.25f}, {3, 2, 1, 1, 2}},
		{AVornTrainingDummy::StaticClass(), {"SK_Belly_Pouches"}, 1.f, {0.8f, 0.6f, 0.4f, 0.3f, 0.25f}, {3, 2, 1, 1, 2}},
	};
	for (const FLook& Look : Looks)
	{
		SCOPED_TRACE(Look.Class->GetName());
		const FVornUnitVisuals& V = static_cast<const AVornUnitBase*>(Look.Class->GetDefaultObject())->Visuals;
		// Stops the test on a mismatch, because the loop below indexes the unit's list by the
		// expected length.
		ASSERT_EQ(V.Attachments.size(), Look.Fixed.size());
		for (size_t Index = 0; Index < Look.Fixed.size(); ++Index)
			EXPECT_EQ(V.Attachments[Index].ToString(), VornUnitUtil::SoldierMeshPath(Look.Fixed[Index]).ToString());
		EXPECT_FLOAT_EQ(V.MeshScale, Look.Scale);
		EXPECT_TRUE(V.bRandomLook);
		EXPECT_TRUE(V.bTeamUniform);
		EXPECT_FLOAT_EQ(V.ScaleVariance, 0.04f);
		// Guards the indexing below in the same way.
		ASSERT_EQ(V.RandomParts.size(), Look.Chances.size());
		for (size_t Index = 0; Index < Look.Chances.size(); ++Index)
		{
			EXPECT_FLOAT_EQ(V.RandomParts[Index].Chance, Look.Chances[Index]);
			EXPECT_EQ(V.RandomParts[Index].Options.size(), Look.Options[Index]);
		}
	}
	// The rifleman's helmet alone is listed twice, so it is twice as likely as each other option.
	const FVornPartChoice& Helmets = GetDefault<AVornLaneCreep>()->Visuals.RandomParts[0];
	// Two of the four options hold this helmet, so an even draw picks it in 2 of 4 cases and each
	// other option in 1 of 4.
	EXPECT_EQ(Helmets.Options[0].Parts[0].ToString(), Helmets.Options[1].Parts[0].ToString());
	// The siege car is a vehicle model with its wreck, no soldier.
	const FVornUnitVisuals& Car = GetDefault<AVornLaneCreepSiege>()->Visuals;
	// The car has no body mesh and no random parts, which is why it is absent from the table above
	// and checked by itself.
	EXPECT_TRUE(Car.BodyMesh.IsNull());
	EXPECT_TRUE(Car.RandomParts.empty());
	EXPECT_EQ(Car.StaticModel.ToString(), VornUnitUtil::GetMeshAssetPath("SM_ArmoredCar").ToString());
	EXPECT_EQ(Car.StaticModelDestroyed.ToString(), VornUnitUtil::GetMeshAssetPath("SM_ArmoredCar_Wreck").ToString());
	EXPECT_TRUE(Car.bStaticModelAtFeet);
	EXPECT_TRUE(Car.bExplodeOnDeath);
}

TEST_F(VornLaneCreep, SiegeCarShellsInAFightHitBuildingsHarder)
{
	// Without fog, sight cannot decide whether the car opens fire.
	Settings()->bFogOfWarEnabled = false;
	FVornRand::Seed(5);
	// Armor is the armour the target is expected to have, and Scale is the share of the car's
	// damage that such a target takes.
	struct FCase
	{
		UClass* TargetClass;
		EVornUnitKind Kind;
		float Armor;
		float Scale;
	} Cases[] = {{AVornLaneCreep::StaticClass(), EVornUnitKind::LaneCreep, 2.f, 0.5f}, {AVornStructure::StaticClass(), EVornUnitKind::Structure, 14.f, 1.f}};
	// Moves the second pair 5000 aside, far beyond the car's acquisition range of 700, so the
	// first pair cannot join its fight.
	double Y = 0.0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.TargetClass->GetName());
		AVornUnitBase* Siege = Spawn(AVornLaneCreepSiege::StaticClass(), EVornTeam::West, FVector(0, Y, 0));
		AVornUnitBase* Target = SpawnUnit(EVornTeam::East, Case.Kind, FVector(500, Y, 0), nullptr,
			[](AVornUnitBase& Unit) { Unit.Stats.HealthRegen = 0.f; }, Case.TargetClass);
		Y += 5000.0;
		// With both held still the target stays at 500, inside the car's attack range of 690.
		for (AVornUnitBase* Unit : {Siege, Target}) Unit->GetCharacterMovement()->DisableMovement();
		Target->OrderComponent->bAutoAttack = false;
		const float Before = Target->GetHealth();
		// Long enough for the 0.7 s attack point and the shell to land, yet shorter than the 2.7 s
		// until the next attack.
		Advance(1.5);
		const float Dealt = Before - Target->GetHealth();
		// The share of damage that armour lets through. Armour 2 gives 1 - 0.12 / 1.12, about
		// 0.89; armour 14 gives 1 - 0.84 / 1.84, about 0.54.
		const float Armor = 1.f - 0.06f * Case.Armor / (0.06f * Case.Armor + 1.f);
		// The roll is 40 with 5 either way. The creep therefore loses about 15.6 to 20.1 and the
		// structure about 19.0 to 24.5, with 0.01 to spare for rounding.
		EXPECT_GE(Dealt, 35.f * Case.Scale * Armor - 0.01f);
		EXPECT_LE(Dealt, 45.f * Case.Scale * Armor + 0.01f);
		// The bounds above are for one shell, so a second attack would make them meaningless.
		EXPECT_EQ(Siege->AttackCount, 1);
	}
}
