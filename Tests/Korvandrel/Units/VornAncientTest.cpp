// The command post: shield stages from its side's standing tier-4 bunkers, invulnerability, and the
// gun's warm-up against commanders.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornDefenseTank.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/VornGameSettings.h"

// Puts a command post into a test world and checks when damage reaches it and how its own damage
// grows. The shield test removes bunkers one at a time and lets world time pass, because the stage
// is read after a tick and not straight after a death. The warm-up test calls the attack hooks by
// hand in a fixed order: look at the effect, ask for the damage, then report the hit. Kill and Hit
// both deal pure damage and differ in amount: one is meant to destroy, the other to probe.
class VornAncient : public FVornTestWorld
{
protected:
	// The unit kind comes from the class default object, so kind and class cannot disagree. Tier
	// is set in the callback, and only on structures other than the post; for those units the
	// argument has no effect.
	template <class T> T* Spawn(EVornTeam Team, const FVector& Location, int32 Tier = 1)
	{
		return static_cast<T*>(SpawnUnit(Team, GetDefault<T>()->UnitKind, Location, nullptr,
			[Tier](AVornUnitBase& Unit) {
				if (AVornStructure* Structure = Cast<AVornStructure>(&Unit); Structure && !Unit.IsA<AVornAncient>()) Structure->Tier = Tier;
			},
			T::StaticClass()));
	}

	static void Kill(AVornUnitBase* Unit)
	{
		FVornDamageInfo Blow;
		Blow.Amount = 1e6f;
		Blow.Type = EVornDamageType::Pure;
		Unit->ReceiveDamage(Blow);
	}

	static FVornDamageInfo Hit(float Amount)
	{
		FVornDamageInfo Info;
		Info.Amount = Amount;
		Info.Type = EVornDamageType::Pure;
		return Info;
	}
};

TEST_F(VornAncient, ShieldStageFollowsTheStandingTierFourBunkers)
{
	// Only First and Second may count. The others each miss one condition: tier 3, the other side,
	// or a tier-4 unit that is a tank or a turret.
	AVornAncient* Post = Spawn<AVornAncient>(EVornTeam::West, FVector::ZeroVector);
	AVornStructure* First = Spawn<AVornStructure>(EVornTeam::West, FVector(1500, 0, 0), 4);
	AVornStructure* Second = Spawn<AVornStructure>(EVornTeam::West, FVector(-1500, 0, 0), 4);
	Spawn<AVornStructure>(EVornTeam::West, FVector(0, 1500, 0), 3);
	Spawn<AVornStructure>(EVornTeam::East, FVector(0, -1500, 0), 4);
	Spawn<AVornDefenseTank>(EVornTeam::West, FVector(0, 2500, 0), 4);
	Spawn<AVornTurret>(EVornTeam::West, FVector(0, -2500, 0), 4);
	Advance(0.5);

	// The steps build on each other: two bunkers give stage 2, one gives stage 1, none gives stage
	// 0, and only then does the probe hit cost health.
	struct FStep
	{
		AVornStructure* Falls;
		uint8 Stage;
		bool bTakesDamage;
	} Steps[] = {{nullptr, 2, false}, {First, 1, false}, {Second, 0, true}};
	for (const FStep& Step : Steps)
	{
		if (Step.Falls) Kill(Step.Falls);
		Advance(0.5);
		SCOPED_TRACE(static_cast<int32>(Step.Stage));
		EXPECT_EQ(Post->ShieldStage, Step.Stage);
		const float Before = Post->GetHealth();
		Post->ReceiveDamage(Hit(100.f));
		EXPECT_EQ(Post->GetHealth() < Before, Step.bTakesDamage);
	}
	EXPECT_TRUE(Log.Contains("Posto: escudo de VornAncient_0 1 -> 0 (0 bunker(s) T4 de pe)"));
}

TEST_F(VornAncient, ShieldSwitchedOffNeverProtects)
{
	// Switched off before the post spawns. The two tier-4 bunkers below would otherwise give stage
	// 2.
	Settings()->bCommandPostShield = false;
	AVornAncient* Post = Spawn<AVornAncient>(EVornTeam::East, FVector::ZeroVector);
	Spawn<AVornStructure>(EVornTeam::East, FVector(1500, 0, 0), 4);
	Spawn<AVornStructure>(EVornTeam::East, FVector(-1500, 0, 0), 4);
	Advance(0.5);
	EXPECT_EQ(Post->ShieldStage, 0);
	const float Before = Post->GetHealth();
	Post->ReceiveDamage(Hit(100.f));
	EXPECT_LT(Post->GetHealth(), Before);
}

TEST_F(VornAncient, WarmupGrowsOnQuickHitsOnCommandersOnly)
{
	AVornAncient* Post = Spawn<AVornAncient>(EVornTeam::West, FVector::ZeroVector);
	// The post must not fire by itself, or its own hits would add stacks between the calls below.
	Post->OrderComponent->bAutoAttack = false;
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(500, 0, 0));
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(0, 500, 0));
	bool bCritical = false;
	// Each hit on the commander adds 15 percent, up to five stacks: after three hits 100 becomes
	// 145, and the seventh entry repeats 1.75 to prove the cap.
	const float Expected[] = {1.f, 1.15f, 1.30f, 1.45f, 1.60f, 1.75f, 1.75f};
	const EVornShotFX Shots[] = {EVornShotFX::CommandPost, EVornShotFX::CommandPostWarm1, EVornShotFX::CommandPostWarm2,
		EVornShotFX::CommandPostWarm3, EVornShotFX::CommandPostWarm4, EVornShotFX::CommandPostWarm5, EVornShotFX::CommandPostWarm5};
	for (int32 Index = 0; Index < 7; ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_EQ(Post->GetShotFX(Commander), Shots[Index]);
		EXPECT_NEAR(Post->ModifyAttackDamage(Commander, 100.f, bCritical), 100.f * Expected[Index], 1e-3);
		// A creep neither uses nor adds stacks.
		EXPECT_FLOAT_EQ(Post->ModifyAttackDamage(Creep, 100.f, bCritical), 100.f);
		EXPECT_EQ(Post->GetShotFX(Creep), EVornShotFX::CommandPost);
		Post->OnAttackHit(Creep, 100.f);
		Post->OnAttackHit(Commander, 100.f);
		Advance(2.0);
	}
	// With the 2 s from the last loop pass this makes 3.125 s since the last hit, while the 2 s
	// gaps inside the loop kept the stacks.
	Advance(1.125);
	EXPECT_EQ(Post->GetWarmupStacks(), 0) << "3.1 s without a hit restarts the warm-up";
	EXPECT_FLOAT_EQ(Post->ModifyAttackDamage(Commander, 100.f, bCritical), 100.f);
}
