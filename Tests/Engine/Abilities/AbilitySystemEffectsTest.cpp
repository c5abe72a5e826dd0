// Effects on the ability-system component: aggregation, executions, durations, periods, stacking,
// set-by-caller values, removal and queries.
#include "AbilitySystemTestTypes.h"

#include "Engine/Abilities/AbilitySystemLog.h"

#include <cmath>

namespace
{
	using FAttrs = UAbilityTestAttributeSet;
}

// Fixture without additions; the tests lean on inherited helpers. ApplyTimed takes the target
// component, effect class, duration in seconds, magnitude and optionally a source unit. Advance
// moves world time, Now reads it and Speed gives the current MoveSpeed. Unit starts with 100
// health, 300 speed and 0 armor, which the expected numbers below build on.
class AbilitySystemEffects : public FAbilitySystemTestBase
{
};

// The combined factor is 1 plus the sum of (factor - 1). For 0.7 and 1.2 that is 1 - 0.3 + 0.2 =
// 0.9, so 300 becomes 270. For 1.2 and 1.3 it is 1.5 and gives 450, where compounding would give
// 468. The flat bonus goes in first: (300 + 50) * 0.7 = 245, not 300 * 0.7 + 50 = 260.
TEST_F(AbilitySystemEffects, MultiplyAdditiveFactorsAddTheirExcessOverOne)
{
	struct Case
	{
		const char* Name;
		TArray<float> Factors;
		float FlatBonus;
		float Expected;
	};
	// Base MoveSpeed 300; flat bonuses add before the factors apply.
	const Case Cases[] = {
		{"none", {}, 0.f, 300.f},
		{"slow alone", {0.6f}, 0.f, 180.f},
		{"slow 0.7 with bonus 1.2 gives 0.9", {0.7f, 1.2f}, 0.f, 270.f},
		{"two bonuses add, not compound", {1.2f, 1.3f}, 0.f, 450.f},
		{"two halves cancel to zero", {0.5f, 0.5f}, 0.f, 0.f},
		{"flat bonus before the factor", {0.7f}, 50.f, 245.f},
	};
	for (const Case& C : Cases)
	{
		// The effects last 10 s and no time passes between cases, so the handles are kept to
		// remove them by hand; otherwise one case would leak into the next.
		TArray<FActiveGameplayEffectHandle> Handles;
		for (float Factor : C.Factors) Handles.push_back(ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 10.f, Factor));
		// FlatBonus only decides whether UGE_TestFlatSpeed is applied; its value is not passed on.
		// A case therefore has to name the amount the effect itself adds, which is 50.
		if (C.FlatBonus != 0.f)
			Handles.push_back(ASC->ApplyGameplayEffectToSelf(GetDefault<UGE_TestFlatSpeed>(), 1.f, ASC->MakeEffectContext()));
		EXPECT_NEAR(Speed(), C.Expected, 1e-3) << C.Name;
		// The modifiers change the current value while the base stays at 300, which is what lets
		// removal restore it.
		EXPECT_FLOAT_EQ(ASC->GetNumericAttributeBase(FAttrs::GetMoveSpeedAttribute()), 300.f) << C.Name;
		for (const FActiveGameplayEffectHandle& H : Handles) EXPECT_TRUE(ASC->RemoveActiveGameplayEffect(H)) << C.Name;
		EXPECT_FLOAT_EQ(Speed(), 300.f) << C.Name << ": removal restores the base";
	}
}

TEST_F(AbilitySystemEffects, AddBaseModifiesCurrentValueOnTopOfAChangingBase)
{
	FGameplayEffectSpecHandle Spec = ASC->MakeOutgoingSpec(UGE_TestArmorPassive::StaticClass(), 1.f, ASC->MakeEffectContext());
	// The effect reads its amount from the spec by name. The base stays 0 and the current value
	// becomes 0 + 4.
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Magnitude, 4.f);
	const FActiveGameplayEffectHandle Handle = ASC->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_FLOAT_EQ(Set->GetArmor(), 4.f);
	EXPECT_FLOAT_EQ(ASC->GetNumericAttributeBase(FAttrs::GetArmorAttribute()), 0.f);

	// A new base keeps the modifier on top; the setter of the set goes through the component.
	Set->SetArmor(10.f);
	// SetArmor wrote 10 as the base, and the running modifier was added again: 10 + 4 = 14. After
	// removal the base alone remains.
	EXPECT_FLOAT_EQ(Set->GetArmor(), 14.f);
	ASC->RemoveActiveGameplayEffect(Handle);
	EXPECT_FLOAT_EQ(Set->GetArmor(), 10.f);
	// Infinite effects never expire.
	Advance(30.0, 1.f);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0);
}

