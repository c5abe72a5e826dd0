// The attribute set: defaults, clamps, the IncomingDamage meta attribute and the rep-notifies.
#include "VornAbilityTestWorld.h"

#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Object/Property.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"

namespace
{
	using FAttrs = UVornAttributeSet;
}

// Adds nothing of its own: the unit, its set and component, the recorded damage calls and the
// helpers used below come from the base fixture.
class VornAttributeSet : public FVornAbilityTestWorld
{
};

TEST_F(VornAttributeSet, DefaultsAndWhatReplicates)
{
	struct Case
	{
		FGameplayAttribute Attribute;
		float Default;
	};
	// The order of the rows matters. They are matched by index with the declared properties and
	// then with the replicated ones, and IncomingDamage stands last so that the first eleven rows
	// line up with the eleven replicated properties.
	const Case Cases[] = {
		{FAttrs::GetHealthAttribute(), 500.f}, {FAttrs::GetMaxHealthAttribute(), 500.f}, {FAttrs::GetHealthRegenAttribute(), 1.f},
		{FAttrs::GetEnergyAttribute(), 300.f}, {FAttrs::GetMaxEnergyAttribute(), 300.f}, {FAttrs::GetEnergyRegenAttribute(), 1.f},
		{FAttrs::GetArmorAttribute(), 2.f}, {FAttrs::GetAttackDamageAttribute(), 50.f}, {FAttrs::GetAttackSpeedAttribute(), 100.f},
		{FAttrs::GetAttackRangeAttribute(), 450.f}, {FAttrs::GetMoveSpeedAttribute(), 300.f}, {FAttrs::GetIncomingDamageAttribute(), 0.f},
	};
	ASSERT_EQ(std::size(Cases), 12u);
	const TArray<const FProperty*> Fields = FPropertyRegistry::GetAllProperties(FAttrs::StaticClass());
	// The loop below indexes Fields by table row, so a wrong count has to stop the test here
	// instead of reading past the end.
	ASSERT_EQ(Fields.size(), 12u);
	for (size_t Index = 0; Index < std::size(Cases); ++Index)
	{
		const Case& C = Cases[Index];
		// With no effect active, the current value and the base must both equal the default.
		EXPECT_FLOAT_EQ(Current(C.Attribute), C.Default) << C.Attribute.GetName();
		EXPECT_FLOAT_EQ(Base(C.Attribute), C.Default) << C.Attribute.GetName();
		EXPECT_EQ(Fields[Index]->Name, C.Attribute.GetFName()) << "declaration order";
	}

	// Everything but the meta attribute crosses the network, in declaration order, to everyone, and
	// notifies on every update.
	TArray<FLifetimeProperty> Replicated;
	Set->GetLifetimeReplicatedProps(Replicated);
	// One less than the table. This also keeps the index into Cases below within its rows.
	ASSERT_EQ(Replicated.size(), 11u);
	for (size_t Index = 0; Index < Replicated.size(); ++Index)
	{
		EXPECT_EQ(Replicated[Index].Name, Cases[Index].Attribute.GetFName());
		EXPECT_EQ(Replicated[Index].Condition, COND_None) << Replicated[Index].Name.ToString();
		EXPECT_EQ(Replicated[Index].RepNotifyCondition, REPNOTIFY_Always) << Replicated[Index].Name.ToString();
		EXPECT_NE(Replicated[Index].Notify, nullptr) << Replicated[Index].Name.ToString();
	}

	EXPECT_TRUE(ASC->GetIsReplicated());
	EXPECT_EQ(ASC->GetReplicationMode(), EGameplayEffectReplicationMode::Minimal);
	EXPECT_EQ(ASC->GetSet<UVornAttributeSet>(), Set) << "the unit's set is registered with its component";
}

