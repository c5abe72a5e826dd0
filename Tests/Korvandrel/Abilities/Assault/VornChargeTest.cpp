// The Assault's charge: the run, the stun on arrival or time-out, and the ends that stun nobody.
#include "Korvandrel/Abilities/Assault/GA_Charge.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	// The caster holds the charge in slot 0, and Charge casts it at a unit through the same slot
	// call that an order ends in.
	class VornCharge : public FVornAbilityUnitWorld
	{
	protected:
		AVornUnitBase* SpawnAssault()
		{
			AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector,
				{TSubclassOf<UVornGameplayAbility>(UGA_Charge::StaticClass())});
			SetEnergy(Unit, 1000.f);
			SetSlotLevel(Unit, 0, 1);
			return Unit;
		}
		bool Charge(AVornUnitBase* Unit, AVornUnitBase* Target)
		{
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = 0;
			Order.TargetActor = Target;
			// The point follows the target. Without a target it falls back to the origin, where
			// the caster stands.
			Order.TargetLocation = Target ? Target->GetActorLocation() : FVector::ZeroVector;
			return Unit->TryActivateAbilitySlot(0, Order);
		}
	};
}

TEST_F(VornCharge, ARunAtAStandingTargetArrivesStunsAndAttacks)
{
	AVornUnitBase* Caster = SpawnAssault();
	AVornUnitBase* Target = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(600.0, 0.0, 0.0));
	ASSERT_TRUE(Charge(Caster, Target));
	EXPECT_TRUE(Caster->HasStateTag(TAG_State_Channeling));
	// Small steps let the run move frame by frame. To come within 141 of a target 600 away in this
	// time, it must cover at least 459 in half a second.
	Advance(0.5, 1.f / 60.f);
	EXPECT_FALSE(Caster->HasStateTag(TAG_State_Channeling));
	EXPECT_LE(FVector::Dist2D(Caster->GetActorLocation(), Target->GetActorLocation()), 141.0);
	EXPECT_TRUE(Target->HasStateTag(TAG_State_Stunned));
	EXPECT_TRUE(Log.Contains("chegou")) << Log.Find("Investida");
	// On arrival the ability leaves an attack order on the target, so the caster fights on without
	// a new command.
	EXPECT_EQ(Caster->GetOrderComponent()->GetCurrentOrderType(), EVornOrderType::Attack);
	EXPECT_EQ(Caster->GetOrderComponent()->GetCurrentTarget(), Target);
}

TEST_F(VornCharge, AStunOnTheWayEndsTheRunWithoutStunningTheTarget)
{
	AVornUnitBase* Caster = SpawnAssault();
	AVornUnitBase* Target = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(650.0, 0.0, 0.0));
	ASSERT_TRUE(Charge(Caster, Target));
	// Long enough to be under way but too short to arrive, so the stun below strikes in the middle
	// of the run.
	Advance(0.125, 1.f / 60.f);
	UVornEffectLibrary::ApplyStun(Caster, 1.f, nullptr);
	Advance(0.5, 1.f / 60.f);
	EXPECT_FALSE(Target->HasStateTag(TAG_State_Stunned));
	EXPECT_FALSE(Caster->HasStateTag(TAG_State_Channeling));
	// The caster must also stop short: a run that went on in spite of the stun would have closed
	// the gap by now.
	EXPECT_GT(FVector::Dist2D(Caster->GetActorLocation(), Target->GetActorLocation()), 141.0);
}

TEST_F(VornCharge, NoEnemyTargetNoCharge)
{
	AVornUnitBase* Caster = SpawnAssault();
	AVornUnitBase* Ally = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(300.0, 0.0, 0.0));
	Charge(Caster, Ally);
	// The same caster can be used for both refusals, because a refused charge starts no cooldown
	// that could hide the second result.
	Charge(Caster, nullptr);
	EXPECT_FALSE(Caster->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(0))) << "nothing spent";
	EXPECT_FALSE(Ally->HasStateTag(TAG_State_Stunned));
}

TEST_F(VornCharge, ARunThatTimesOutStillStuns)
{
	AVornUnitBase* Caster = SpawnAssault();
	AVornUnitBase* Target = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(690.0, 0.0, 0.0));
	// Too slow to get there in 1.5 s.
	UGA_Charge* Ability = AbilityIn<UGA_Charge>(Caster, 0);
	// The speed is changed on this unit's own instance, so the class default stays as it is. At
	// 200 the run covers 300 of the 690 in 1.5 s and ends about 390 short.
	if (Ability) Ability->DashSpeed = 200.f;
	else GTEST_SKIP() << "no instance before the first activation";
	ASSERT_TRUE(Charge(Caster, Target));
	// Runs a little past the 1.5 s limit so that the time-out has certainly been handled.
	Advance(1.75, 1.f / 60.f);
	EXPECT_TRUE(Log.Contains("tempo esgotado")) << Log.Find("Investida");
	EXPECT_TRUE(Target->HasStateTag(TAG_State_Stunned));
}
