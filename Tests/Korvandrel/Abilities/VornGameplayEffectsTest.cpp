// The game's effect classes applied to a unit: granted tags, stacking, periods, cooldown queries, item
// stats and the aggregation of their modifiers.
#include "VornAbilityTestWorld.h"

#include "Engine/Abilities/TargetTagsGameplayEffectComponent.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	using FAttrs = UVornAttributeSet;

	// Any record with the nine stat fields goes through the same entry point.
	struct FTestStats
	{
		// The declaration order is part of the contract: the "every stat" case below fills the
		// record by position, and designated initializers must follow the same order. Zero means
		// the stat contributes nothing.
		float Health = 0.f;
		float HealthRegen = 0.f;
		float Energy = 0.f;
		float EnergyRegen = 0.f;
		float Armor = 0.f;
		float AttackDamage = 0.f;
		float AttackSpeed = 0.f;
		float AttackRange = 0.f;
		float MoveSpeed = 0.f;
	};

	// Reads the class default object, so a test can inspect the effect's static setup without
	// applying it. The cast is unchecked and Class is dereferenced at once, so callers must pass a
	// non-null class derived from UGameplayEffect.
	const UGameplayEffect* DefaultOf(UClass* Class)
	{
		return static_cast<const UGameplayEffect*>(Class->GetDefaultObject());
	}
}

class VornEffects : public FVornAbilityTestWorld
{
protected:
	// One cooldown class serves every slot. The slot tag is added to this spec's dynamic granted
	// tags and the length goes in under NAME_Data_Cooldown, so both must be set before the spec is
	// applied. The class itself grants no tag, which PlainEffectsKeepTheirShape checks.
	FActiveGameplayEffectHandle ApplyCooldown(FGameplayTag SlotTag, float Seconds)
	{
		FGameplayEffectSpecHandle Spec = ASC->MakeOutgoingSpec(UGE_VornCooldown::StaticClass(), 1.f, ASC->MakeEffectContext());
		Spec.Data->DynamicGrantedTags.AddTag(SlotTag);
		Spec.Data->SetSetByCallerMagnitude(NAME_Data_Cooldown, Seconds);
		return ASC->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	}
};