TEST_F(VornAttributeSet, ClampsCurrentValues)
{
	// The limits on move speed depend on what kind of unit owns the set. The drone has its own
	// rule, and the prop, spawned without a kind, shows what an owner that is no unit gets.
	AVornAbilityTestUnit* Drone = SpawnUnit("Drone", EVornUnitKind::Drone);
	AVornAbilityTestUnit* Prop = SpawnUnit("Prop", std::nullopt);
	struct Case
	{
		const char* Name;
		AVornAbilityTestUnit* Owner;
		FGameplayAttribute Attribute;
		float NewBase;
		float Expected;
	};
	// Each row writes a base value and states the current value that should come out. A move speed
	// of 800 becomes 550 on the soldier and on the prop but stays 800 on the drone, and armour of
	// -5 stays -5 because it has no limits.
	const Case Cases[] = {
		{"health above max", Unit, FAttrs::GetHealthAttribute(), 700.f, 500.f},
		{"health below zero", Unit, FAttrs::GetHealthAttribute(), -20.f, 0.f},
		{"health inside", Unit, FAttrs::GetHealthAttribute(), 321.f, 321.f},
		{"energy above max", Unit, FAttrs::GetEnergyAttribute(), 400.f, 300.f},
		{"energy below zero", Unit, FAttrs::GetEnergyAttribute(), -5.f, 0.f},
		{"max health at least 1", Unit, FAttrs::GetMaxHealthAttribute(), 0.f, 1.f},
		{"max energy at least 1", Unit, FAttrs::GetMaxEnergyAttribute(), -10.f, 1.f},
		{"attack speed floor", Unit, FAttrs::GetAttackSpeedAttribute(), 10.f, 20.f},
		{"attack speed ceiling", Unit, FAttrs::GetAttackSpeedAttribute(), 900.f, 700.f},
		{"soldier speed floor", Unit, FAttrs::GetMoveSpeedAttribute(), 50.f, 100.f},
		{"soldier speed ceiling", Unit, FAttrs::GetMoveSpeedAttribute(), 800.f, 550.f},
		{"drone speed floor", Drone, FAttrs::GetMoveSpeedAttribute(), 50.f, 100.f},
		{"drone has no ceiling", Drone, FAttrs::GetMoveSpeedAttribute(), 800.f, 800.f},
		{"no unit: walking band", Prop, FAttrs::GetMoveSpeedAttribute(), 800.f, 550.f},
		{"attack range floor", Unit, FAttrs::GetAttackRangeAttribute(), 20.f, 50.f},
		{"armour unbounded", Unit, FAttrs::GetArmorAttribute(), -5.f, -5.f},
		{"regeneration unbounded", Unit, FAttrs::GetHealthRegenAttribute(), -3.f, -3.f},
		{"attack damage unbounded", Unit, FAttrs::GetAttackDamageAttribute(), 0.f, 0.f},
	};
	for (const Case& C : Cases)
	{
		UAbilitySystemComponent* Component = C.Owner->AbilitySystem;
		// The default is kept and written back after the check so that rows do not affect each
		// other. Without that, the row that cuts maximum health to 1 would also spoil the check
		// after the loop, which expects 700 health to be clamped to 500.
		const float Default = Component->GetNumericAttributeBase(C.Attribute);
		Component->SetNumericAttributeBase(C.Attribute, C.NewBase);
		EXPECT_FLOAT_EQ(Component->GetNumericAttribute(C.Attribute), C.Expected) << C.Name;
		Component->SetNumericAttributeBase(C.Attribute, Default);
	}

	// The set's own setters go through the component and clamp the same way.
	Set->SetHealth(700.f);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 500.f);
	Set->SetEnergy(-1.f);
	EXPECT_FLOAT_EQ(Set->GetEnergy(), 0.f);
}

