// What the Sniper's shots hit and how its camouflage holds: the piercing line's edges and core, the aimed
// shot's refusals and its end when the target dies first, and what breaks the camouflage.
#include "Korvandrel/Abilities/Sniper/VornSniperAbilities.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"
#include "Korvandrel/Abilities/VornCommanderAbilityTest.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	class VornSniperAbilities : public FVornAbilityUnitWorld
	{
	protected:
		// The Sniper commander at the origin facing +X, every ability learned.
		AVornCommanderSniper* SpawnSniper(const FVector& At = FVector::ZeroVector)
		{
			// Goes to the world's own SpawnUnit to name the Sniper class, which is what makes the
			// static_cast valid. The 90 of height is added by hand here.
			auto* Sniper = static_cast<AVornCommanderSniper*>(FVornTestWorld::SpawnUnit(EVornTeam::West, EVornUnitKind::Commander,
				At + FVector(0.0, 0.0, 90.0), nullptr, {}, AVornCommanderSniper::StaticClass()));
			for (int32 Slot = 0; Slot < 5; ++Slot) SetSlotLevel(Sniper, Slot, 1);
			SetEnergy(Sniper, 280.f);
			return Sniper;
		}
		// A sturdy enemy without armour, so that health lost is the blow itself.
		AVornUnitBase* SpawnTarget(const FVector& At, EVornUnitKind Kind = EVornUnitKind::LaneCreep, EVornTeam Team = EVornTeam::East)
		{
			AVornUnitBase* Unit = SpawnUnit(Team, Kind, At);
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetArmorAttribute(), 0.f);
			// Maximum before health, so that 5000 fits when it is written; regeneration goes to
			// zero so that Lost stays exact over time.
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetMaxHealthAttribute(), 5000.f);
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 5000.f);
			ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthRegenAttribute(), 0.f);
			return Unit;
		}
		// Holds only for units from SpawnTarget whose health was not set again afterwards, because
		// it counts down from the fixed 5000.
		static float Lost(const AVornUnitBase* Unit) { return 5000.f - Unit->GetHealth(); }
	};
}

TEST_F(VornSniperAbilities, PiercingShotHitsTheLineAndItsCore)
{
	struct Case { FVector At; float Lost; const char* Why; };
	// Both edges are pinned: 70 beside the axis is hit and 71 is missed. The core is 50 wide, so
	// 25 to either side still takes 150 instead of 100. The last two rows show that the line ends
	// before 1250 and does not reach backwards.
	const Case Cases[] = {
		{{600.0, 0.0, 0.0}, 150.f, "on the axis: core"},
		{{800.0, 25.0, 0.0}, 150.f, "25 beside: still core"},
		{{400.0, 70.0, 0.0}, 100.f, "70 beside: hit"},
		{{500.0, -71.0, 0.0}, 0.f, "71 beside: missed"},
		{{1250.0, 0.0, 0.0}, 0.f, "beyond the length"},
		{{-200.0, 0.0, 0.0}, 0.f, "behind the Sniper"},
	};
	AVornCommanderSniper* Sniper = SpawnSniper();
	TArray<AVornUnitBase*> Targets;
	for (const Case& c : Cases) Targets.push_back(SpawnTarget(c.At));
	// Stands on the axis in front of several targets: it must take nothing and must not stop the
	// shot for those behind it.
	AVornUnitBase* Ally = SpawnTarget({300.0, 0.0, 0.0}, EVornUnitKind::LaneCreep, EVornTeam::West);
	ASSERT_TRUE(VornCastSlot(Sniper, 0, FVector(900.0, 0.0, 0.0)));
	// Targets was filled in the order of Cases, so one index serves both.
	for (size_t i = 0; i < Targets.size(); ++i) EXPECT_NEAR(Lost(Targets[i]), Cases[i].Lost, 0.01f) << Cases[i].Why;
	EXPECT_NEAR(Lost(Ally), 0.f, 0.01f);
}

