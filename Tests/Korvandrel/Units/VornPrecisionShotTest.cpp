// The precision-shot run: step counting in and out of the band, movement and target-switch losses, the
// forget timer, shots at buildings and at risk, death, the statistics and the tooltip texts.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

// Feeds shots by hand to a commander and follows the run of steps that leads to a precise shot.
// The commander holds the run itself, meaning its steps, its target and the memory of having
// moved, while the game mode keeps the statistics under the commander's name. A shot is first put
// to TryPrecisionShot, which counts or spends steps and marks it as precise or plain; OnAttackHit
// then uses that mark to book the bonus damage. Between shots the tests move units, switch targets
// or let time pass to see what the run loses.
class VornPrecisionShot : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Commander = static_cast<AVornCommander*>(Spawn(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, AVornCommander::StaticClass()));
		// 150 lies inside this commander's band, while the 200 used further down lies outside it.
		Target = Enemy(150.0);
	}

	// The tests fire the shots themselves: nobody attacks on its own.
	AVornUnitBase* Spawn(EVornTeam Team, EVornUnitKind Kind, const FVector& Location, UClass* Class = nullptr)
	{
		AVornUnitBase* Unit = SpawnUnit(Team, Kind, Location, nullptr, {}, Class);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}
	AVornUnitBase* Enemy(double X, EVornUnitKind Kind = EVornUnitKind::SquadSoldier)
	{
		return Spawn(EVornTeam::East, Kind, FVector(X, 0.0, 0.0));
	}

	// A reference to the live record, which is created on first use. Each call therefore shows the
	// current counts, and before the first shot they are zero.
	const FVornPrecisionStats& Record() const { return GameMode->FindOrAddPrecisionStats(Commander->DisplayName); }

	// Fires NumShots shots at Target and writes "c" for a counting shot, "P" for a precise one and "-"
	// for one that did neither, with the steps after each.
	FString Fire(AVornUnitBase* At, int32 NumShots, bool bAtRisk = false)
	{
		FString Trace;
		for (int32 I = 0; I < NumShots; ++I)
		{
			const int32 Before = Commander->PrecisionSteps;
			const bool bPrecise = Commander->TryPrecisionShot(At, bAtRisk);
			// Precise is tested first because such a shot spends the steps and so never shows a
			// rise. A shot that loses one step to movement and gains one also ends level and is
			// written as "-".
			Trace += bPrecise ? "P" : (Commander->PrecisionSteps > Before ? "c" : "-");
			Trace += std::to_string(Commander->PrecisionSteps);
		}
		return Trace;
	}

	// Keeps the height, so only the flat distance changes.
	void MoveCommander(double X) { Commander->SetActorLocation(FVector(X, 0.0, Commander->GetActorLocation().Z)); }

	AVornCommander* Commander = nullptr;
	AVornUnitBase* Target = nullptr;
};

TEST_F(VornPrecisionShot, StepsCountInTheBandAndEveryOtherShotIsPrecise)
{
	// A class whose every second shot is precise needs one counted step before it.
	EXPECT_EQ(Commander->GetPrecisionStepsNeeded(), 1);
	// The first shot counts to 1, the second finds the step it needs and spends it, and the third
	// starts over.
	EXPECT_EQ(Fire(Target, 3), "c1P0c1");
	EXPECT_TRUE(Log.Contains("passos=1/1"));
	EXPECT_TRUE(Log.Contains("na faixa passos=0/1 CERTEIRO"));
	EXPECT_EQ(Commander->PrecisionTarget.Get(), Target) << "a precise shot keeps its target";
	EXPECT_EQ(Record().Shots, 3);
	EXPECT_EQ(Record().InBandShots, 3);
	EXPECT_EQ(Record().PreciseShots, 1);
	EXPECT_EQ(Record().CommanderShots, 0);
	// Two commanders of one name share a record, whatever the letter case.
	EXPECT_EQ(&GameMode->FindOrAddPrecisionStats("COMANDANTE"), &Record());
	GameMode->LogPrecisionSummary("01:00");
	EXPECT_TRUE(Log.Contains("Certeiro (resumo) 01:00: Comandante: 3 tiro(s), na faixa 100%, certeiros 1 (33%), +0 de dano | em "
							 "Comandantes 0 tiro(s), na faixa 0%, certeiros 0 (0%), +0 | mira aberta 0, passos por andar 0"));
}