TEST_F(VornAttributeSet, ClampsHoldWhateverTheBuffsAndSlows)
{
	AVornAbilityTestUnit* Drone = SpawnUnit("Drone", EVornUnitKind::Drone);
	const FGameplayAttribute Speed = FAttrs::GetMoveSpeedAttribute();

	const FActiveGameplayEffectHandle Slow = ApplyTimed(Unit, UGE_VornSlow::StaticClass(), 5.f, 0.2f);
	EXPECT_FLOAT_EQ(Current(Speed), 100.f) << "300 x 0.2 = 60 walks at 100";
	// The slow is taken off first so that the following check measures the bonus alone.
	ASC->RemoveActiveGameplayEffect(Slow);
	ApplyTimed(Unit, UGE_VornMoveSpeedBonus::StaticClass(), 5.f, 2.5f);
	EXPECT_FLOAT_EQ(Current(Speed), 550.f) << "300 x 2.5 = 750 walks at 550";
	// The same factor on a drone gives the full 300 x 2.5 = 750, as no ceiling applies to it.
	ApplyTimed(Drone, UGE_VornMoveSpeedBonus::StaticClass(), 5.f, 2.5f);
	EXPECT_FLOAT_EQ(Drone->AbilitySystem->GetNumericAttribute(Speed), 750.f);

	const FGameplayAttribute AttackSpeed = FAttrs::GetAttackSpeedAttribute();
	ApplyTimed(Unit, UGE_VornAttackSpeedBuff::StaticClass(), 2.f, 1000.f);
	EXPECT_FLOAT_EQ(Current(AttackSpeed), 700.f);
	// The buff from the step above is still active. The -1500 in the seventh stat outweighs it, so
	// attack speed drops from its ceiling of 700 straight to its floor of 20.
	VornGameplayEffects::ApplyStatsEffect(ASC, FVornStatValues{0.f, 0.f, 0.f, 0.f, 0.f, 0.f, -1500.f, 0.f, 0.f});
	EXPECT_FLOAT_EQ(Current(AttackSpeed), 20.f);

	// The current range falls to its floor of 50 while the base keeps 450, so the full range can
	// come back once the modifier is gone.
	ApplyToSelf(Unit, UGE_VornRangePassive::StaticClass(), {{NAME_Data_Magnitude, -1000.f}});
	EXPECT_FLOAT_EQ(Current(FAttrs::GetAttackRangeAttribute()), 50.f);
	EXPECT_FLOAT_EQ(Base(FAttrs::GetAttackRangeAttribute()), 450.f) << "modifiers never touch the base";
}

TEST_F(VornAttributeSet, MaximaLoweredByEffectsAndTheNextExecution)
{
	// A maximum cut to 0 stays at 1; health is only pulled under it by the next health execution.
	ApplyToSelf(Unit, UGE_VornSquadArmament::StaticClass(), {{NAME_Data_Magnitude, 0.f}});
	EXPECT_FLOAT_EQ(Set->GetMaxHealth(), 1.f);
	EXPECT_FLOAT_EQ(Set->GetHealth(), 500.f) << "no execution has touched health yet";
	// A heal serves as the next execution on health. Although it adds health, its tick within the
	// first second has to bring the value from 500 down to the new maximum of 1.
	ApplyTimed(Unit, UGE_VornHealOverTime::StaticClass(), 2.f, 10.f);
	Advance(1.0);
	EXPECT_LE(Set->GetHealth(), 1.f);
	EXPECT_LE(Base(FAttrs::GetHealthAttribute()), 1.f) << "the execution re-clamps the base too";
	EXPECT_GE(Set->GetHealth(), 0.f);

	// A raised maximum never heals: the effect that raises it leaves the current value alone.
	AVornAbilityTestUnit* Other = SpawnUnit("Other");
	// Starting 100 below the maximum leaves room for a wrongly granted heal to show.
	Other->Attributes->SetHealth(400.f);
	// The first value adds to maximum health, 500 + 200 = 700, and the third to maximum energy,
	// 300 + 100 = 400.
	VornGameplayEffects::ApplyStatsEffect(Other->AbilitySystem, FVornStatValues{200.f, 0.f, 100.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f});
	EXPECT_FLOAT_EQ(Other->Attributes->GetMaxHealth(), 700.f);
	EXPECT_FLOAT_EQ(Other->Attributes->GetHealth(), 400.f);
	EXPECT_FLOAT_EQ(Other->Attributes->GetMaxEnergy(), 400.f);
	EXPECT_FLOAT_EQ(Other->Attributes->GetEnergy(), 300.f);

	// Overfilling energy by a tick leaves the base at the maximum, not above it.
	ApplyTimed(Unit, UGE_VornEnergyOverTime::StaticClass(), 2.f, 50.f);
	// Energy is already full, so a tick of 50 would make 350. If the base kept that surplus, the
	// next 50 energy spent would not show in the current value.
	Advance(1.0);
	EXPECT_FLOAT_EQ(Set->GetEnergy(), 300.f);
	EXPECT_FLOAT_EQ(Base(FAttrs::GetEnergyAttribute()), 300.f);
}

