// The basic attack: phase timings against attack speed, interruptions, the damage roll, critical hits,
// misses in smoke and precision shots, and the entry's refusals.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <cmath>

// Every PrecisionShots-th consecutive shot on one target inside the distance band is precise.
class AVornTestPreciseUnit : public AVornUnitBase
{
	VORN_CLASS(AVornTestPreciseUnit, AVornUnitBase)

public:
	// Shots counted toward the next precise one. Between calls it stays from 0 to PrecisionShots -
	// 1, because the call that reaches PrecisionShots sets it back to 0.
	int32 Steps = 0;
	TWeakObjectPtr<AVornUnitBase> StepTarget;

	// Each call counts as one shot, so it must be asked once per shot. With PrecisionShots = 3 the
	// calls on one target give false, false, true and then start over. The hindrance flag is
	// ignored, so it cannot change the count.
	bool TryPrecisionShot(AVornUnitBase* Target, bool /*bHindered*/) override
	{
		// A setting of zero or less turns precision off. One shot outside the band throws the
		// progress away: after two shots inside and one outside, three more inside are needed.
		if (Stats.PrecisionShots <= 0 || !IsInPrecisionBand(Target))
		{
			Steps = 0;
			return false;
		}
		// The reset comes before the increment, so the shot that switches targets is already
		// number one on the new target.
		if (StepTarget.Get() != Target) Steps = 0;
		StepTarget = Target;
		if (++Steps < Stats.PrecisionShots) return false;
		Steps = 0;
		return true;
	}
};
VORN_IMPLEMENT_CLASS(AVornTestPreciseUnit)

namespace
{
	using FAttrs = UVornAttributeSet;
	// 1/64 is an exact binary fraction, so a clock that adds it up frame after frame gathers no
	// rounding error.
	constexpr float Frame = 1.f / 64.f;
}

// Fighters are driven in two ways. Step goes through AttackUnit and the world tick, so turning,
// phases and cooldown take part. Shoot calls PerformAttack directly with the clock standing still,
// which allows thousands of rolls in a row.
class VornUnitAttack : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		// Seeding after the base set-up keeps random draws made there from shifting the sequence,
		// so tests that measure rates see the same rolls on every run.
		FVornRand::Seed(1234);
	}

	// A unit that only attacks when the test says so: no order component choices, no regeneration.
	AVornUnitBase* SpawnFighter(EVornTeam Team, const FVector& Location, const FUnitSetup& Extra = FUnitSetup(), UClass* Class = nullptr)
	{
		// Zero armour and regeneration make the health lost equal to the damage dealt. Extra runs
		// last, so a test can override these values.
		AVornUnitBase* Unit = SpawnUnit(Team, EVornUnitKind::LaneCreep, Location, nullptr, [&Extra](AVornUnitBase& U) {
			U.Stats.MaxHealth = 10000.f;
			U.Stats.HealthRegen = 0.f;
			U.Stats.Armor = 0.f;
			if (Extra) Extra(U);
		}, Class);
		if (Unit && Unit->GetOrderComponent()) Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}

	// One frame the way the order component drives an engaged unit: the entry, then the world tick.
	void Step(AVornUnitBase* Attacker, AVornUnitBase* Target)
	{
		Attacker->AttackUnit(Target, Frame);
		World->Tick(Frame);
	}

	// Damage the target took from one shot fired now, from full health.
	float Shoot(AVornUnitBase* Attacker, AVornUnitBase* Target)
	{
		// Each shot starts from full health, so the target outlives long series: 400 shots of
		// about 50 would add up to 20000 damage against 10000 health.
		Target->AbilitySystem->SetNumericAttributeBase(FAttrs::GetHealthAttribute(), Target->GetMaxHealth());
		const float Before = Target->GetHealth();
		Attacker->AttackTarget = Target;
		Attacker->PerformAttack();
		return Before - Target->GetHealth();
	}
};