TEST_F(VornPrecisionShot, StepsNeededByClassAndSetting)
{
	struct Case
	{
		int32 PrecisionShots;
		bool bEnabled;
		int32 Needed;
	};
	// The steps needed are one less than PrecisionShots, so 3 gives 2. Values of 1 and 0 both give
	// 0, as does the setting when it is off.
	const Case Cases[] = {{2, true, 1}, {3, true, 2}, {1, true, 0}, {0, true, 0}, {3, false, 0}};
	for (const Case& C : Cases)
	{
		Commander->Stats.PrecisionShots = C.PrecisionShots;
		Settings()->bPrecisionShots = C.bEnabled;
		EXPECT_EQ(Commander->GetPrecisionStepsNeeded(), C.Needed) << C.PrecisionShots << " " << C.bEnabled;
	}
	Settings()->bPrecisionShots = false;
	// Needing 0 steps means that there are no precise shots, not that each shot is one.
	EXPECT_EQ(Fire(Target, 4), "-0-0-0-0") << "off: never precise, never counts";
}

TEST_F(VornPrecisionShot, OutOfBandShotsKeepTheRunUntilTheForgetTimer)
{
	EXPECT_EQ(Fire(Target, 1), "c1");
	AVornUnitBase* Far = Target;
	Far->SetActorLocation(FVector(200.0, 0.0, Far->GetActorLocation().Z));
	// The run already has the one step it needs, yet shots outside the band neither spend it nor
	// add to it.
	EXPECT_EQ(Fire(Far, 5), "-1-1-1-1-1");
	EXPECT_TRUE(Log.Contains("fora da faixa passos=1/1"));
	// Each shot restarts the forget timer; the steps drop its seconds after the last one.
	Advance(3.5);
	EXPECT_EQ(Commander->PrecisionSteps, 1);
	Advance(1.0);
	EXPECT_EQ(Commander->PrecisionSteps, 0);
	EXPECT_EQ(Commander->PrecisionTarget.Get(), nullptr) << "the forget timer resets the run";
	EXPECT_TRUE(Log.Contains("abriu a mira (4 s sem atirar)"));
	EXPECT_EQ(Record().AimOpened, 1);
	// Only the first shot was in the band; the five at 200 are left out.
	EXPECT_EQ(Record().InBandShots, 1);
}

TEST_F(VornPrecisionShot, AShotAtRiskNeitherCountsNorFires)
{
	EXPECT_EQ(Fire(Target, 1), "c1");
	// A precise shot is due here, but the risk holds it back and the step stays for later.
	EXPECT_EQ(Fire(Target, 2, true), "-1-1");
	EXPECT_TRUE(Log.Contains("bloqueado passos=1/1"));
	// At risk after moving: the step lost to moving stays lost.
	MoveCommander(-150.0);
	EXPECT_EQ(Fire(Target, 1, true), "-0");
	EXPECT_EQ(Record().StepsLostToMovement, 1);
}

TEST_F(VornPrecisionShot, MovingCostsExactlyOneStepOnce)
{
	// Needs four steps, so no shot in this test is precise and spends them.
	Commander->Stats.PrecisionShots = 5;
	EXPECT_EQ(Fire(Target, 2), "c1c2");
	MoveCommander(-150.0);
	// The loss shows in the effective count at once, while the stored steps stay at 2 until the
	// next shot applies it.
	EXPECT_EQ(Commander->GetEffectivePrecisionSteps(), 1) << "one step however far";
	Advance(0.25); // the 0.2 s check notices
	EXPECT_TRUE(Commander->bPrecisionMoved);
	EXPECT_EQ(Record().StepsLostToMovement, 1);
	// Brings the target back to 150 from the commander's new place, so that the next shot is in
	// the band.
	Target->SetActorLocation(FVector(0.0, 0.0, Target->GetActorLocation().Z));
	EXPECT_EQ(Fire(Target, 1), "-2") << "1 left, then this shot counts: 2";
	EXPECT_FALSE(Commander->bPrecisionMoved);
	EXPECT_EQ(Record().StepsLostToMovement, 1) << "the move is counted once";

	// Within the tolerance nothing is lost.
	MoveCommander(-150.0 + 90.0);
	EXPECT_EQ(Commander->GetEffectivePrecisionSteps(), 2);
}

