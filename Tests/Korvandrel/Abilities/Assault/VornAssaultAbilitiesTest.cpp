// The Assault's smoke grenade, burst fire and coordinated assault on their targets.
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/Assault/GA_BurstFire.h"
#include "Korvandrel/Abilities/Assault/GA_CoordinatedAssault.h"
#include "Korvandrel/Abilities/Assault/GA_SmokeGrenade.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/Zones/VornSmokeCloud.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

namespace
{
	// Each test puts the ability it is about into slot 0 of a fresh caster at the origin, and Cast
	// fires that slot at a point on the ground.
	class VornAssaultAbilities : public FVornAbilityUnitWorld
	{
	protected:
		AVornUnitBase* SpawnAssault(UClass* Ability)
		{
			AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector,
				{TSubclassOf<UVornGameplayAbility>(Ability)});
			SetEnergy(Unit, 1000.f);
			// The slot is raised to level 1 after the spawn, so figures read from the ability are
			// those of level 1.
			SetSlotLevel(Unit, 0, 1);
			return Unit;
		}
		// The order goes straight to the ability slot and not through the order component, so the
		// result is the ability's own answer at the caster's present place. No target actor is
		// set.
		bool Cast(AVornUnitBase* Unit, const FVector& Point)
		{
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = 0;
			Order.TargetLocation = Point;
			return Unit->TryActivateAbilitySlot(0, Order);
		}
		// Counts the clouds of the whole world, whoever cast them, which is why callers compare
		// the number before and after a cast.
		int32 CountClouds() const
		{
			int32 Count = 0;
			for (TActorIterator<AVornSmokeCloud> It(World); It; ++It) ++Count;
			return Count;
		}
	};
}

TEST_F(VornAssaultAbilities, BurstFireHitsEveryEnemyInTheConeButNoBuilding)
{
	AVornUnitBase* Caster = SpawnAssault(UGA_BurstFire::StaticClass());
	const float Length = GetDefault<UGA_BurstFire>()->GetConeLength(Caster);
	TArray<AVornUnitBase*> Inside;
	for (int32 i = 0; i < 7; ++i)
	{
		// The soldiers fan out from -30 to +30 degrees in steps of 10, so the first and the last
		// also test the edges of the cone.
		const double Angle = (-30.0 + 10.0 * i) * FMath::Pi / 180.0;
		Inside.push_back(SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier,
			FVector(std::cos(Angle), std::sin(Angle), 0.0) * (Length * 0.6)));
	}
	AVornUnitBase* Behind = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(-200.0, 0.0, 0.0));
	// About 68 degrees off the line of fire and 269 away: near enough to be hit, but far outside
	// the angle.
	AVornUnitBase* Wide = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(100.0, 250.0, 0.0));
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(150.0, 0.0, 0.0));
	// The building stands about 13 degrees off the axis, well inside the cone, so only its kind
	// can spare it. The qualified name picks the base world's SpawnUnit, which takes a class to
	// spawn.
	AVornUnitBase* Building = FVornTestWorld::SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(250.0, -60.0, 90.0), nullptr, {},
		AVornStructure::StaticClass());
	const float Full = Building->GetHealth();
	// The shot goes along +X, the axis from which the angles above are measured.
	ASSERT_TRUE(Cast(Caster, FVector(500.0, 0.0, 0.0)));
	for (AVornUnitBase* Unit : Inside) EXPECT_LT(Unit->GetHealth(), Unit->GetMaxHealth()) << Unit->GetName();
	EXPECT_FLOAT_EQ(Behind->GetHealth(), Behind->GetMaxHealth());
	EXPECT_FLOAT_EQ(Wide->GetHealth(), Wide->GetMaxHealth());
	EXPECT_FLOAT_EQ(Ally->GetHealth(), Ally->GetMaxHealth());
	EXPECT_FLOAT_EQ(Building->GetHealth(), Full);
	// The bunker's gunner is a unit of its own and is hit like any enemy.
	EXPECT_TRUE(Log.Contains("Fuzil em Rajada de " + Caster->GetName() + ": 8 alvo(s)")) << Log.Find("Fuzil");
}

TEST_F(VornAssaultAbilities, BurstFireWithNobodyInTheConeStillCosts)
{
	AVornUnitBase* Caster = SpawnAssault(UGA_BurstFire::StaticClass());
	const float Energy = Caster->GetEnergy();
	ASSERT_TRUE(Cast(Caster, FVector(500.0, 0.0, 0.0)));
	EXPECT_TRUE(Caster->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(0)));
	// No time passes between the cast and this reading, so energy regained cannot blur the exact
	// cost.
	EXPECT_FLOAT_EQ(Caster->GetEnergy(), Energy - GetDefault<UGA_BurstFire>()->GetEnergyCostFor(1, 0, ASC(Caster)));
}