// Each row is applied twice to a fresh unit and then left to expire. The table therefore covers
// the granted tag, the stacking rule and the modifier of each timed state in one pass.
TEST_F(VornEffects, TimedStatesGrantTheirTagAndStackAsDeclared)
{
	EXPECT_TRUE(UGE_VornTimedState::StaticClass()->IsAbstract());
	struct Case
	{
		UClass* Class;
		FGameplayTag Tag;
		// True when a second application restarts the running effect, leaving one active. False
		// when it adds an independent second effect, leaving two.
		bool bRefresh;
		FGameplayAttribute Attribute; // invalid: the state changes no number
		// An amount to add for armor and attack speed, but a factor for attack damage and move
		// speed, where 1.2 means 20 percent more.
		float Magnitude;
		float AfterOne;
		float AfterTwo;
	};
	const FGameplayAttribute None;
	// Expected values start from the unit's defaults: armor 2, attack speed 100, attack damage 50,
	// move speed 300. Two armor bonuses of 3 give 2 + 3 + 3 = 8, while the refreshing buff stays
	// at 5. Two move speed bonuses of 1.2 give 300 * (1 + 0.2 + 0.2) = 420, not the 432 that
	// compounding would give.
	const Case Cases[] = {
		{UGE_VornArmorBonus::StaticClass(), TAG_State_ArmorBuff, false, FAttrs::GetArmorAttribute(), 3.f, 5.f, 8.f},
		{UGE_VornArmorBuff::StaticClass(), TAG_State_ArmorBuff, true, FAttrs::GetArmorAttribute(), 3.f, 5.f, 5.f},
		{UGE_VornArmorDebuff::StaticClass(), FGameplayTag(), true, FAttrs::GetArmorAttribute(), -4.f, -2.f, -2.f},
		{UGE_VornAttackSpeedBuff::StaticClass(), TAG_State_AttackSpeedBuff, false, FAttrs::GetAttackSpeedAttribute(), 50.f, 150.f, 200.f},
		{UGE_VornBurn::StaticClass(), TAG_State_Burning, true, None, 0.f, 0.f, 0.f},
		{UGE_VornChanneling::StaticClass(), TAG_State_Channeling, true, None, 0.f, 0.f, 0.f},
		{UGE_VornDamageBuff::StaticClass(), TAG_State_DamageBuff, true, FAttrs::GetAttackDamageAttribute(), 1.5f, 75.f, 75.f},
		{UGE_VornInSmoke::StaticClass(), TAG_State_InSmoke, true, None, 0.f, 0.f, 0.f},
		{UGE_VornInvisible::StaticClass(), TAG_State_Invisible, true, None, 0.f, 0.f, 0.f},
		{UGE_VornJammed::StaticClass(), TAG_State_Jammed, true, None, 0.f, 0.f, 0.f},
		{UGE_VornMagicImmune::StaticClass(), TAG_State_MagicImmune, true, None, 0.f, 0.f, 0.f},
		{UGE_VornMarked::StaticClass(), TAG_State_Marked, true, None, 0.f, 0.f, 0.f},
		{UGE_VornMoveSpeedBonus::StaticClass(), TAG_State_MoveSpeedBuff, false, FAttrs::GetMoveSpeedAttribute(), 1.2f, 360.f, 420.f},
		{UGE_VornMoveSpeedBuff::StaticClass(), TAG_State_MoveSpeedBuff, true, FAttrs::GetMoveSpeedAttribute(), 1.2f, 360.f, 360.f},
		{UGE_VornRevealed::StaticClass(), TAG_State_Revealed, true, None, 0.f, 0.f, 0.f},
		{UGE_VornSilence::StaticClass(), TAG_State_Silenced, true, None, 0.f, 0.f, 0.f},
		{UGE_VornSlow::StaticClass(), TAG_State_Slowed, true, FAttrs::GetMoveSpeedAttribute(), 0.6f, 180.f, 180.f},
		{UGE_VornSlowImmune::StaticClass(), TAG_State_SlowImmune, true, None, 0.f, 0.f, 0.f},
		{UGE_VornStun::StaticClass(), TAG_State_Stunned, false, None, 0.f, 0.f, 0.f},
	};
	for (const Case& C : Cases)
	{
		const FString Name = C.Class->GetName();
		const UGameplayEffect* Def = DefaultOf(C.Class);
		ASSERT_NE(Def, nullptr) << Name;
		EXPECT_TRUE(Def->GetClass()->IsChildOf(UGE_VornTimedState::StaticClass())) << Name;
		const UTargetTagsGameplayEffectComponent* TargetTags = Def->FindComponent<UTargetTagsGameplayEffectComponent>();
		ASSERT_NE(TargetTags, nullptr) << Name;
		EXPECT_EQ(TargetTags->GetFName(), FName("TargetTags")) << Name;
		// The armor debuff is the one row without a tag. It still carries the target tags
		// component checked above, but that component must grant nothing.
		EXPECT_EQ(Def->GetGrantedTags().Num(), C.Tag.IsValid() ? 1 : 0) << Name;

		// A new unit per row keeps the active effect count and the attribute values free of
		// leftovers from the previous row.
		AVornAbilityTestUnit* Target = SpawnUnit(Name.c_str());
		UAbilitySystemComponent* Component = Target->AbilitySystem;
		// Taken before the first application, so the last check of the row can prove that expiry
		// restores exactly this value.
		const float Default = C.Attribute.IsValid() ? Component->GetNumericAttribute(C.Attribute) : 0.f;
		ApplyTimed(Target, C.Class, 2.f, C.Magnitude);
		if (C.Attribute.IsValid())
		{
			EXPECT_NEAR(Component->GetNumericAttribute(C.Attribute), C.AfterOne, 1e-3) << Name;
		}
		if (C.Tag.IsValid())
		{
			EXPECT_TRUE(Component->HasMatchingGameplayTag(C.Tag)) << Name;
		}
		// No time passes between the two applications, so refreshed and independent effects alike
		// run out at the same moment, two seconds after the start.
		ApplyTimed(Target, C.Class, 2.f, C.Magnitude);
		EXPECT_EQ(Component->GetNumActiveGameplayEffects(), C.bRefresh ? 1 : 2) << Name;
		if (C.Attribute.IsValid())
		{
			EXPECT_NEAR(Component->GetNumericAttribute(C.Attribute), C.AfterTwo, 1e-3) << Name;
		}

		// Exactly the duration, with no margin: an effect has to be gone at its end time, not one
		// step later.
		Advance(2.0);
		EXPECT_EQ(Component->GetNumActiveGameplayEffects(), 0) << Name << ": ends by itself";
		if (C.Tag.IsValid())
		{
			EXPECT_FALSE(Component->HasMatchingGameplayTag(C.Tag)) << Name;
		}
		if (C.Attribute.IsValid())
		{
			EXPECT_FLOAT_EQ(Component->GetNumericAttribute(C.Attribute), Default) << Name;
		}
	}
}