TEST_F(VornUnitAttack, PhaseTimingsScaleWithAttackSpeed)
{
	struct Case
	{
		float AttackSpeed;
		float Windup, Backswing, Interval;
	};
	// The times scale with 100 / AttackSpeed. At 200 the wind-up is 0.4 * 0.5 = 0.2 s. A speed of
	// 10 is raised to 20, a factor of five: 0.4 becomes 2.0, 0.5 becomes 2.5 and 1.7 becomes 8.5.
	const Case Cases[] = {
		{100.f, 0.4f, 0.5f, 1.7f},
		{200.f, 0.2f, 0.25f, 0.85f},
		{10.f, 2.0f, 2.5f, 8.5f}, // counts as 20
	};
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(C.AttackSpeed);
		CreateTestWorld(NM_Standalone);
		AVornUnitBase* Attacker = SpawnFighter(EVornTeam::West, FVector::ZeroVector, [&C](AVornUnitBase& U) { U.Stats.AttackSpeed = C.AttackSpeed; });
		AVornUnitBase* Target = SpawnFighter(EVornTeam::East, FVector(300, 0, 0));
		ASSERT_TRUE(Attacker && Target);
		EXPECT_FLOAT_EQ(Attacker->GetWindupSeconds(), C.Windup);
		EXPECT_FLOAT_EQ(Attacker->GetBackswingSeconds(), C.Backswing);
		EXPECT_FLOAT_EQ(Attacker->GetAttackIntervalSeconds(), C.Interval);

		// Times of the phase changes over two full cycles.
		TArray<double> WindupStarts, Shots, Idles;
		EVornAttackPhase Last = Attacker->AttackPhase;
		// The frame limit covers two intervals and one second more, so a unit that fails to attack
		// cannot hang the loop: for 1.7 s that is 4.4 * 64, or 281 frames. Otherwise the loop ends
		// once the second wind-up has begun, before its shot.
		for (int32 Index = 0; Index < static_cast<int32>((C.Interval * 2.f + 1.f) / Frame) && WindupStarts.size() < 2; ++Index)
		{
			const double Before = Now();
			Attacker->AttackUnit(Target, Frame);
			// The entry starts a wind-up without moving the clock, so the time read before the
			// call is the right one. The other two changes happen inside the tick and take the
			// time after it.
			if (Last == EVornAttackPhase::Idle && Attacker->AttackPhase == EVornAttackPhase::Windup) WindupStarts.push_back(Before);
			Last = Attacker->AttackPhase;
			World->Tick(Frame);
			if (Last == EVornAttackPhase::Windup && Attacker->AttackPhase == EVornAttackPhase::Backswing) Shots.push_back(Now());
			if (Last == EVornAttackPhase::Backswing && Attacker->AttackPhase == EVornAttackPhase::Idle) Idles.push_back(Now());
			Last = Attacker->AttackPhase;
		}
		ASSERT_EQ(WindupStarts.size(), 2u);
		ASSERT_GE(Shots.size(), 1u);
		ASSERT_GE(Idles.size(), 1u);
		EXPECT_NEAR(Shots[0] - WindupStarts[0], C.Windup, Frame);
		EXPECT_NEAR(Idles[0] - Shots[0], C.Backswing, Frame);
		EXPECT_NEAR(WindupStarts[1] - WindupStarts[0], C.Interval, Frame);
		// The interval may come out longer but not shorter. 1.7 s is 108.8 frames, so the next
		// wind-up begins at frame 109 at the earliest.
		EXPECT_GE(WindupStarts[1] - WindupStarts[0] + 1e-6, C.Interval);
		EXPECT_EQ(Attacker->AttackCount, 1);
		EXPECT_TRUE(Log.Contains("Tiro: " + Attacker->GetName()));
	}
}

TEST_F(VornUnitAttack, StunnedWindupCostsNoCooldown)
{
	AVornUnitBase* Attacker = SpawnFighter(EVornTeam::West, FVector::ZeroVector);
	AVornUnitBase* Target = SpawnFighter(EVornTeam::East, FVector(300, 0, 0));
	ASSERT_TRUE(Attacker->AttackUnit(Target, Frame));
	ASSERT_TRUE(Attacker->IsInAttackWindup());
	// The cooldown is charged when the wind-up starts, not when the shot leaves, so an interrupted
	// wind-up has to give it back.
	EXPECT_GT(Attacker->GetAttackCooldownRemaining(), 1.f);

	Attacker->AbilitySystem->AddLooseGameplayTag(TAG_State_Stunned);
	World->Tick(Frame);
	EXPECT_FALSE(Attacker->IsAttacking());
	EXPECT_EQ(Attacker->GetAttackTarget(), nullptr);
	EXPECT_FLOAT_EQ(Attacker->NextAttackTime, 0.f);
	EXPECT_FALSE(Attacker->AttackUnit(Target, Frame)) << "a stunned unit cannot attack";

	Attacker->AbilitySystem->RemoveLooseGameplayTag(TAG_State_Stunned);
	EXPECT_TRUE(Attacker->AttackUnit(Target, Frame));
	EXPECT_TRUE(Attacker->IsInAttackWindup()) << "the cancelled shot left no cooldown behind";
	EXPECT_EQ(Attacker->AttackCount, 0);
}