TEST_F(VornSniperAbilities, PiercingShotWithoutPrecisionOrAimFallsBackToPlainAndFacing)
{
	// With precision off the core has no width, so the target on the axis below takes 100 where it
	// would otherwise take 150.
	Settings()->bPrecisionShots = false;
	EXPECT_EQ(GetDefault<UGA_PiercingShot>()->GetTelegraphShape(nullptr).CoreWidth, 0.f);
	AVornCommanderSniper* Sniper = SpawnSniper();
	// A yaw of 90 turns the facing from +X to +Y, which puts Ahead in the line and Aside out of
	// it.
	Sniper->SetActorRotation(FRotator(0.0, 90.0, 0.0));
	AVornUnitBase* Ahead = SpawnTarget({0.0, 600.0, 0.0});
	AVornUnitBase* Aside = SpawnTarget({600.0, 0.0, 0.0});
	// A click on the Sniper itself shoots where it faces.
	ASSERT_TRUE(VornCastSlot(Sniper, 0, Sniper->GetActorLocation()));
	EXPECT_NEAR(Lost(Ahead), 100.f, 0.01f);
	EXPECT_NEAR(Lost(Aside), 0.f, 0.01f);
	EXPECT_EQ(GetDefault<UGA_PiercingShot>()->GetDescription(nullptr, 1).find("faixa clara"), FString::npos);
}

TEST_F(VornSniperAbilities, CalibratedShotRefusesWrongTargetsForFree)
{
	AVornCommanderSniper* Sniper = SpawnSniper();
	AVornUnitBase* Creep = SpawnTarget({800.0, 0.0, 0.0});
	AVornUnitBase* Friend = SpawnTarget({0.0, 800.0, 0.0}, EVornUnitKind::Commander, EVornTeam::West);
	AVornUnitBase* Dead = SpawnTarget({-800.0, 0.0, 0.0}, EVornUnitKind::Commander);
	// Set by hand rather than through damage, so the unit still stands there to be targeted while
	// flagged dead.
	Dead->bIsDead = true;
	// Each unit breaks one condition: the creep is an enemy but no commander, Friend is a
	// commander of the own side, Dead is an enemy commander that no longer lives. The last entry
	// is no target.
	for (AVornUnitBase* Wrong : {Creep, Friend, Dead, static_cast<AVornUnitBase*>(nullptr)})
	{
		VornCastSlot(Sniper, 3, FVector(800.0, 0.0, 0.0), Wrong);
		EXPECT_FALSE(Sniper->IsChanneling());
		EXPECT_FLOAT_EQ(ASC(Sniper)->GetNumericAttribute(UVornAttributeSet::GetEnergyAttribute()), 280.f);
		EXPECT_FALSE(Sniper->HasStateTag(TAG_Cooldown_Ability_R));
	}
}

TEST_F(VornSniperAbilities, CalibratedShotFiresAfterTheAimUnlessCutShort)
{
	// A negative Lost means the loss is not checked: in that case the 1e6 blow kills the target
	// and says nothing about the shot.
	struct Case { const char* Why; int Interrupt; float Lost; };
	// 0 nothing happens, 1 the target dies of other damage, 2 the Sniper is stunned.
	const Case Cases[] = {{"clean aim", 0, 350.f}, {"target died first", 1, -1.f}, {"stunned", 2, 0.f}};
	for (const Case& c : Cases)
	{
		AVornCommanderSniper* Sniper = SpawnSniper();
		AVornUnitBase* Enemy = SpawnTarget({900.0, 0.0, 0.0}, EVornUnitKind::Commander);
		ASSERT_TRUE(VornCastSlot(Sniper, 3, Enemy->GetActorLocation(), Enemy)) << c.Why;
		EXPECT_TRUE(Sniper->IsChanneling());
		// The interruption must fall inside the aim. The stunned case loses no health, so the shot
		// has not left after 1 s, and the clean case shows it has by 2 s.
		Advance(1.0);
		if (c.Interrupt == 1) Enemy->ReceiveDamage(FVornDamageInfo{.Amount = 1e6f, .Type = EVornDamageType::Pure});
		if (c.Interrupt == 2) UVornEffectLibrary::ApplyStun(Sniper, 1.f, nullptr);
		Advance(1.0);
		UGA_CalibratedShot* Shot = AbilityIn<UGA_CalibratedShot>(Sniper, 3);
		EXPECT_FALSE(Shot->IsActive()) << c.Why;
		EXPECT_FALSE(Sniper->IsChanneling()) << c.Why;
		if (c.Lost >= 0.f) { EXPECT_NEAR(Lost(Enemy), c.Lost, 0.01f) << c.Why; }
		// Spent in every case.
		EXPECT_TRUE(Sniper->HasStateTag(TAG_Cooldown_Ability_R)) << c.Why;
		Sniper->Destroy();
		Enemy->Destroy();
	}
}