// Checks the class defaults of the effects outside the timed state family, then runs one infinite
// passive to show that it outlasts time and ends on removal.
TEST_F(VornEffects, PlainEffectsKeepTheirShape)
{
	// Passives and item stats stay until removed; cooldowns and the over-time effects are timed and
	// independent; the over-time effects tick once a second, not on application.
	struct Case
	{
		UClass* Class;
		EGameplayEffectDurationType Duration;
		FName DurationName;
		float Period;
		size_t Modifiers;
	};
	const Case Cases[] = {
		{UGE_VornArmorPassive::StaticClass(), EGameplayEffectDurationType::Infinite, FName(), 0.f, 1},
		{UGE_VornCooldown::StaticClass(), EGameplayEffectDurationType::HasDuration, NAME_Data_Cooldown, 0.f, 0},
		{UGE_VornEnergyOverTime::StaticClass(), EGameplayEffectDurationType::HasDuration, NAME_Data_Duration, 1.f, 1},
		{UGE_VornHealOverTime::StaticClass(), EGameplayEffectDurationType::HasDuration, NAME_Data_Duration, 1.f, 1},
		{UGE_VornItemPassive::StaticClass(), EGameplayEffectDurationType::Infinite, FName(), 0.f, 9},
		{UGE_VornRangePassive::StaticClass(), EGameplayEffectDurationType::Infinite, FName(), 0.f, 1},
		{UGE_VornSquadArmament::StaticClass(), EGameplayEffectDurationType::Infinite, FName(), 0.f, 2},
	};
	for (const Case& C : Cases)
	{
		const UGameplayEffect* Def = DefaultOf(C.Class);
		ASSERT_NE(Def, nullptr) << C.Class->GetName();
		EXPECT_EQ(Def->DurationPolicy, C.Duration) << C.Class->GetName();
		if (C.DurationName.IsValid())
		{
			EXPECT_EQ(Def->DurationMagnitude.GetSetByCallerFloat().DataName, C.DurationName) << C.Class->GetName();
		}
		EXPECT_FLOAT_EQ(Def->Period.Value, C.Period) << C.Class->GetName();
		if (C.Period > 0.f)
		{
			EXPECT_FALSE(Def->bExecutePeriodicEffectOnApplication) << C.Class->GetName();
		}
		EXPECT_EQ(Def->StackingType, EGameplayEffectStackingType::None) << C.Class->GetName();
		EXPECT_TRUE(Def->GetGrantedTags().IsEmpty()) << C.Class->GetName();
		// The item passive has one modifier for each of the nine item stats. The squad armament's
		// two are attack damage and maximum health, as the factor cases at the end of the file
		// show. A cooldown changes no number.
		EXPECT_EQ(Def->Modifiers.size(), C.Modifiers) << C.Class->GetName();
	}

	// Armor goes from 2 to 2 + 4 = 6, must still be 6 after a minute, and falls back to 2 only
	// once the handle is removed.
	const FActiveGameplayEffectHandle Armor = ApplyToSelf(Unit, UGE_VornArmorPassive::StaticClass(), {{NAME_Data_Magnitude, 4.f}});
	Advance(60.0, 1.f);
	EXPECT_FLOAT_EQ(Set->GetArmor(), 6.f);
	ASC->RemoveActiveGameplayEffect(Armor);
	EXPECT_FLOAT_EQ(Set->GetArmor(), 2.f);
}