TEST_F(AbilitySystemEffects, InstantEffectChangesBaseAndReportsTheExecution)
{
	AAbilityTestActor* Attacker = SpawnUnit("Attacker");
	TArray<FOnAttributeChangeData> Changes;
	bool bSawModData = false;
	// Both captures are by reference, so Changes and bSawModData must live as long as changes are
	// reported. GEModData is tested during the callback and not later through the stored copies.
	ASC->GetGameplayAttributeValueChangeDelegate(FAttrs::GetHealthAttribute()).AddLambda([&](const FOnAttributeChangeData& Change) {
		Changes.push_back(Change);
		bSawModData = bSawModData || Change.GEModData != nullptr;
	});

	FGameplayEffectContextHandle Context = Attacker->AbilitySystem->MakeEffectContext();
	FGameplayEffectSpecHandle Spec = Attacker->AbilitySystem->MakeOutgoingSpec(UGE_TestInstantHealth::StaticClass(), 1.f, Context);
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Magnitude, -30.f);
	// Attacker's component makes and sends the spec while ASC receives it, so the execution must
	// name Attacker as instigator although the health change happens on Unit: 100 - 30 = 70.
	const FActiveGameplayEffectHandle Handle = Attacker->AbilitySystem->ApplyGameplayEffectSpecToTarget(*Spec.Data, ASC);

	EXPECT_FALSE(Handle.IsValid()) << "an instant effect leaves no active effect";
	// The handle answers two questions: IsValid tells whether an active effect can be looked up,
	// WasSuccessfullyApplied whether the application worked. An instant effect gives false and
	// true, so testing IsValid alone would take it for a failure.
	EXPECT_TRUE(Handle.WasSuccessfullyApplied());
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0);
	EXPECT_FLOAT_EQ(ASC->GetNumericAttributeBase(FAttrs::GetHealthAttribute()), 70.f);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 70.f);
	ASSERT_EQ(Set->Executions.size(), 1u);
	EXPECT_EQ(Set->Executions[0].Attribute, "Health");
	EXPECT_FLOAT_EQ(Set->Executions[0].Magnitude, -30.f);
	EXPECT_EQ(Set->Executions[0].Instigator, Attacker);
	EXPECT_EQ(Set->Executions[0].EffectName, "GE_TestInstantHealth");
	ASSERT_EQ(Changes.size(), 1u);
	EXPECT_FLOAT_EQ(Changes[0].OldValue, 100.f);
	EXPECT_FLOAT_EQ(Changes[0].NewValue, 70.f);
	EXPECT_TRUE(bSawModData);

	// The current value is clamped by PreAttributeChange; the base is not.
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Magnitude, 80.f);
	// The same spec is used again with its magnitude overwritten. The base goes from 70 to 150,
	// while the current value stops at 100.
	ASC->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	EXPECT_FLOAT_EQ(ASC->GetNumericAttributeBase(FAttrs::GetHealthAttribute()), 150.f);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 100.f);
	// A write that leaves the current value where it is tells nobody.
	Set->SetHealth(120.f);
	// The two changes are 100 to 70 and 70 to 100. Setting 120 moves the base, but the clamped
	// current value stays at 100 and no third change is reported.
	EXPECT_EQ(Changes.size(), 2u);
}