TEST_F(VornUnitAttack, NewTargetEndsBackswingButWaitsForTheInterval)
{
	AVornUnitBase* Attacker = SpawnFighter(EVornTeam::West, FVector::ZeroVector);
	AVornUnitBase* First = SpawnFighter(EVornTeam::East, FVector(300, 0, 0));
	AVornUnitBase* Second = SpawnFighter(EVornTeam::East, FVector(300, 20, 0));
	while (Attacker->AttackPhase != EVornAttackPhase::Backswing && Now() < 2.0) Step(Attacker, First);
	ASSERT_EQ(Attacker->AttackPhase, EVornAttackPhase::Backswing);
	const float NextTime = Attacker->NextAttackTime;

	// True means that the target is accepted, not that an attack is running, as the next check
	// shows.
	EXPECT_TRUE(Attacker->AttackUnit(Second, Frame));
	EXPECT_FALSE(Attacker->IsAttacking()) << "the backswing ended and the cooldown still runs";
	EXPECT_FLOAT_EQ(Attacker->NextAttackTime, NextTime);
	while (!Attacker->IsAttacking() && Now() < 3.0) Step(Attacker, Second);
	EXPECT_EQ(Attacker->GetAttackTarget(), Second);
	EXPECT_GE(Now() + 1e-6, NextTime - Frame);
}

TEST_F(VornUnitAttack, RefusalsOfTheEntry)
{
	AVornUnitBase* Attacker = SpawnFighter(EVornTeam::West, FVector::ZeroVector);
	AVornUnitBase* Ally = SpawnFighter(EVornTeam::West, FVector(100, 0, 0));
	AVornUnitBase* Nobody = SpawnFighter(EVornTeam::None, FVector(100, 0, 0));
	AVornUnitBase* Far = SpawnFighter(EVornTeam::East, FVector(701, 0, 0)); // range 675 + tolerance 25
	AVornUnitBase* Edge = SpawnFighter(EVornTeam::East, FVector(0, 700, 0));
	AVornUnitBase* Disarmed = SpawnFighter(EVornTeam::West, FVector(0, -100, 0));
	Disarmed->AbilitySystem->AddLooseGameplayTag(TAG_State_Disarmed);

	EXPECT_FALSE(Attacker->AttackUnit(nullptr, Frame));
	EXPECT_FALSE(Attacker->AttackUnit(Attacker, Frame));
	EXPECT_FALSE(Attacker->AttackUnit(Ally, Frame)) << "a healthy ally";
	EXPECT_FALSE(Attacker->AttackUnit(Nobody, Frame)) << "team None";
	EXPECT_FALSE(Attacker->AttackUnit(Far, Frame));
	EXPECT_FALSE(Disarmed->AttackUnit(Edge, Frame));
	EXPECT_FALSE(Attacker->IsAttacking());

	// At the edge of reach, 90 degrees off: the unit turns first and winds up once it faces the target.
	EXPECT_TRUE(Attacker->AttackUnit(Edge, Frame));
	// Turning counts as an accepted attack but not as attacking, so the caller has to keep calling
	// until the wind-up starts.
	EXPECT_FALSE(Attacker->IsAttacking());
	int32 Frames = 1;
	while (!Attacker->IsAttacking() && Frames < 64)
	{
		// The world is not ticked here: the entry itself turns the unit by the time passed in. One
		// call turns 540 / 64 = 8.4375 degrees, so nine calls reach about 75.9 and the tenth
		// passes 78.
		EXPECT_TRUE(Attacker->AttackUnit(Edge, Frame));
		++Frames;
	}
	EXPECT_TRUE(Attacker->IsInAttackWindup());
	// 78 degrees to turn at 540 per second, 8.4 frames of 1/64 s.
	EXPECT_EQ(Frames, 10);
}

