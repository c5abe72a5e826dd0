// What the Medic does to its allies: the trauma kit's heal with and without triage, the stimulant, and
// how far the evacuation drone pulls an ally, what it frees it from and whom it refuses.
#include "Korvandrel/Abilities/Medic/VornMedicAbilities.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornCommanderAbilityTest.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	class VornMedicAbilities : public FVornAbilityUnitWorld
	{
	protected:
		// The list order sets the slots: 0 the trauma kit, 1 the stimulant, 2 the drone, 3 empty,
		// 4 triage. The loop skips slot 3 for that reason. The 300 energy is the mark that refused
		// casts are compared with.
		AVornUnitBase* SpawnMedic(const FVector& At = FVector::ZeroVector)
		{
			AVornUnitBase* Medic = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, At,
				{UGA_TraumaKit::StaticClass(), UGA_Stimulant::StaticClass(), UGA_EvacDrone::StaticClass(), nullptr, UGA_Triage::StaticClass()});
			for (int32 Slot : {0, 1, 2, 4}) SetSlotLevel(Medic, Slot, 1);
			SetEnergy(Medic, 300.f);
			return Medic;
		}
		// A West ally without regeneration at Fraction of 1000 health.
		AVornUnitBase* SpawnAlly(const FVector& At, float Fraction = 1.f, EVornTeam Team = EVornTeam::West)
		{
			AVornUnitBase* Unit = SpawnUnit(Team, EVornUnitKind::SquadSoldier, At);
			// Without regeneration a rise in health comes from the ability alone.
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthRegenAttribute(), 0.f);
			// The maximum goes up before health does, so the health written next never exceeds the
			// maximum in force.
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetMaxHealthAttribute(), 1000.f);
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 1000.f * Fraction);
			return Unit;
		}
		float Energy(const AVornUnitBase* Unit) { return ASC(Unit)->GetNumericAttribute(UVornAttributeSet::GetEnergyAttribute()); }
	};
}

TEST_F(VornMedicAbilities, TraumaKitHealsMoreBelowTheTriageThreshold)
{
	struct Case { float Fraction; float Healed; };
	// Below 40% the heal of 100 grows by a quarter to 125. The middle row sits exactly on 0.4 and
	// gets the plain 100, so the threshold itself does not count as below.
	const Case Cases[] = {{0.3f, 125.f}, {0.4f, 100.f}, {0.8f, 100.f}};
	for (const Case& c : Cases)
	{
		AVornUnitBase* Medic = SpawnMedic();
		AVornUnitBase* Ally = SpawnAlly({300.0, 0.0, 0.0}, c.Fraction);
		UVornEffectLibrary::ApplySlow(Ally, 5.f, 0.5f, nullptr);
		ASSERT_TRUE(VornCastSlot(Medic, 0, Ally->GetActorLocation(), Ally)) << c.Fraction;
		EXPECT_FALSE(Ally->HasStateTag(TAG_State_Slowed)) << "slows go at once";
		Advance(3.125);
		// Measured from the starting health: at 0.3 the ally goes from 300 to 425.
		EXPECT_NEAR(Ally->GetHealth() - 1000.f * c.Fraction, c.Healed, 0.05f) << c.Fraction;
		// Both units go before the next case, which spawns its own at the same places.
		Medic->Destroy();
		Ally->Destroy();
	}
	// On the ground it heals the Medic; on an enemy it is refused for free.
	AVornUnitBase* Medic = SpawnMedic();
	AVornUnitBase* Enemy = SpawnAlly({200.0, 0.0, 0.0}, 0.5f, EVornTeam::East);
	// Fails only if the cast is accepted and also starts the cooldown; a true result alone is
	// tolerated. The energy check below covers the cost.
	EXPECT_FALSE(VornCastSlot(Medic, 0, Enemy->GetActorLocation(), Enemy) && Medic->HasStateTag(TAG_Cooldown_Ability_Q));
	EXPECT_FLOAT_EQ(Energy(Medic), 300.f);
	ASSERT_TRUE(VornCastSlot(Medic, 0, FVector(100.0, 100.0, 0.0)));
	EXPECT_TRUE(Medic->HasStateTag(TAG_Cooldown_Ability_Q));
	EXPECT_LT(Energy(Medic), 300.f);
}