TEST_F(AbilitySystemEffects, DurationExpiresOnWorldTimeWithItsTags)
{
	const FActiveGameplayEffectHandle Handle = ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 2.f, 0.5f);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	EXPECT_FLOAT_EQ(Speed(), 150.f);

	Advance(1.5);
	const FActiveGameplayEffect* Effect = ASC->GetActiveGameplayEffect(Handle);
	ASSERT_NE(Effect, nullptr);
	EXPECT_DOUBLE_EQ(Effect->StartWorldTime, 0.0);
	EXPECT_NEAR(Effect->GetTimeRemaining(Now()), 0.5f, 1e-4);
	const TArray<float> Remaining = ASC->GetActiveEffectsTimeRemaining(FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(TAG_ASTest_Slowed.GetTag()));
	ASSERT_EQ(Remaining.size(), 1u);
	EXPECT_NEAR(Remaining[0], 0.5f, 1e-4);

	// 1.5 + 0.375 = 1.875 s, and the next 0.125 lands on 2 s exactly. These steps are binary
	// fractions, so they add up without rounding and the boundary can be tested sharply.
	Advance(0.375);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed)) << "still on at 1.875 s";
	Advance(0.125);
	EXPECT_EQ(ASC->GetActiveGameplayEffect(Handle), nullptr) << "gone at 2 s";
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	EXPECT_FLOAT_EQ(Speed(), 300.f);

	// Time dilation stretches nothing but the clock: the effect lasts 2 world seconds.
	World->SetTimeDilation(0.5f);
	ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 2.f, 0.5f);
	// At half speed a 0.25 s tick adds 0.125 world seconds, so 15 ticks make 1.875 and the
	// sixteenth reaches 2.
	for (int i = 0; i < 15; ++i) World->Tick(0.25f);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1) << "1.875 world seconds in";
	World->Tick(0.25f);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0);
}

TEST_F(AbilitySystemEffects, PeriodicEffectTicksAfterEachPeriodAndNotBeyondItsEnd)
{
	AAbilityTestActor* Attacker = SpawnUnit("Attacker");
	// Attacker is passed as the source so that ticks long after the application can still be
	// checked for the right instigator.
	ApplyTimed(ASC, UGE_TestBurn::StaticClass(), 3.f, 20.f, Attacker);
	EXPECT_TRUE(Set->DamageTaken.empty()) << "nothing on application";
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Burning));
	EXPECT_FLOAT_EQ(Set->GetMoveSpeed(), 300.f);

	// Stops just short of the 1 s period; the next 0.125 completes it.
	Advance(0.875);
	EXPECT_TRUE(Set->DamageTaken.empty());
	Advance(0.125);
	ASSERT_EQ(Set->DamageTaken.size(), 1u) << "first tick one period after application";
	EXPECT_EQ(Set->Executions.back().Instigator, Attacker);
	EXPECT_DOUBLE_EQ(Set->Executions.back().WorldTime, 1.0);
	Advance(2.0);
	EXPECT_EQ(Set->DamageTaken.size(), 3u) << "ticks at 1, 2 and 3 s, the last with the expiry";
	// Three ticks of 20 take health from 100 to 40. The damage arrives through IncomingDamage,
	// which must read 0 again afterwards.
	EXPECT_FLOAT_EQ(Set->GetHealth(), 40.f);
	EXPECT_FLOAT_EQ(Set->GetIncomingDamage(), 0.f);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Burning));

	// One long frame runs exactly the periods that fit in the effect.
	Set->DamageTaken.clear();
	ApplyTimed(ASC, UGE_TestBurn::StaticClass(), 3.f, 5.f);
	// A single 10 s frame spans more than the effect's life: it has to catch up on the ticks at 1,
	// 2 and 3 s and must not run ten.
	World->Tick(10.f);
	EXPECT_EQ(Set->DamageTaken.size(), 3u);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0);
}

TEST_F(AbilitySystemEffects, PeriodicEffectCanExecuteOnApplication)
{
	// Starts low so that the clamp at 100 cannot hide a heal: 10, then 15 on application, 20 at 1
	// s and 25 at 2 s.
	Set->SetHealth(10.f);
	ApplyTimed(ASC, UGE_TestHealOnApplication::StaticClass(), 2.f, 5.f);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 15.f) << "executed at once";
	Advance(1.0);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 20.f);
	Advance(1.0);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 25.f) << "application, 1 s and 2 s";
	// Two more seconds would show a tick that outlived the effect.
	Advance(2.0);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 25.f);
}