TEST_F(VornEffects, TwoStunsAreTwoEffectsAndTheLongerHolds)
{
	ApplyTimed(Unit, UGE_VornStun::StaticClass(), 1.f, 0.f);
	ApplyTimed(Unit, UGE_VornStun::StaticClass(), 2.f, 0.f);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 2);
	// Tags are counted per granting effect. The unit stays stunned until the count reaches zero,
	// so the end of the shorter stun must not clear the longer one.
	EXPECT_EQ(ASC->GetTagCount(TAG_State_Stunned), 2);
	Advance(1.5);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_State_Stunned)) << "the 2 s stun still holds";
	Advance(0.5);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_State_Stunned));
}

// The restarted slow takes both the new factor and the new full duration. The first runs from 0 s
// to 2 s; the second, applied at 1 s, moves the end to 3 s.
TEST_F(VornEffects, SecondSlowRestartsTheRunningOne)
{
	AVornAbilityTestUnit* Sniper = SpawnUnit("Sniper");
	ApplyTimed(Unit, UGE_VornSlow::StaticClass(), 2.f, 0.6f, Sniper);
	EXPECT_FLOAT_EQ(Set->GetMoveSpeed(), 180.f);
	Advance(1.0);
	// A different applier still lands on the one running slow.
	ApplyTimed(Unit, UGE_VornSlow::StaticClass(), 2.f, 0.5f);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1);
	EXPECT_FLOAT_EQ(Set->GetMoveSpeed(), 150.f) << "the second slow's factor";
	// The effect is looked up through the tag it grants, so a single entry here also proves that
	// no second slow runs beside the first.
	const TArray<float> Remaining = ASC->GetActiveEffectsTimeRemaining(FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(TAG_State_Slowed.GetTag()));
	ASSERT_EQ(Remaining.size(), 1u);
	EXPECT_NEAR(Remaining[0], 2.f, 1e-4);
	Advance(1.5);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_State_Slowed)) << "2.5 s: the first slow alone would have ended";
	Advance(0.5);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_State_Slowed));
	EXPECT_FLOAT_EQ(Set->GetMoveSpeed(), 300.f);
}

// A three second effect ticks at 1, 2 and 3 s. The tick that coincides with the end still counts,
// and the check at 5 s shows that nothing follows it.
TEST_F(VornEffects, PeriodicEffectsTickFromOneSecondAfterApplication)
{
	AVornAbilityTestUnit* Attacker = SpawnUnit("Attacker");
	struct Case
	{
		UClass* Class;
		FGameplayAttribute Attribute; // invalid: count the damage delivered instead
		float Start;
		float Magnitude;
	};
	const Case Cases[] = {
		{UGE_VornHealOverTime::StaticClass(), FAttrs::GetHealthAttribute(), 200.f, 25.f},
		{UGE_VornEnergyOverTime::StaticClass(), FAttrs::GetEnergyAttribute(), 100.f, 30.f},
		{UGE_VornBurn::StaticClass(), FGameplayAttribute(), 0.f, 20.f},
	};
	for (const Case& C : Cases)
	{
		AVornAbilityTestUnit* Target = SpawnUnit(C.Class->GetName().c_str());
		UAbilitySystemComponent* Component = Target->AbilitySystem;
		// The record of damage calls is shared by the whole test, so it is emptied before each
		// case; otherwise the sum would include earlier damage.
		DamageCalls.clear();
		// Gives one number to compare for both kinds of effect: the attribute itself for healing
		// and energy, or the sum of the damage delivered for the burn, which modifies no attribute
		// directly.
		auto Observed = [&]() {
			if (C.Attribute.IsValid()) return Component->GetNumericAttribute(C.Attribute);
			float Dealt = 0.f;
			for (const FDamageCall& Call : DamageCalls) Dealt += Call.Info.Amount;
			return Dealt;
		};
		// Starting well below the maximum leaves room for every tick: health ends at 200 + 3 * 25
		// = 275 of 500, energy at 100 + 3 * 30 = 190 of 300.
		if (C.Attribute.IsValid()) Component->SetNumericAttributeBase(C.Attribute, C.Start);
		ApplyTimed(Target, C.Class, 3.f, C.Magnitude, Attacker);
		// Seconds after application and the ticks seen by then.
		const std::pair<double, int> Checks[] = {{0.0, 0}, {0.875, 0}, {1.0, 1}, {2.0, 2}, {3.0, 3}, {5.0, 3}};
		double Elapsed = 0.0;
		for (const auto& [At, Ticks] : Checks)
		{
			// The table holds absolute times while Advance takes a step, so only the difference to
			// the previous check is passed. The times must therefore stay in ascending order.
			Advance(At - Elapsed);
			Elapsed = At;
			EXPECT_FLOAT_EQ(Observed(), C.Start + C.Magnitude * static_cast<float>(Ticks)) << C.Class->GetName() << " at " << At << " s";
		}
	}
}