TEST_F(VornUnitAttack, DamageRollStaysInItsBandAndNeverBelowZero)
{
	struct Case
	{
		float Damage, Variance, Low, High;
	};
	// Low and High are the damage minus and plus its variance. For 5 and 10 the lower end would be
	// -5 and is clamped to 0.
	const Case Cases[] = {{50.f, 5.f, 45.f, 55.f}, {5.f, 10.f, 0.f, 15.f}};
	for (const Case& C : Cases)
	{
		SCOPED_TRACE(C.Damage);
		AVornUnitBase* Attacker = SpawnFighter(EVornTeam::West, FVector::ZeroVector, [&C](AVornUnitBase& U) {
			U.Stats.AttackDamage = C.Damage;
			U.Stats.AttackDamageVariance = C.Variance;
		});
		AVornUnitBase* Target = SpawnFighter(EVornTeam::East, FVector(300, 0, 0));
		float Lowest = 1e9f, Highest = -1e9f;
		int32 Zeros = 0;
		for (int32 Index = 0; Index < 400; ++Index)
		{
			const float Dealt = Shoot(Attacker, Target);
			Lowest = std::min(Lowest, Dealt);
			Highest = std::max(Highest, Dealt);
			if (Dealt == 0.f) ++Zeros;
		}
		// Near 10000 a float moves in steps of about 0.001, so damage read as a difference of two
		// healths can be slightly off.
		EXPECT_GE(Lowest, C.Low - 0.01f);
		EXPECT_LE(Highest, C.High + 0.01f);
		EXPECT_LT(Lowest, C.Low + 1.f) << "the band is used to its lower end";
		EXPECT_GT(Highest, C.High - 1.f) << "and to its upper end";
		if (C.Low == 0.f)
		{
			EXPECT_GT(Zeros, 100) << "a third of the rolls fall below zero and are clamped";
		}
		// A shot clamped to zero damage still counts as an attack, unlike the missed bullets in
		// the smoke test.
		EXPECT_EQ(Attacker->AttackCount, 400);
	}
}

TEST_F(VornUnitAttack, CriticalHitsAndMissesInSmoke)
{
	AVornUnitBase* Attacker = SpawnFighter(EVornTeam::West, FVector::ZeroVector, [](AVornUnitBase& U) { U.Stats.AttackDamageVariance = 0.f; });
	AVornUnitBase* Target = SpawnFighter(EVornTeam::East, FVector(300, 0, 0));
	const float Base = Attacker->GetAttackDamage();
	const float Multiplier = UVornGameSettings::Get()->CriticalMultiplier;

	// Without Item.Critical no shot is critical.
	for (int32 Index = 0; Index < 50; ++Index) EXPECT_FLOAT_EQ(Shoot(Attacker, Target), Base);
	EXPECT_EQ(Log.Count(" critico"), 0);

	Attacker->AbilitySystem->AddLooseGameplayTag(TAG_Item_Critical);
	// With 2000 shots the standard error of a rate is at most about 0.011, so the limits of 0.04
	// and 0.03 below leave room for chance and still catch a clearly wrong rate.
	constexpr int32 Shots = 2000;
	int32 Criticals = 0;
	for (int32 Index = 0; Index < Shots; ++Index)
	{
		const float Dealt = Shoot(Attacker, Target);
		if (std::fabs(Dealt - Base * Multiplier) < 0.01f)
			++Criticals;
		else
			EXPECT_FLOAT_EQ(Dealt, Base);
	}
	EXPECT_NEAR(static_cast<float>(Criticals) / Shots, UVornGameSettings::Get()->CriticalChance, 0.04f);
	EXPECT_EQ(Log.Count(" critico"), Criticals);

	// In smoke one bullet in five misses; a critical that missed shows as a miss only and deals nothing.
	Log.Clear();
	Target->AbilitySystem->AddLooseGameplayTag(TAG_State_InSmoke);
	int32 Misses = 0;
	for (int32 Index = 0; Index < Shots; ++Index)
		if (Shoot(Attacker, Target) == 0.f) ++Misses;
	EXPECT_NEAR(static_cast<float>(Misses) / Shots, 0.2f, 0.03f);
	EXPECT_EQ(Log.Count(" errou"), Misses);
	EXPECT_EQ(Log.Count(" errou critico"), 0);
	// The terms are the series without the item tag, with it, and in smoke. A missed bullet does
	// not raise the count: 400 misses would give 50 + 2000 + 1600 = 3650.
	EXPECT_EQ(Attacker->AttackCount, 50 + Shots + Shots - Misses);

	// Melee never misses for smoke.
	AVornUnitBase* Knife = SpawnFighter(EVornTeam::West, FVector(0, 50, 0), [](AVornUnitBase& U) {
		U.Stats.AttackDamageType = EVornDamageType::Melee;
	});
	Log.Clear();
	// The target is still in smoke. If a fifth of these blows missed, 200 without a miss would be
	// practically impossible. The knife keeps its variance, so the check asks just for a positive
	// result.
	for (int32 Index = 0; Index < 200; ++Index) EXPECT_GT(Shoot(Knife, Target), 0.f);
	EXPECT_EQ(Log.Count(" errou"), 0);
}