TEST_F(AbilitySystemEffects, ReapplicationKeepsOrResetsThePeriodAsTheStackingSays)
{
	struct Case
	{
		UClass* Effect;
		double ExpectedFirstTick;
	};
	// Applied at 0 for 3 s, applied again at 0.5 s for 3 s (one stack, duration refreshed to end at 3.5 s).
	const Case Cases[] = {
		{UGE_TestBurn::StaticClass(), 1.0},
		{UGE_TestBurnResetPeriod::StaticClass(), 1.5},
	};
	for (const Case& C : Cases)
	{
		// Drops the ticks of the previous case, so front() below is the first tick of this one.
		Set->Executions.clear();
		// The second case starts later on the same world clock, so tick times are compared
		// relative to this.
		const double Start = Now();
		const FActiveGameplayEffectHandle First = ApplyTimed(ASC, C.Effect, 3.f, 1.f);
		Advance(0.5);
		const FActiveGameplayEffectHandle Second = ApplyTimed(ASC, C.Effect, 3.f, 1.f);
		// Equal handles mean the second application joined the running effect instead of adding
		// one. With the period kept, the first tick falls at 1 s; with a reset it falls one period
		// after the reapplication, 0.5 + 1 = 1.5 s.
		EXPECT_EQ(First, Second) << C.Effect->GetName();
		EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1);
		// Reaches 4 s after the start, past the refreshed end at 3.5 s.
		Advance(3.5);
		ASSERT_FALSE(Set->Executions.empty()) << C.Effect->GetName();
		EXPECT_DOUBLE_EQ(Set->Executions.front().WorldTime - Start, C.ExpectedFirstTick) << C.Effect->GetName();
		EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0) << C.Effect->GetName() << ": ended 3.5 s after the start";
		Advance(1.0);
	}
}

TEST_F(AbilitySystemEffects, StackLimitOneRefreshesTheRunningEffect)
{
	const FActiveGameplayEffectHandle First = ApplyTimed(ASC, UGE_TestSlowRefresh::StaticClass(), 2.f, 0.6f);
	Advance(1.0);
	// Uses a stronger slow than the first so the result tells them apart: 300 * 0.5 = 150 if it
	// replaced the old one, 180 if the old one stayed, and 30 if both counted.
	const FActiveGameplayEffectHandle Second = ApplyTimed(ASC, UGE_TestSlowRefresh::StaticClass(), 2.f, 0.5f);
	EXPECT_EQ(First, Second);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1);
	EXPECT_EQ(ASC->GetCurrentStackCount(First), 1);
	EXPECT_FLOAT_EQ(Speed(), 150.f) << "the second application's magnitude";
	const FActiveGameplayEffect* Effect = ASC->GetActiveGameplayEffect(First);
	ASSERT_NE(Effect, nullptr);
	// The refresh moved the start from 0 to 1 s, so the effect now ends at 3 s.
	EXPECT_DOUBLE_EQ(Effect->StartWorldTime, 1.0);
	EXPECT_EQ(ASC->GetTagCount(TAG_ASTest_Slowed), 1);

	// Now at 2.5 s, where the first application alone would have ended at 2 s.
	Advance(1.5);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed)) << "past the first slow's end";
	Advance(0.5);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	EXPECT_FLOAT_EQ(Speed(), 300.f);

	// Without stacking two applications are two effects, each with its own timer.
	ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 1.f, 0.9f);
	ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 2.f, 0.9f);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 2);
	// The tag is counted per effect, so it stays on the component until the count falls to 0, when
	// the longer slow ends.
	EXPECT_EQ(ASC->GetTagCount(TAG_ASTest_Slowed), 2);
	Advance(1.0);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed)) << "until the last one ends";
	Advance(1.0);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));
}