TEST_F(VornMedicAbilities, EvacPullsTheAllyShortOfTheMedicAndFreesIt)
{
	struct Case { double Distance; double Pulled; };
	// The pull ends 120 short of the Medic and covers at most 600. From 700 that is 580; from 1000
	// the cap leaves the ally at 400; at 100 it is already inside the gap and is not pushed
	// outwards.
	const Case Cases[] = {{700.0, 580.0}, {1000.0, 600.0}, {100.0, 0.0}};
	for (const Case& c : Cases)
	{
		AVornUnitBase* Medic = SpawnMedic();
		AVornUnitBase* Ally = SpawnAlly({c.Distance, 0.0, 0.0});
		UVornEffectLibrary::ApplyStun(Ally, 5.f, nullptr);
		// Gives the ally a standing move order away from the Medic, so that the check for None
		// below shows the cast cleared it.
		FVornOrder Walk;
		Walk.Type = EVornOrderType::Move;
		Walk.TargetLocation = FVector(3000.0, 0.0, 0.0);
		Ally->GetOrderComponent()->IssueOrder(Walk, false);
		ASSERT_TRUE(VornCastSlot(Medic, 2, Ally->GetActorLocation(), Ally)) << c.Distance;
		EXPECT_FALSE(Ally->HasStateTag(TAG_State_Stunned));
		EXPECT_EQ(Ally->GetOrderComponent()->GetCurrentOrderType(), EVornOrderType::None);
		UGA_EvacDrone* Evac = AbilityIn<UGA_EvacDrone>(Medic, 2);
		EXPECT_TRUE(Evac->IsActive());
		Advance(0.5, 1.f / 32.f);
		EXPECT_FALSE(Evac->IsActive()) << c.Distance;
		// The Medic stands at the origin and the ally on the X axis, so the start distance minus
		// the ally's X is the way it was pulled.
		EXPECT_NEAR(c.Distance - Ally->GetActorLocation().X, c.Pulled, 2.0) << c.Distance;
		Medic->Destroy();
		Ally->Destroy();
	}
}

TEST_F(VornMedicAbilities, EvacRefusesTheMedicItselfEnemiesAndEmptyGround)
{
	AVornUnitBase* Medic = SpawnMedic();
	AVornUnitBase* Enemy = SpawnAlly({400.0, 0.0, 0.0}, 1.f, EVornTeam::East);
	AVornUnitBase* Building = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(0.0, 500.0, 0.0));
	// The Medic itself, an enemy, a friendly structure and no target at all. One Medic serves all
	// four, so a cost taken in one pass would still show in the next.
	for (AActor* Wrong : {static_cast<AActor*>(Medic), static_cast<AActor*>(Enemy), static_cast<AActor*>(Building), static_cast<AActor*>(nullptr)})
	{
		VornCastSlot(Medic, 2, FVector(300.0, 0.0, 0.0), Wrong);
		EXPECT_FLOAT_EQ(Energy(Medic), 300.f);
		EXPECT_FALSE(Medic->HasStateTag(TAG_Cooldown_Ability_E));
	}
}

TEST_F(VornMedicAbilities, AllyHintsSayWhatTheCastWillDo)
{
	AVornUnitBase* Medic = SpawnMedic();
	AVornUnitBase* Hurt = SpawnAlly({300.0, 0.0, 0.0}, 0.3f);
	AVornUnitBase* Fine = SpawnAlly({0.0, 300.0, 0.0}, 0.9f);
	// Hurt carries a stun and a slow so that the hints have something to remove; Fine has neither
	// and gets the plain texts.
	UVornEffectLibrary::ApplyStun(Hurt, 5.f, nullptr);
	UVornEffectLibrary::ApplySlow(Hurt, 5.f, 0.5f, nullptr);
	const UGA_EvacDrone* Evac = GetDefault<UGA_EvacDrone>();
	EXPECT_EQ(Evac->GetAllyTargetHint(Medic, Hurt, 1), "Puxa e tira o atordoamento");
	// The 600 is the most the drone can pull, not this ally's way: Fine stands only 300 off.
	EXPECT_EQ(Evac->GetAllyTargetHint(Medic, Fine, 1), "Puxa 600 ate voce");
	EXPECT_FALSE(Evac->CanTargetAlly(Medic, Medic));
	const UGA_TraumaKit* Kit = GetDefault<UGA_TraumaKit>();
	// At 30% health the level 1 heal reads 100 x 1.25 = 125. Fine, at 90%, gets the level 2 heal
	// without the bonus.
	EXPECT_EQ(Kit->GetAllyTargetHint(Medic, Hurt, 1), "+125 de vida (triagem), tira lentidao");
	EXPECT_EQ(Kit->GetAllyTargetHint(Medic, Fine, 2), "+170 de vida");
	EXPECT_TRUE(Kit->CanTargetAlly(Medic, Medic));
	EXPECT_EQ(GetDefault<UGA_Stimulant>()->GetAllyTargetHint(Medic, Fine, 1), "+20% velocidade, +20% ataque");
	EXPECT_EQ(GetDefault<UGA_Triage>()->GetDescription(nullptr, 1), "Kit de Trauma e Hospital de Campanha curam 25% mais em aliados abaixo de 40% da vida.");
}