// Refreshing a burn replaces its magnitude and restarts its duration, but not its period. Had the
// period restarted at 2.5 s, the later ticks would fall on 3.5, 4.5 and 5.5 s.
TEST_F(VornEffects, BurnRefreshKeepsItsRhythm)
{
	AVornAbilityTestUnit* Sniper = SpawnUnit("Sniper");
	ApplyTimed(Unit, UGE_VornBurn::StaticClass(), 3.f, 20.f, Sniper);
	Advance(2.5);
	ApplyTimed(Unit, UGE_VornBurn::StaticClass(), 3.f, 30.f, Sniper);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1);
	Advance(5.0);
	// Ticks stay on whole seconds; the refreshed duration runs to 5.5 s with the new magnitude.
	const std::pair<double, float> Expected[] = {{1.0, 20.f}, {2.0, 20.f}, {3.0, 30.f}, {4.0, 30.f}, {5.0, 30.f}};
	// This has to stop the test on a mismatch, because the loop below uses the index of each
	// damage call to read Expected.
	ASSERT_EQ(DamageCalls.size(), std::size(Expected));
	for (size_t Index = 0; Index < DamageCalls.size(); ++Index)
	{
		EXPECT_NEAR(DamageCalls[Index].WorldTime, Expected[Index].first, 1e-6) << Index;
		EXPECT_FLOAT_EQ(DamageCalls[Index].Info.Amount, Expected[Index].second) << Index;
		EXPECT_EQ(DamageCalls[Index].SourceUnit, Sniper) << Index;
	}
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_State_Burning));
}