TEST_F(AbilitySystemEffects, MissingSetByCallerValueCountsAsZeroWithOneWarning)
{
	FTestLogSink Log;
	// The spec is left without a magnitude on purpose. The empty context handle shows that an
	// application does not need an instigator.
	FGameplayEffectSpecHandle Spec = ASC->MakeOutgoingSpec(UGE_TestArmorPassive::StaticClass(), 1.f, FGameplayEffectContextHandle());
	const FActiveGameplayEffectHandle Handle = ASC->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	EXPECT_TRUE(Handle.IsValid());
	EXPECT_FLOAT_EQ(Set->GetArmor(), 0.f);
	EXPECT_EQ(Log.Count("GE_TestArmorPassive: set-by-caller magnitude Data.Magnitude was not set; using 0"), 1);
	// The broader text is counted too, so a second warning in other words would fail the test.
	EXPECT_EQ(Log.Count("set-by-caller"), 1);

	// A periodic effect evaluates once per application, not once per period.
	Log.Clear();
	FGameplayEffectSpecHandle Burn = ASC->MakeOutgoingSpec(UGE_TestBurn::StaticClass(), 1.f, FGameplayEffectContextHandle());
	// Duration is given and magnitude is left out, so the effect runs its three periods with a
	// value of 0. One warning shows that the value was settled at application, and zero damage is
	// not recorded as a hit.
	Burn.Data->SetSetByCallerMagnitude(AbilityTestNames::Duration, 3.f);
	ASC->ApplyGameplayEffectSpecToSelf(*Burn.Data);
	Advance(3.0);
	EXPECT_EQ(Log.Count("Data.Magnitude was not set"), 1);
	EXPECT_TRUE(Set->DamageTaken.empty());

	// Quiet lookups with a default.
	EXPECT_FLOAT_EQ(Spec.Data->GetSetByCallerMagnitude(AbilityTestNames::Magnitude, false, 7.f), 7.f);
	// Still the one warning from the burn, so the lookup above returned its default of 7 without
	// logging; its false argument turns the warning off.
	EXPECT_EQ(Log.Count("set-by-caller"), 1);
}

TEST_F(AbilitySystemEffects, TimedEffectWithoutPositiveDurationIsRefused)
{
	// It would have no timer to end it and stay forever.
	FTestLogSink Log;
	FGameplayEffectSpecHandle Spec = ASC->MakeOutgoingSpec(UGE_TestSlow::StaticClass(), 1.f, FGameplayEffectContextHandle());
	// Magnitude is set and duration is not, so the refusal can only come from the missing
	// duration, which reads as 0.
	Spec.Data->SetSetByCallerMagnitude(AbilityTestNames::Magnitude, 0.5f);
	EXPECT_FALSE(ASC->ApplyGameplayEffectSpecToSelf(*Spec.Data).WasSuccessfullyApplied());
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));
	EXPECT_FLOAT_EQ(Speed(), 300.f);
	EXPECT_TRUE(Log.Contains("GE_TestSlow not applied: duration 0 is not above 0", ELogVerbosity::Warning));
	EXPECT_FALSE(ApplyTimed(ASC, UGE_TestSlow::StaticClass(), -1.f, 0.5f).IsValid());
}

TEST_F(AbilitySystemEffects, RemovalByHandleAndByGrantedTags)
{
	EXPECT_FALSE(ASC->RemoveActiveGameplayEffect(FActiveGameplayEffectHandle()));
	// A number that belongs to no effect here: a handle that looks valid must fail as quietly as
	// the unset one above.
	EXPECT_FALSE(ASC->RemoveActiveGameplayEffect(FActiveGameplayEffectHandle(987654)));

	const FActiveGameplayEffectHandle Slow = ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 5.f, 0.5f);
	const FActiveGameplayEffectHandle Stun = ApplyTimed(ASC, UGE_TestStun::StaticClass(), 5.f, 0.f);
	const FActiveGameplayEffectHandle Burn = ApplyTimed(ASC, UGE_TestBurn::StaticClass(), 5.f, 1.f);
	int32 Removed = 0;
	// Added after the three applications and before the first removal. The final count of 3 is the
	// slow by handle plus the stun and the burn by tag; failed removals do not notify.
	ASC->OnAnyGameplayEffectRemovedDelegate().AddLambda([&Removed](const FActiveGameplayEffect&) { ++Removed; });

	EXPECT_TRUE(ASC->RemoveActiveGameplayEffect(Slow));
	EXPECT_FALSE(ASC->RemoveActiveGameplayEffect(Slow)) << "a second removal finds nothing";
	EXPECT_FLOAT_EQ(Speed(), 300.f);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_ASTest_Slowed));

	// By parent tag: "ASTest.State" covers the stun and the burn.
	const FGameplayTag StateRoot = FGameplayTag::RequestGameplayTag("ASTest.State");
	// No active effect grants this tag, so nothing is removed and the stun and burn remain for the
	// next call.
	EXPECT_EQ(ASC->RemoveActiveEffectsWithGrantedTags(TAG_ASTest_Silenced.GetTag()), 0);
	EXPECT_EQ(ASC->RemoveActiveEffectsWithGrantedTags(StateRoot), 2);
	EXPECT_EQ(ASC->GetActiveGameplayEffect(Stun), nullptr);
	EXPECT_EQ(ASC->GetActiveGameplayEffect(Burn), nullptr);
	EXPECT_EQ(Removed, 3);
	EXPECT_EQ(ASC->GetTagCount(StateRoot), 0);
	// Timers of removed effects are gone with them.
	Advance(6.0);
	EXPECT_TRUE(Set->DamageTaken.empty());
}