TEST_F(VornAttributeSet, IncomingDamageReachesTheUnitOnceAsPureCreditedToTheInstigator)
{
	AVornAbilityTestUnit* Attacker = SpawnUnit("Attacker");
	// Attacker is passed as the instigator and has to come out as the source of the damage. The
	// burn ticks once a second, so the first second yields one call.
	ApplyTimed(Unit, UGE_VornBurn::StaticClass(), 3.f, 40.f, Attacker);
	Advance(1.0);
	ASSERT_EQ(DamageCalls.size(), 1u);
	// This refers to an element of DamageCalls, which grows again when the world advances below.
	// Do not read it after that point, since growing may move the elements.
	const FDamageCall& Call = DamageCalls[0];
	EXPECT_EQ(Call.Unit, Unit);
	EXPECT_EQ(Call.SourceUnit, Attacker);
	EXPECT_FLOAT_EQ(Call.Info.Amount, 40.f);
	EXPECT_EQ(Call.Info.Type, EVornDamageType::Pure);
	// The burn supplies an amount, a type and a source only. The remaining fields must keep their
	// neutral values, with -1 as the slot.
	EXPECT_FALSE(Call.Info.Label.IsValid());
	EXPECT_FALSE(Call.Info.bCritical);
	EXPECT_FALSE(Call.Info.bPrecise);
	EXPECT_EQ(Call.Info.SourceSlot, -1);
	EXPECT_EQ(Call.Info.Origin, FVector::ZeroVector);
	EXPECT_EQ(Call.Info.Hint, EVornHitHint::None);
	EXPECT_FLOAT_EQ(Call.Info.AreaRadius, 0.f);
	// Both values return to 0 once the damage has been passed on; a remainder in either would be
	// added to the next tick.
	EXPECT_FLOAT_EQ(Current(FAttrs::GetIncomingDamageAttribute()), 0.f);
	EXPECT_FLOAT_EQ(Base(FAttrs::GetIncomingDamageAttribute()), 0.f);
	// The set only forwards: health is the damage model's business.
	EXPECT_FLOAT_EQ(Set->GetHealth(), 500.f);

	// One application per period, never accumulated into the next.
	Advance(2.0);
	// Ticks at 1, 2 and 3 s give three calls of 40. If the attribute were not emptied in between,
	// the later calls would carry 80 and 120.
	ASSERT_EQ(DamageCalls.size(), 3u);
	for (const FDamageCall& Each : DamageCalls) EXPECT_FLOAT_EQ(Each.Info.Amount, 40.f);
	EXPECT_FLOAT_EQ(Base(FAttrs::GetIncomingDamageAttribute()), 0.f);
}

TEST_F(VornAttributeSet, IncomingDamageDroppedOrSourceless)
{
	AVornAbilityTestUnit* Attacker = SpawnUnit("Attacker");
	AVornAbilityTestUnit* Crate = SpawnUnit("Crate", std::nullopt);
	struct Case
	{
		const char* Name;
		AVornAbilityTestUnit* Target;
		AVornAbilityTestUnit* Instigator;
		float Magnitude;
		bool bDelivered;
		AActor* ExpectedSource;
	};
	// Only the last two rows deliver damage. An instigator that is no unit leaves the source null,
	// while a missing instigator makes the target its own source.
	const Case Cases[] = {
		{"zero amount is dropped", Unit, Attacker, 0.f, false, nullptr},
		{"negative amount is dropped", Unit, Attacker, -15.f, false, nullptr},
		{"owner that is no unit", Crate, Attacker, 20.f, false, nullptr},
		{"instigator that is no unit: no source", Unit, Crate, 20.f, true, nullptr},
		{"no instigator but the target itself", Unit, nullptr, 20.f, true, Unit},
	};
	for (const Case& C : Cases)
	{
		DamageCalls.clear();
		// A duration of 1.5 s has room for one tick, at 1 s, and is over when the row ends, so no
		// burn runs on into the next row.
		const FActiveGameplayEffectHandle Handle = ApplyTimed(C.Target, UGE_VornBurn::StaticClass(), 1.5f, C.Magnitude, C.Instigator);
		// The effect is accepted in every row. Where no call arrives, the damage was therefore
		// dropped on its way through the attribute and not because the effect was refused.
		ASSERT_TRUE(Handle.IsValid()) << C.Name;
		Advance(1.5);
		EXPECT_EQ(DamageCalls.size(), C.bDelivered ? 1u : 0u) << C.Name;
		// A failed EXPECT does not stop the test, so the list is checked again before its first
		// element is read.
		if (C.bDelivered && !DamageCalls.empty())
		{
			EXPECT_EQ(DamageCalls[0].Unit, C.Target) << C.Name;
			EXPECT_EQ(DamageCalls[0].SourceUnit, C.ExpectedSource) << C.Name;
		}
		// The attribute is emptied in the rows that drop the damage too, the negative amount
		// included.
		EXPECT_FLOAT_EQ(C.Target->AbilitySystem->GetNumericAttributeBase(FAttrs::GetIncomingDamageAttribute()), 0.f) << C.Name << ": consumed";
		EXPECT_FLOAT_EQ(C.Target->AbilitySystem->GetNumericAttribute(FAttrs::GetIncomingDamageAttribute()), 0.f) << C.Name;
	}

	// Without a damage entry point installed the damage is still consumed.
	DamageCalls.clear();
	// The handler is set through a static function and not per unit, so this step must stay after
	// the cases above, which still need their calls recorded.
	UVornAttributeSet::SetIncomingDamageHandler(nullptr);
	ApplyTimed(Unit, UGE_VornBurn::StaticClass(), 1.5f, 20.f, Attacker);
	Advance(1.5);
	EXPECT_TRUE(DamageCalls.empty());
	EXPECT_FLOAT_EQ(Base(FAttrs::GetIncomingDamageAttribute()), 0.f);
}