TEST_F(VornUnitAttack, PrecisionShotsEveryNthShotInsideTheBand)
{
	const auto Setup = [](AVornUnitBase& U) {
		U.Stats.AttackDamageVariance = 0.f;
		U.Stats.PrecisionShots = 3;
		U.Stats.PrecisionMinDistance = 200.f;
		U.Stats.PrecisionMaxDistance = 500.f;
		U.Stats.PrecisionMultiplier = 1.5f;
	};
	AVornUnitBase* Sniper = SpawnFighter(EVornTeam::West, FVector::ZeroVector, Setup, AVornTestPreciseUnit::StaticClass());
	AVornUnitBase* Inside = SpawnFighter(EVornTeam::East, FVector(300, 0, 0));
	AVornUnitBase* TooClose = SpawnFighter(EVornTeam::East, FVector(150, 0, 0));
	ASSERT_NE(Cast<AVornTestPreciseUnit>(Sniper), nullptr);
	const float Base = Sniper->GetAttackDamage();

	TArray<float> Dealt;
	for (int32 Index = 0; Index < 6; ++Index) Dealt.push_back(Shoot(Sniper, Inside));
	const TArray<float> Expected = {Base, Base, Base * 1.5f, Base, Base, Base * 1.5f};
	for (size_t Index = 0; Index < Dealt.size(); ++Index) EXPECT_FLOAT_EQ(Dealt[Index], Expected[Index]) << "shot " << Index + 1;
	EXPECT_EQ(Log.Count(" certeiro"), 2);
	// Both units are lane creeps, which the line gives as kind 2, so renumbering the unit kinds
	// changes this text.
	EXPECT_TRUE(Log.Contains("Tiro: " + Sniper->GetName() + " kind=2 alvo_kind=2 dist=300 alcance=675 certeiro"));

	// Each of these shots also sets the count back to 0, so the next shot at the inside target is
	// number one.
	for (int32 Index = 0; Index < 6; ++Index) EXPECT_FLOAT_EQ(Shoot(Sniper, TooClose), Base) << "closer than the band";
	EXPECT_EQ(Log.Count(" certeiro"), 2);

	// In smoke with Item.Critical: a precise shot never misses and takes the larger multiplier, without
	// showing as critical.
	Log.Clear();
	Inside->AbilitySystem->AddLooseGameplayTag(TAG_State_InSmoke);
	Sniper->AbilitySystem->AddLooseGameplayTag(TAG_Item_Critical);
	// The expected damage holds while this multiplier is at least the 1.5 set for precision, since
	// the larger of the two is used.
	const float CriticalMultiplier = UVornGameSettings::Get()->CriticalMultiplier;
	int32 Precise = 0;
	for (int32 Index = 0; Index < 300; ++Index)
	{
		const bool bPreciseShot = (Index + 1) % 3 == 0;
		const float Damage = Shoot(Sniper, Inside);
		// Ordinary shots may miss or be critical at random here, so their damage is not checked.
		if (!bPreciseShot) continue;
		++Precise;
		EXPECT_FLOAT_EQ(Damage, Base * CriticalMultiplier) << "shot " << Index + 1;
	}
	EXPECT_EQ(Log.Count(" certeiro"), Precise);
	EXPECT_EQ(Log.Count("critico certeiro"), 0);
	EXPECT_EQ(Log.Count("errou critico certeiro"), 0);
	EXPECT_EQ(Log.Count("errou certeiro"), 0);
}