TEST_F(AbilitySystemEffects, QueriesAndEnumerationByClass)
{
	ApplyTimed(ASC, UGE_TestStun::StaticClass(), 1.f, 0.f);
	Advance(0.5);
	// The second stun starts at 0.5 s and runs beside the first, leaving 0.5 s and 2 s. The order
	// of the results is not relied on, hence the minimum and maximum.
	ApplyTimed(ASC, UGE_TestStun::StaticClass(), 2.f, 0.f);
	ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 4.f, 0.75f);

	TArray<float> Remaining = ASC->GetActiveEffectsTimeRemaining(FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(TAG_ASTest_Stunned.GetTag()));
	ASSERT_EQ(Remaining.size(), 2u);
	EXPECT_NEAR(*std::max_element(Remaining.begin(), Remaining.end()), 2.f, 1e-4) << "the longer stun";
	EXPECT_NEAR(*std::min_element(Remaining.begin(), Remaining.end()), 0.5f, 1e-4);
	// One effect must grant both tags to match. The stun and the slow are separate effects, so the
	// component having both tags is not enough.
	EXPECT_EQ(ASC->GetActiveEffectsWithAllTags({TAG_ASTest_Stunned, TAG_ASTest_Slowed}).size(), 0u);
	EXPECT_EQ(ASC->GetActiveEffectsWithAllTags(TAG_ASTest_Slowed.GetTag()).size(), 1u);
	EXPECT_EQ(ASC->GetGameplayEffectCount(UGE_TestStun::StaticClass(), nullptr), 2);

	int32 Stuns = 0;
	for (const FActiveGameplayEffect& Effect : ASC->GetActiveGameplayEffects())
	{
		// Skips the stuns, so despite its name Stuns counts the slow effects, of which there is
		// one.
		if (Effect.Spec.Def->GetClass() != UGE_TestSlow::StaticClass()) continue;
		EXPECT_DOUBLE_EQ(Effect.StartWorldTime, 0.5);
		EXPECT_FLOAT_EQ(Effect.Spec.GetSetByCallerMagnitude(AbilityTestNames::Magnitude, false), 0.75f);
		EXPECT_FLOAT_EQ(Effect.GetDuration(), 4.f);
		++Stuns;
	}
	EXPECT_EQ(Stuns, 1);
	// An empty query matches nothing.
	EXPECT_TRUE(ASC->GetActiveEffects(FGameplayEffectQuery()).empty());
}

TEST_F(AbilitySystemEffects, ContextCarriesInstigatorCauserAndSourceObject)
{
	AAbilityTestActor* Source = SpawnUnit("Source");
	const FGameplayEffectContextHandle Default = ASC->MakeEffectContext();
	EXPECT_EQ(Default.GetInstigator(), Unit);
	EXPECT_EQ(Default.GetEffectCauser(), Unit);
	EXPECT_EQ(Default.GetInstigatorAbilitySystemComponent(), ASC);

	FGameplayEffectContextHandle Context = ASC->MakeEffectContext();
	// Replaces the instigator that MakeEffectContext filled in. The null causer is kept as null
	// and does not fall back to Source, while the instigator's component follows Source.
	Context.AddInstigator(Source, nullptr);
	Context.AddSourceObject(Source);
	EXPECT_EQ(Context.GetInstigator(), Source);
	EXPECT_EQ(Context.GetEffectCauser(), nullptr);
	EXPECT_EQ(Context.GetInstigatorAbilitySystemComponent(), Source->AbilitySystem);
	EXPECT_EQ(Context.GetSourceObject(), Source);
	// A destroyed instigator reads as none rather than dangling.
	Source->Destroy();
	EXPECT_EQ(Context.GetInstigator(), nullptr);
	// Without an effect class there is nothing to build, and the result is an invalid handle that
	// callers must test before using Data.
	EXPECT_FALSE(ASC->MakeOutgoingSpec(nullptr, 1.f, Context).IsValid());
}