TEST_F(VornAssaultAbilities, BurstDamageAndConeFollowTheCaster)
{
	AVornUnitBase* Caster = SpawnAssault(UGA_BurstFire::StaticClass());
	const UGA_BurstFire* Burst = GetDefault<UGA_BurstFire>();
	// Without a caster, 55 takes the place of the attack damage: 85 + 55 = 140 at level 2. With
	// one, the unit's real attack damage is added to the level's base, as in the next line.
	EXPECT_FLOAT_EQ(Burst->GetBurstDamage(nullptr, 2), 85.f + 55.f);
	EXPECT_FLOAT_EQ(Burst->GetBurstDamage(Caster, 4), 155.f + Caster->GetAttackDamage());
	EXPECT_FLOAT_EQ(Burst->GetConeLength(nullptr), 480.f);
	EXPECT_GE(Burst->GetConeLength(Caster), Caster->GetAttackRange() + 25.f);
}

TEST_F(VornAssaultAbilities, SmokeGrenadePlacesItsSidesCloudOnlyWithinRange)
{
	struct FCase
	{
		FVector Point;
		bool bPlaced;
	};
	// NaN and infinity need their own cases because every ordered comparison with NaN is false: a
	// test for "farther than the range" would let such a point through.
	const FCase Cases[] = {
		{FVector(500.0, 0.0, 0.0), true},
		{FVector(2000.0, 0.0, 0.0), false},
		{FVector(std::nan(""), 0.0, 0.0), false},
		{FVector(INFINITY, 0.0, 0.0), false},
	};
	for (const FCase& Case : Cases)
	{
		// Each point gets its own caster, since the cooldown of a successful cast would make the
		// next one fail for the wrong reason.
		AVornUnitBase* Caster = SpawnAssault(UGA_SmokeGrenade::StaticClass());
		const int32 Before = CountClouds();
		Cast(Caster, Case.Point);
		EXPECT_EQ(CountClouds() - Before, Case.bPlaced ? 1 : 0) << Case.Point.X;
		EXPECT_EQ(Caster->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(0)), Case.bPlaced) << "a refused cast spends nothing";
	}
	// Only the first case leaves a cloud, so the first one the iterator finds is that one.
	AVornSmokeCloud* Cloud = *TActorIterator<AVornSmokeCloud>(World);
	EXPECT_EQ(Cloud->GetTeam(), EVornTeam::West);
	EXPECT_FLOAT_EQ(Cloud->GetRadius(), 350.f);
}

TEST_F(VornAssaultAbilities, CoordinatedAssaultWithoutSquadBuffsTheCaster)
{
	AVornUnitBase* Caster = SpawnAssault(UGA_CoordinatedAssault::StaticClass());
	// Read before the cast, because the buff is checked as a rise of 40 over this caster's own
	// value.
	const float Speed = ASC(Caster)->GetNumericAttribute(UVornAttributeSet::GetAttackSpeedAttribute());
	ASSERT_TRUE(Cast(Caster, FVector::ZeroVector));
	EXPECT_FLOAT_EQ(ASC(Caster)->GetNumericAttribute(UVornAttributeSet::GetAttackSpeedAttribute()), Speed + 40.f);
	EXPECT_NEAR(Remaining(Caster, TAG_State_SlowImmune), 8.f, 0.01f);
	EXPECT_TRUE(Log.Contains("Assalto Coordenado de " + Caster->GetName() + ": 0 soldado(s), +40% por 8 s"));
}

TEST_F(VornAssaultAbilities, BurstFireSurvivesKillingEveryoneItHits)
{
	AVornUnitBase* Caster = SpawnAssault(UGA_BurstFire::StaticClass());
	// Weak pointers, because a killed unit may be destroyed and its pointer must not be followed
	// afterwards.
	TArray<TWeakObjectPtr<AVornUnitBase>> Victims;
	for (int32 i = 0; i < 4; ++i)
	{
		AVornUnitBase* Victim = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(200.0, -60.0 + 40.0 * i, 0.0));
		// Each victim is left with 1 health, so the burst kills it while the ability is still
		// working through its targets. They stand at y -60 to 60 and x 200, at most 17 degrees off
		// the axis.
		Victim->ReceiveDamage(FVornDamageInfo{.Amount = Victim->GetHealth() - 1.f, .Type = EVornDamageType::Pure});
		Victims.push_back(Victim);
	}
	ASSERT_TRUE(Cast(Caster, FVector(500.0, 0.0, 0.0)));
	for (const TWeakObjectPtr<AVornUnitBase>& Victim : Victims)
	{
		// A victim may be gone altogether or still present but dead; both count as killed.
		EXPECT_TRUE(!Victim.IsValid() || !Victim->IsAlive());
	}
	EXPECT_TRUE(Caster->IsAlive());
}