TEST_F(VornUnitAttack, TurnTowardStepsByTurnRate)
{
	AVornUnitBase* Unit = SpawnFighter(EVornTeam::West, FVector::ZeroVector, [](AVornUnitBase& U) { U.Stats.TurnRate = 360.f; });
	AVornUnitBase* Tower = SpawnUnit(EVornTeam::West, EVornUnitKind::Structure, FVector(0, 500, 0));
	EXPECT_TRUE(Unit->TurnToward(FVector(500, 0, 0), Frame, 0.f)) << "straight ahead";
	// The point is almost straight above. Its tiny offset in the plane would mean 45 degrees but
	// is too short to give a direction, so the unit keeps its yaw and the height plays no part.
	EXPECT_TRUE(Unit->TurnToward(FVector(0.00005, 0.00005, 300), Frame, 0.f)) << "on the spot";
	EXPECT_DOUBLE_EQ(Unit->GetActorRotation().Yaw, 0.0);

	// A half turn at 360 degrees per second takes 0.5 s.
	int32 Frames = 0;
	while (!Unit->TurnToward(FVector(-500, 0, 0), Frame, 0.f) && Frames < 100) ++Frames;
	// One call turns 360 / 64 = 5.625 degrees, and 180 / 5.625 = 32. The loop counts the calls
	// that returned false, so the one that finished the turn is added.
	EXPECT_EQ(Frames + 1, 32);
	EXPECT_NEAR(std::fabs(Unit->GetActorRotation().Yaw), 180.0, 1e-6);
	EXPECT_DOUBLE_EQ(Unit->GetActorRotation().Pitch, 0.0);

	// Buildings never turn.
	EXPECT_TRUE(Tower->TurnToward(FVector(-500, 500, 0), Frame, 0.f));
	EXPECT_DOUBLE_EQ(Tower->GetActorRotation().Yaw, 0.0);
}

TEST_F(VornUnitAttack, TurnTowardFollowsTheOffsetAsEitherEndMoves)
{
	// Fast enough to finish any turn in one frame, so each aim lands on the offset's own yaw.
	AVornUnitBase* Unit = SpawnFighter(EVornTeam::West, FVector::ZeroVector, [](AVornUnitBase& U) { U.Stats.TurnRate = 1.e6f; });
	struct Case
	{
		FVector UnitAt;
		FVector Point;
		double Yaw;
	};
	const Case Cases[] = {
		{FVector(0, 0, 0), FVector(0, 500, 0), 90.0},
		// The same point again, the unit moved: the offset, not the point, gives the yaw.
		{FVector(0, 1000, 0), FVector(0, 500, 0), -90.0},
		{FVector(0, 1000, 0), FVector(0, 500, 0), -90.0},
		// The same offset from elsewhere.
		{FVector(300, 300, 0), FVector(300, -200, 0), -90.0},
		{FVector(300, 300, 0), FVector(-200, 300, 0), 180.0},
		{FVector(300, 300, 0), FVector(800, 800, 0), 45.0},
	};
	for (const Case& C : Cases)
	{
		Unit->SetActorLocation(FVector(C.UnitAt.X, C.UnitAt.Y, Unit->GetActorLocation().Z));
		Unit->TurnToward(C.Point, Frame, 0.f);
		// Unwinding the difference makes a yaw of -180 equal to one of 180.
		EXPECT_NEAR(FMath::UnwindDegrees(Unit->GetActorRotation().Yaw - C.Yaw), 0.0, 1e-6) << C.UnitAt.ToString() << " toward " << C.Point.ToString();
		// At this rate one call may turn 15625 degrees, so the call before has already finished
		// the turn. The small tolerance covers rounding of the yaw.
		EXPECT_TRUE(Unit->TurnToward(C.Point, Frame, 1e-6f)) << "already facing";
	}
}