TEST_F(AbilitySystemEffects, ClientsApplyNothing)
{
	// On a simulated proxy the application is refused as a whole, and no active effect is left
	// behind.
	Unit->SetRole(ROLE_SimulatedProxy);
	EXPECT_FALSE(ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 2.f, 0.5f).WasSuccessfullyApplied());
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0);
	ASC->SetReplicationMode(EGameplayEffectReplicationMode::Mixed);
	EXPECT_EQ(ASC->GetReplicationMode(), EGameplayEffectReplicationMode::Mixed);
}

TEST_F(AbilitySystemEffects, RepNotifyHandsTheServerValueToListeners)
{
	// What replication does on a client: it writes the field, then calls the set's rep-notify.
	TArray<std::pair<float, float>> Changes;
	ASC->GetGameplayAttributeValueChangeDelegate(FAttrs::GetMoveSpeedAttribute()).AddLambda([&Changes](const FOnAttributeChangeData& Change) {
		Changes.emplace_back(Change.OldValue, Change.NewValue);
	});
	const FGameplayAttributeData Old = Set->MoveSpeed;
	// Writing the field directly bypasses the component, so no listener hears of it until
	// NotifyAttributeReplicated runs. The copy in Old is taken first because it supplies the old
	// value of 300 for the change.
	Set->MoveSpeed = FGameplayAttributeData(250.f);
	Set->NotifyAttributeReplicated(FAttrs::GetMoveSpeedAttribute(), Set->MoveSpeed, Old);
	ASSERT_EQ(Changes.size(), 1u);
	EXPECT_FLOAT_EQ(Changes[0].first, 300.f);
	EXPECT_FLOAT_EQ(Changes[0].second, 250.f);

	// With the effects known here (the owner in Mixed mode) the current value follows the new base.
	ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 5.f, 0.5f);
	// The slow itself reported 250 to 125; clearing leaves the replicated change as the one entry
	// to check.
	Changes.clear();
	const FGameplayAttributeData Before = Set->MoveSpeed;
	FGameplayAttributeData Received;
	// Base and current value arrive as a pair that fits the running slow, 400 * 0.5 = 200. The
	// factor must not be applied to 200 again, which would give 100.
	Received.SetBaseValue(400.f);
	Received.SetCurrentValue(200.f);
	Set->MoveSpeed = Received;
	Set->NotifyAttributeReplicated(FAttrs::GetMoveSpeedAttribute(), Set->MoveSpeed, Before);
	EXPECT_FLOAT_EQ(Set->GetMoveSpeed(), 200.f);
	ASSERT_EQ(Changes.size(), 1u);
	EXPECT_FLOAT_EQ(Changes[0].first, 125.f);
	EXPECT_FLOAT_EQ(Changes[0].second, 200.f);
}

TEST_F(AbilitySystemEffects, DestroyedUnitLeavesNoTimersBehind)
{
	ApplyTimed(ASC, UGE_TestBurn::StaticClass(), 3.f, 10.f);
	ApplyTimed(ASC, UGE_TestSlow::StaticClass(), 2.f, 0.5f);
	const FGameplayAbilitySpecHandle Handle = ASC->GiveAbility(FGameplayAbilitySpec(UGA_TestChannelAbility::StaticClass(), 1, 0));
	ASSERT_TRUE(ASC->TryActivateAbility(Handle));
	const int32 TimersBefore = World->GetTimerManager().GetNumTimers();
	// The burn needs a timer for its end and one for its period, and the slow one for its end.
	// More are allowed, since the count covers the whole world.
	EXPECT_GE(TimersBefore, 3);
	// From here on the test asks World alone; Unit and its component are not touched after being
	// destroyed.
	Unit->Destroy();
	Advance(4.0);
	EXPECT_EQ(World->GetTimerManager().GetNumTimers(), 0);
}