TEST_F(VornPrecisionShot, BuildingsKeepTheRunAliveButAddNothing)
{
	AVornUnitBase* Barracks = Spawn(EVornTeam::East, EVornUnitKind::Structure, FVector(0.0, 600.0, 0.0));
	AVornUnitBase* Post = Spawn(EVornTeam::East, EVornUnitKind::Ancient, FVector(0.0, -600.0, 0.0));
	EXPECT_EQ(Fire(Target, 1), "c1");
	// Four waits of 2 s make 8 s, twice the forget time. The run survives only because each shot
	// at a building restarts the timer.
	for (int32 I = 0; I < 4; ++I)
	{
		Advance(2.0);
		EXPECT_EQ(Fire(I % 2 ? Post : Barracks, 1), "-1");
	}
	EXPECT_EQ(Commander->PrecisionTarget.Get(), Target);
	EXPECT_EQ(Record().Shots, 1) << "building shots are not in the statistics";
	Commander->OnAttackTargetChanged(Barracks);
	EXPECT_EQ(Commander->PrecisionTarget.Get(), Target) << "a building never takes the run";
	// The step kept through all this makes the next shot at the unit precise.
	EXPECT_EQ(Fire(Target, 1), "P0");
}

TEST_F(VornPrecisionShot, TargetSwitchLoss)
{
	struct Case
	{
		int32 SwitchSteps;
		int32 StepsAfter;
		int32 AimOpened;
	};
	// From three steps, a loss of 0 keeps 3 and a loss of 2 leaves 1. A loss of 5 stops at 0, and
	// a run emptied this way counts as an opened aim.
	const Case Cases[] = {{0, 3, 0}, {2, 1, 0}, {5, 0, 1}};
	for (const Case& C : Cases)
	{
		Settings()->PrecisionTargetSwitchSteps = C.SwitchSteps;
		// Nine steps are needed, so three shots only count and none is precise.
		Commander->Stats.PrecisionShots = 10;
		Commander->ResetPrecision();
		// The record lives on through the loop, so only the difference made by this switch is
		// compared. It is read after the reset so that nothing the reset books can enter it.
		const int32 OpenedBefore = Record().AimOpened;
		AVornUnitBase* First = Enemy(120.0);
		AVornUnitBase* Second = Enemy(130.0);
		Fire(First, 3);
		ASSERT_EQ(Commander->PrecisionSteps, 3);
		Commander->OnAttackTargetChanged(Second);
		EXPECT_EQ(Commander->PrecisionTarget.Get(), Second) << C.SwitchSteps;
		EXPECT_EQ(Commander->PrecisionSteps, C.StepsAfter) << C.SwitchSteps;
		EXPECT_EQ(Record().AimOpened - OpenedBefore, C.AimOpened) << C.SwitchSteps;
	}
}

TEST_F(VornPrecisionShot, DeathOpensTheAimOnlyWithSteps)
{
	// With no steps yet there is no aim to lose, so this death is not counted.
	Commander->Die(nullptr);
	EXPECT_EQ(Record().AimOpened, 0);
	Commander->Revive(FVector::ZeroVector, 1.f);
	Fire(Target, 1);
	Commander->Die(nullptr);
	EXPECT_EQ(Record().AimOpened, 1);
	EXPECT_EQ(Commander->PrecisionSteps, 0);
	EXPECT_EQ(Commander->PrecisionTarget.Get(), nullptr);
}

TEST_F(VornPrecisionShot, StepsStopAt255)
{
	// 299 steps would be needed, so none of the 256 shots is precise and the last one runs into
	// the limit.
	Commander->Stats.PrecisionShots = 300;
	Fire(Target, 256);
	EXPECT_EQ(Commander->PrecisionSteps, 255);
}

TEST_F(VornPrecisionShot, BonusDamageOfAPreciseHit)
{
	// A commander as the target, so that the separate figures for commanders are filled as well.
	AVornUnitBase* Rival = Enemy(140.0, EVornUnitKind::Commander);
	Fire(Rival, 2);
	ASSERT_TRUE(Commander->bLastShotPrecise);
	// The damage passed in already holds the multiplier: 90 / 1.5 = 60 plain, which leaves 30 of
	// bonus.
	Commander->OnAttackHit(Rival, 90.f);
	EXPECT_FALSE(Commander->bLastShotPrecise);
	EXPECT_FLOAT_EQ(Record().BonusDamage, 30.f) << "90 at x1.5 holds 30 of bonus";
	EXPECT_FLOAT_EQ(Record().CommanderBonusDamage, 30.f);
	EXPECT_EQ(Record().CommanderPreciseShots, 1);
	EXPECT_TRUE(Log.Contains("acertou " + Rival->GetName() + " com 90 de dano (x1.50, +30)"));

	// The critical item raises the multiplier to the critical one.
	Commander->AbilitySystem->AddLooseGameplayTag(TAG_Item_Critical);
	Fire(Rival, 2);
	Commander->OnAttackHit(Rival, 90.f);
	// 90 / 1.8 = 50 plain, so this hit adds 40 to the 30 from before.
	EXPECT_FLOAT_EQ(Record().BonusDamage, 30.f + 40.f) << "x1.8";
	// A hit after a plain shot adds nothing.
	Fire(Rival, 1);
	Commander->OnAttackHit(Rival, 90.f);
	EXPECT_FLOAT_EQ(Record().BonusDamage, 70.f);
}