TEST_F(VornEffects, ApplyStatsEffect)
{
	// The stats are deliberately not empty, so the invalid handle can only come from the null
	// component and not from the rule that all-zero stats apply nothing.
	EXPECT_FALSE(VornGameplayEffects::ApplyStatsEffect(nullptr, FTestStats{.MoveSpeed = 40.f}).IsValid());
	const FActiveGameplayEffectHandle Nothing = VornGameplayEffects::ApplyStatsEffect(ASC, FTestStats{});
	EXPECT_FALSE(Nothing.IsValid());
	EXPECT_FALSE(Nothing.WasSuccessfullyApplied());
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 0);

	struct Case
	{
		const char* Name;
		FTestStats Stats;
		// Expected current values in the order of the stats' attributes.
		FVornStatValues Expected;
	};
	// Attributes, Defaults and each Expected row are compared by index, so all three must keep the
	// same order. The Health and Energy stats map to the maximum attributes, not to the current
	// pools.
	const FGameplayAttribute Attributes[] = {FAttrs::GetMaxHealthAttribute(), FAttrs::GetHealthRegenAttribute(), FAttrs::GetMaxEnergyAttribute(),
		FAttrs::GetEnergyRegenAttribute(), FAttrs::GetArmorAttribute(), FAttrs::GetAttackDamageAttribute(), FAttrs::GetAttackSpeedAttribute(),
		FAttrs::GetAttackRangeAttribute(), FAttrs::GetMoveSpeedAttribute()};
	const FVornStatValues Defaults = {500.f, 1.f, 300.f, 1.f, 2.f, 50.f, 100.f, 450.f, 300.f};
	const Case Cases[] = {
		{"move speed only", FTestStats{.MoveSpeed = 40.f}, {500.f, 1.f, 300.f, 1.f, 2.f, 50.f, 100.f, 450.f, 340.f}},
		{"every stat", FTestStats{100.f, 2.f, 50.f, 3.f, 4.f, 10.f, 15.f, 25.f, 20.f}, {600.f, 3.f, 350.f, 4.f, 6.f, 60.f, 115.f, 475.f, 320.f}},
		{"a negative stat counts", FTestStats{.Armor = -1.f}, {500.f, 1.f, 300.f, 1.f, 1.f, 50.f, 100.f, 450.f, 300.f}},
	};
	for (const Case& C : Cases)
	{
		const FActiveGameplayEffectHandle Handle = VornGameplayEffects::ApplyStatsEffect(ASC, C.Stats);
		ASSERT_TRUE(Handle.IsValid()) << C.Name;
		EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 1) << C.Name;
		for (size_t Index = 0; Index < std::size(Attributes); ++Index)
			EXPECT_FLOAT_EQ(Current(Attributes[Index]), C.Expected[Index]) << C.Name << ": " << Attributes[Index].GetName();
		EXPECT_FLOAT_EQ(Set->GetHealth(), 500.f) << C.Name << ": health is not raised with its maximum";
		EXPECT_FLOAT_EQ(Set->GetEnergy(), 300.f) << C.Name;
		// Removal is part of the check and also resets the unit for the next case, which expects a
		// single active effect and default values underneath.
		ASSERT_TRUE(ASC->RemoveActiveGameplayEffect(Handle)) << C.Name;
		for (size_t Index = 0; Index < std::size(Attributes); ++Index)
			EXPECT_FLOAT_EQ(Current(Attributes[Index]), Defaults[Index]) << C.Name << ": removed";
	}
}

// The remaining time for a tag is the longest among the active effects granting it, and zero when
// there is none.
TEST_F(VornEffects, CooldownRemainingOfOverlappingSlotTags)
{
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Ability_Q), 0.f) << "nothing active";
	ApplyCooldown(TAG_Cooldown_Ability_Q, 5.f);
	ApplyCooldown(TAG_Cooldown_Ability_Q, 8.f);
	ApplyCooldown(TAG_Cooldown_Item_3, 3.f);
	EXPECT_EQ(ASC->GetNumActiveGameplayEffects(), 3) << "cooldowns never stack into one another";
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Ability_Q), 8.f) << "the longer one";
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Item_3), 3.f);
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Ability_W), 0.f);
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Item_4), 0.f);
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(FGameplayTag()), 0.f) << "the none tag";

	// At 6 s the 5 s and 3 s cooldowns are over and the 8 s one has 2 s left, so Q still holds its
	// tag while the item slot is free.
	Advance(6.0);
	EXPECT_NEAR(ASC->GetCooldownRemaining(TAG_Cooldown_Ability_Q), 2.f, 1e-4);
	EXPECT_TRUE(ASC->HasMatchingGameplayTag(TAG_Cooldown_Ability_Q));
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Item_3), 0.f);
	Advance(2.0);
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Ability_Q), 0.f);
	EXPECT_FALSE(ASC->HasMatchingGameplayTag(TAG_Cooldown_Ability_Q));

	// The order of application does not matter.
	ApplyCooldown(TAG_Cooldown_Ability_R, 9.f);
	// The shorter cooldown comes last here, the reverse of the Q case above, so a lookup that
	// simply took the newest effect would return 4 and fail.
	ApplyCooldown(TAG_Cooldown_Ability_R, 4.f);
	EXPECT_FLOAT_EQ(ASC->GetCooldownRemaining(TAG_Cooldown_Ability_R), 9.f);
}