TEST_F(VornSniperAbilities, CamouflageNeedsStillnessAndBreaksOnOtherCasts)
{
	AVornCommanderSniper* Sniper = SpawnSniper();
	UGA_Camouflage* Camo = AbilityIn<UGA_Camouflage>(Sniper, 1);
	ASSERT_TRUE(VornCastSlot(Sniper, 1, Sniper->GetActorLocation()));
	// The two waits bracket the delay: not yet hidden after 1.75 s, hidden after 2.25 s.
	Advance(1.75);
	EXPECT_FALSE(Sniper->HasStateTag(TAG_State_Invisible));
	Advance(0.5);
	EXPECT_TRUE(Sniper->HasStateTag(TAG_State_Invisible));
	// Switching rounds keeps it; another ability breaks it.
	ASSERT_TRUE(VornCastSlot(Sniper, 2, Sniper->GetActorLocation()));
	EXPECT_EQ(Sniper->GetAmmoMode(), EVornSpecialAmmo::Piercing);
	Advance(0.5);
	EXPECT_TRUE(Sniper->HasStateTag(TAG_State_Invisible));
	// The shot must end the camouflage ability as well as remove the tag, hence the two checks
	// after it.
	ASSERT_TRUE(VornCastSlot(Sniper, 0, FVector(500.0, 0.0, 0.0)));
	Advance(0.25);
	EXPECT_FALSE(Sniper->HasStateTag(TAG_State_Invisible));
	EXPECT_FALSE(Camo->IsActive());

	// Dying while camouflaged gives the tag count back.
	AVornCommanderSniper* Other = SpawnSniper({0.0, 1500.0, 0.0});
	ASSERT_TRUE(VornCastSlot(Other, 1, Other->GetActorLocation()));
	Advance(2.25);
	// Must hold before the kill, or a count of zero afterwards would prove nothing.
	ASSERT_TRUE(Other->HasStateTag(TAG_State_Invisible));
	Other->ReceiveDamage(FVornDamageInfo{.Amount = 1e6f, .Type = EVornDamageType::Pure});
	Advance(0.25);
	// A count left at 1 would keep the state on the unit after the ability is gone.
	EXPECT_EQ(ASC(Other)->GetTagCount(TAG_State_Invisible), 0);
}

TEST_F(VornSniperAbilities, TooltipsSayWhatTheShotsDo)
{
	const UGA_CalibratedShot* Shot = GetDefault<UGA_CalibratedShot>();
	EXPECT_EQ(Shot->GetLevelSummary(), "Dano 350/500/650; alcance 3000/3500/4000");
	// The aim is not lost with sight, and the text says so.
	EXPECT_EQ(Shot->GetDescription(nullptr, 2).find("sumir da visao cancela"), FString::npos);
	// Level 2 takes the second entries of the summary above: range 3500 and damage 500.
	EXPECT_NE(Shot->GetDescription(nullptr, 2).find("a ate 3500 e acerta 500 de dano"), FString::npos);
	EXPECT_EQ(GetDefault<UGA_SpecialAmmo>()->GetLevelSummary(), "Queima 10/15/20/25/s; armadura -2/3/4/5");
	// The 50 of width and the 150 of damage are the same core that the line test measures as 25 to
	// each side.
	EXPECT_NE(GetDefault<UGA_PiercingShot>()->GetDescription(nullptr, 1).find("(50 de largura) leva o tiro certeiro: 150."), FString::npos);
	EXPECT_NE(GetDefault<UGA_SteadyAim>()->GetDescription(nullptr, 1).find("certeiro no 2o tiro"), FString::npos);
}

TEST_F(VornSniperAbilities, PiercingShotKillsAlongTheLineWithoutLosingTheRest)
{
	// Every target dies of the shot: the walk over the line and the confirmations must survive the deaths.
	AVornCommanderSniper* Sniper = SpawnSniper();
	TArray<AVornUnitBase*> Line;
	// Stands the units at 200, 400, 600 and 800 on the axis. With 50 health even a plain hit of
	// 100 would kill each one.
	for (int32 i = 0; i < 4; ++i)
	{
		AVornUnitBase* Unit = SpawnTarget({200.0 + 200.0 * i, 0.0, 0.0});
		ASC(Unit)->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 50.f);
		Line.push_back(Unit);
	}
	// At 40 beside the axis it is outside the core's 25 but within 70, so it takes the plain 100.
	AVornUnitBase* Sturdy = SpawnTarget({1100.0, 40.0, 0.0});
	ASSERT_TRUE(VornCastSlot(Sniper, 0, FVector(900.0, 0.0, 0.0)));
	for (const AVornUnitBase* Unit : Line) EXPECT_FALSE(Unit->IsAlive());
	EXPECT_NEAR(Lost(Sturdy), 100.f, 0.01f) << "the unit behind the dead is still hit";
	// Time runs on after the deaths, so work the hits may have left pending is carried out while
	// the test still watches.
	Advance(0.5);
}