TEST_F(VornPrecisionShot, SniperBandStartsFarAndSteadyNeedsOneStepLess)
{
	AVornCommanderSniper* Sniper = static_cast<AVornCommanderSniper*>(
		Spawn(EVornTeam::West, EVornUnitKind::Commander, FVector(0.0, 3000.0, 0.0), AVornCommanderSniper::StaticClass()));
	AVornUnitBase* Near = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(700.0, 3000.0, 0.0));
	AVornUnitBase* Far = Spawn(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(800.0, 3000.0, 0.0));
	EXPECT_FALSE(Sniper->TryPrecisionShot(Near, false));
	EXPECT_EQ(Sniper->PrecisionSteps, 0) << "700 is short of the 780 band";
	EXPECT_EQ(Sniper->GetPrecisionStepsNeeded(), 2);
	// The first step of the two needed; the shot at Near added none.
	EXPECT_FALSE(Sniper->TryPrecisionShot(Far, false));
	// Steady lowers the need to 1, which the step just counted already meets, so the next shot is
	// precise.
	Sniper->bSteady = true;
	EXPECT_EQ(Sniper->GetPrecisionStepsNeeded(), 1);
	EXPECT_TRUE(Sniper->TryPrecisionShot(Far, false));
}

TEST_F(VornPrecisionShot, TooltipTexts)
{
	struct Case
	{
		float Min, Max;
		int32 Shots;
		float Multiplier;
		int32 SwitchSteps;
		const char* Band;
		const char* Line;
	};
	// A maximum of 0 leaves the band open at the far end, and a minimum of 0 drops the lower bound
	// from the text. Any loss on switching targets adds the words about the same target. With
	// PrecisionShots at 0 the line is empty, though the band is still written.
	const Case Cases[] = {
		{0, 170, 2, 1.5f, 0, "ate 170", "o 2o tiro seguido, ate 170, sai certeiro: dano x1.5"},
		{240, 540, 3, 1.5f, 1, "de 240 a 540", "o 3o tiro seguido no mesmo alvo, de 240 a 540, sai certeiro: dano x1.5"},
		{780, 0, 3, 2.f, 0, "de 780 para longe", "o 3o tiro seguido, de 780 para longe, sai certeiro: dano x2"},
		{0, 450, 0, 1.4f, 0, "ate 450", ""},
	};
	for (const Case& C : Cases)
	{
		FVornUnitStats Stats;
		Stats.PrecisionMinDistance = C.Min;
		Stats.PrecisionMaxDistance = C.Max;
		Stats.PrecisionShots = C.Shots;
		Stats.PrecisionMultiplier = C.Multiplier;
		Settings()->PrecisionTargetSwitchSteps = C.SwitchSteps;
		EXPECT_EQ(VornUnitText::FormatPrecisionBand(Stats), C.Band);
		EXPECT_EQ(VornUnitText::FormatPrecisionShots(Stats), C.Line);
	}
	Settings()->bPrecisionShots = false;
	// The commander's own stats do have precise shots, so it is the setting that empties the text.
	EXPECT_EQ(VornUnitText::FormatPrecisionShots(Commander->Stats), "");
}

TEST_F(VornPrecisionShot, RealAttacksBuildTheRun)
{
	// The commander's own basic attack asks for the run; every second shot at close range is precise.
	Target->GetOrderComponent()->bAutoAttack = false;
	// Undoes what the fixture switched off, so that here the shots come from the order system and
	// not from Fire.
	Commander->GetOrderComponent()->bAutoAttack = true;
	Advance(8.0);
	// At least three shots are required, or the comparison with half of them could hold at 0 and
	// prove nothing.
	EXPECT_GE(Record().Shots, 3);
	EXPECT_GE(Record().PreciseShots, 1);
	// Whole-number division leaves out a last odd shot, which has only counted a step: 5 shots
	// give 2 precise ones.
	EXPECT_EQ(Record().PreciseShots, Record().Shots / 2) << "every second shot";
	EXPECT_TRUE(Log.Contains(" CERTEIRO"));
	EXPECT_TRUE(Log.Contains("Certeiro: " + Commander->GetName() + " acertou"));
	EXPECT_GT(Record().BonusDamage, 0.f);
}