// The rule under test is (base + flat) * (1 + sum of (factor - 1)). A slow of 0.7 with a bonus of
// 1.2 gives 300 * (1 - 0.3 + 0.2) = 270, where multiplying the factors would give 252.
TEST_F(VornEffects, FactorsOnOneAttributeAddTheirExcessOverOne)
{
	// A timed state with Data.Magnitude, the squad armament, or item stats (Class null).
	struct FApplied
	{
		UClass* Class;
		float Magnitude;
		FTestStats Stats = {};
	};
	struct Case
	{
		const char* Name;
		TArray<FApplied> Effects;
		FGameplayAttribute Attribute;
		float Expected;
	};
	// Flat amounts enter before the factors: 40 item speed under a 0.5 slow is (300 + 40) * 0.5 =
	// 170, not 190. In the same way, item health of 100 under an armament of 1.5 gives (500 + 100)
	// * 1.5 = 900.
	const Case Cases[] = {
		{"slow 0.7 with bonus 1.2 is 0.9",
			{{UGE_VornSlow::StaticClass(), 0.7f}, {UGE_VornMoveSpeedBonus::StaticClass(), 1.2f}},
			FAttrs::GetMoveSpeedAttribute(), 270.f},
		{"two bonuses add, never compound",
			{{UGE_VornMoveSpeedBonus::StaticClass(), 1.2f}, {UGE_VornMoveSpeedBonus::StaticClass(), 1.3f}},
			FAttrs::GetMoveSpeedAttribute(), 450.f},
		{"flat item speed before the slow",
			{{nullptr, 0.f, {.MoveSpeed = 40.f}}, {UGE_VornSlow::StaticClass(), 0.5f}},
			FAttrs::GetMoveSpeedAttribute(), 170.f},
		{"damage rune with squad armament",
			{{UGE_VornDamageBuff::StaticClass(), 1.5f}, {UGE_VornSquadArmament::StaticClass(), 1.2f}},
			FAttrs::GetAttackDamageAttribute(), 85.f},
		{"flat item damage before the rune",
			{{nullptr, 0.f, {.AttackDamage = 10.f}}, {UGE_VornDamageBuff::StaticClass(), 1.5f}},
			FAttrs::GetAttackDamageAttribute(), 90.f},
		{"squad armament on item health",
			{{nullptr, 0.f, {.Health = 100.f}}, {UGE_VornSquadArmament::StaticClass(), 1.5f}},
			FAttrs::GetMaxHealthAttribute(), 900.f},
	};
	for (const Case& C : Cases)
	{
		const float Default = Current(C.Attribute);
		TArray<FActiveGameplayEffectHandle> Handles;
		for (const FApplied& Effect : C.Effects)
		{
			// The null check must come first, since DefaultOf dereferences the class. The other
			// two branches follow the duration policy: timed states also need a duration, while
			// the infinite armament takes only its magnitude.
			if (!Effect.Class)
				Handles.push_back(VornGameplayEffects::ApplyStatsEffect(ASC, Effect.Stats));
			else if (DefaultOf(Effect.Class)->DurationPolicy == EGameplayEffectDurationType::HasDuration)
				Handles.push_back(ApplyTimed(Unit, Effect.Class, 10.f, Effect.Magnitude));
			else
				Handles.push_back(ApplyToSelf(Unit, Effect.Class, {{NAME_Data_Magnitude, Effect.Magnitude}}));
		}
		EXPECT_NEAR(Current(C.Attribute), C.Expected, 1e-3) << C.Name;
		// Time does not advance in this test, so the ten second effects would leak into the next
		// case if they were not removed by hand. Each handle must remove something, which shows
		// that every application produced its own effect.
		for (const FActiveGameplayEffectHandle& Handle : Handles) EXPECT_TRUE(ASC->RemoveActiveGameplayEffect(Handle)) << C.Name;
		EXPECT_FLOAT_EQ(Current(C.Attribute), Default) << C.Name;
	}
}