TEST_F(VornAttributeSet, RepNotifiesHandTheServerValueToTheComponent)
{
	TArray<FLifetimeProperty> Replicated;
	Set->GetLifetimeReplicatedProps(Replicated);
	ASSERT_FALSE(Replicated.empty());
	for (const FLifetimeProperty& Property : Replicated)
	{
		FGameplayAttribute Attribute;
		// A replicated property is known here only by its name, so the attribute is found by
		// comparing names. IncomingDamage is left out because it does not replicate. A newly
		// replicated attribute has to be added to this list, or the assertion below fails.
		for (const FGameplayAttribute& Candidate : {FAttrs::GetHealthAttribute(), FAttrs::GetMaxHealthAttribute(), FAttrs::GetHealthRegenAttribute(),
				 FAttrs::GetEnergyAttribute(), FAttrs::GetMaxEnergyAttribute(), FAttrs::GetEnergyRegenAttribute(), FAttrs::GetArmorAttribute(),
				 FAttrs::GetAttackDamageAttribute(), FAttrs::GetAttackSpeedAttribute(), FAttrs::GetAttackRangeAttribute(), FAttrs::GetMoveSpeedAttribute()})
		{
			if (Candidate.GetFName() == Property.Name) Attribute = Candidate;
		}
		ASSERT_TRUE(Attribute.IsValid()) << Property.Name.ToString();
		TArray<FOnAttributeChangeData> Heard;
		ASC->GetGameplayAttributeValueChangeDelegate(Attribute).AddLambda([&Heard](const FOnAttributeChangeData& Change) { Heard.push_back(Change); });
		// What the net layer does on a client: the field takes the server's value, then the notify runs
		// with the value it had before.
		FGameplayAttributeData* Field = static_cast<FGameplayAttributeData*>(Property.GetValuePtr(Set));
		// The property and the attribute must lead to the same field; otherwise the write below
		// would change something the component does not read.
		ASSERT_EQ(Field, Attribute.GetGameplayAttributeData(Set)) << Property.Name.ToString();
		// A copy, because the field is overwritten next and the notify still needs the earlier
		// value.
		const FGameplayAttributeData Old = *Field;
		*Field = FGameplayAttributeData(Old.GetCurrentValue() - 1.f);
		// For health at its default the field now holds 499 and the notify receives 500, so the
		// listener must hear one change from 500 to 499.
		Property.Notify(Set, &Old);
		ASSERT_EQ(Heard.size(), 1u) << Property.Name.ToString();
		EXPECT_EQ(Heard[0].Attribute, Attribute);
		EXPECT_FLOAT_EQ(Heard[0].OldValue, Old.GetCurrentValue()) << Property.Name.ToString();
		EXPECT_FLOAT_EQ(Heard[0].NewValue, Old.GetCurrentValue() - 1.f) << Property.Name.ToString();
	}
}
