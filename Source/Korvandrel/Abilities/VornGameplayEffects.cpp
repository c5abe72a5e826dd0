/*
 * Builds the class defaults of the game's gameplay effects: how long each lasts, which attributes
 * it changes, which tag it grants and how repeated applications combine. The constructors hold no
 * amounts, only the names under which an applier must put them on the effect spec. Status effects
 * start with InitTimedState and then append modifiers or adjust what it set, while the plain
 * effects choose their duration policy themselves. ApplyStatsEffect is the applying side for item
 * stats: it fills a spec under the names that UGE_VornItemPassive reads.
 */
#include "Korvandrel/Abilities/VornGameplayEffects.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/TargetTagsGameplayEffectComponent.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/VornGameplayTags.h"

VORN_IMPLEMENT_CLASS(UGE_VornTimedState)
VORN_IMPLEMENT_CLASS(UGE_VornArmorBonus)
VORN_IMPLEMENT_CLASS(UGE_VornArmorBuff)
VORN_IMPLEMENT_CLASS(UGE_VornArmorDebuff)
VORN_IMPLEMENT_CLASS(UGE_VornArmorPassive)
VORN_IMPLEMENT_CLASS(UGE_VornAttackSpeedBuff)
VORN_IMPLEMENT_CLASS(UGE_VornBurn)
VORN_IMPLEMENT_CLASS(UGE_VornChanneling)
VORN_IMPLEMENT_CLASS(UGE_VornCooldown)
VORN_IMPLEMENT_CLASS(UGE_VornDamageBuff)
VORN_IMPLEMENT_CLASS(UGE_VornEnergyOverTime)
VORN_IMPLEMENT_CLASS(UGE_VornHealOverTime)
VORN_IMPLEMENT_CLASS(UGE_VornInSmoke)
VORN_IMPLEMENT_CLASS(UGE_VornInvisible)
VORN_IMPLEMENT_CLASS(UGE_VornItemPassive)
VORN_IMPLEMENT_CLASS(UGE_VornJammed)
VORN_IMPLEMENT_CLASS(UGE_VornMagicImmune)
VORN_IMPLEMENT_CLASS(UGE_VornMarked)
VORN_IMPLEMENT_CLASS(UGE_VornMoveSpeedBonus)
VORN_IMPLEMENT_CLASS(UGE_VornMoveSpeedBuff)
VORN_IMPLEMENT_CLASS(UGE_VornRangePassive)
VORN_IMPLEMENT_CLASS(UGE_VornRevealed)
VORN_IMPLEMENT_CLASS(UGE_VornSilence)
VORN_IMPLEMENT_CLASS(UGE_VornSlow)
VORN_IMPLEMENT_CLASS(UGE_VornSlowImmune)
VORN_IMPLEMENT_CLASS(UGE_VornSquadArmament)
VORN_IMPLEMENT_CLASS(UGE_VornStun)

namespace
{
	using FAttrs = UVornAttributeSet;

	// Only the name is stored here. The number is looked up on the spec when the effect is
	// applied, so the applier has to set it under exactly this name beforehand.
	FGameplayEffectModifierMagnitude SetByCaller(FName DataName)
	{
		FSetByCallerFloat Value;
		Value.DataName = DataName;
		return FGameplayEffectModifierMagnitude(Value);
	}

	// Lasts as many seconds as the applier gives under DataName.
	void SetTimed(UGameplayEffect& Effect, FName DataName)
	{
		// The duration magnitude counts only under the HasDuration policy, so both are set
		// together.
		Effect.DurationPolicy = EGameplayEffectDurationType::HasDuration;
		Effect.DurationMagnitude = SetByCaller(DataName);
	}

	// Once a second while the effect lasts, the first tick one second after it was applied.
	void SetTicksEverySecond(UGameplayEffect& Effect)
	{
		Effect.Period = FScalableFloat(1.f);
		// With true, one more execution would land at the moment of application.
		Effect.bExecutePeriodicEffectOnApplication = false;
	}
}

// Each call appends without looking for an existing modifier, so a second call for the same
// attribute adds a second change instead of replacing the first.
void AddSetByCallerModifier(UGameplayEffect& Effect, const FGameplayAttribute& Attribute, EGameplayModOp::Type Operation, FName DataName)
{
	FGameplayModifierInfo Modifier;
	Modifier.Attribute = Attribute;
	Modifier.ModifierOp = Operation;
	Modifier.ModifierMagnitude = SetByCaller(DataName);
	Effect.Modifiers.push_back(Modifier);
}

// ---- Timed states ---------------------------------------------------------------------------------------

UGE_VornTimedState::~UGE_VornTimedState() = default;

// Meant to be called once, first, from a subclass constructor: it creates a named default
// subobject, and it writes the stacking policies that a subclass may override afterwards.
void UGE_VornTimedState::InitTimedState(FGameplayTag Tag, bool bStackRefresh)
{
	SetTimed(*this, NAME_Data_Duration);
	if (bStackRefresh)
	{
		// One effect per target whoever applies it; a new application restarts it with its own values.
		StackingType = EGameplayEffectStackingType::AggregateByTarget;
		// With a limit of one, repeated applications never multiply the magnitude.
		StackLimitCount = 1;
		// Time is restarted, not added: a 4 s effect applied again with 1 s left runs 4 more
		// seconds, not 5.
		StackDurationRefreshPolicy = EGameplayEffectStackingDurationPolicy::RefreshOnSuccessfulApplication;
		// This matters only for effects with a period; among the timed states that is the burn,
		// which replaces the policy.
		StackPeriodResetPolicy = EGameplayEffectStackingPeriodPolicy::ResetOnSuccessfulApplication;
	}
	UTargetTagsGameplayEffectComponent* TargetTags = CreateDefaultSubobject<UTargetTagsGameplayEffectComponent>("TargetTags");
	FInheritedTagContainer GrantedTags;
	GrantedTags.AddTag(Tag);
	TargetTags->SetAndApplyTargetTagChanges(GrantedTags);
	// The component takes effect through this list, so creating it without adding it would leave
	// the tag ungranted.
	GEComponents.push_back(TargetTags);
}

UGE_VornArmorBonus::UGE_VornArmorBonus()
{
	// No refresh stacking: bonuses of 3 and 2 give 5 armor while both run, and each ends on its
	// own timer.
	InitTimedState(TAG_State_ArmorBuff, false);
	AddSetByCallerModifier(*this, FAttrs::GetArmorAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornArmorBuff::UGE_VornArmorBuff()
{
	// Here a 2 applied over a running 3 leaves 2, not 5. This class and UGE_VornArmorBonus share a
	// tag but stack separately, so one of each still adds up.
	InitTimedState(TAG_State_ArmorBuff, true);
	AddSetByCallerModifier(*this, FAttrs::GetArmorAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornArmorDebuff::UGE_VornArmorDebuff()
{
	// The empty tag means that no State tag reveals this debuff; it shows only in the armor value.
	InitTimedState(FGameplayTag(), true);
	AddSetByCallerModifier(*this, FAttrs::GetArmorAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornAttackSpeedBuff::UGE_VornAttackSpeedBuff()
{
	InitTimedState(TAG_State_AttackSpeedBuff, false);
	AddSetByCallerModifier(*this, FAttrs::GetAttackSpeedAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornBurn::UGE_VornBurn()
{
	// Must precede the policy change below, because InitTimedState writes the resetting period
	// policy.
	InitTimedState(TAG_State_Burning, true);
	SetTicksEverySecond(*this);
	// A refreshed burn keeps ticking on the first one's rhythm, so re-applying never delays damage.
	StackPeriodResetPolicy = EGameplayEffectStackingPeriodPolicy::NeverReset;
	AddSetByCallerModifier(*this, FAttrs::GetIncomingDamageAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornChanneling::UGE_VornChanneling()
{
	InitTimedState(TAG_State_Channeling, true);
}

UGE_VornDamageBuff::UGE_VornDamageBuff()
{
	InitTimedState(TAG_State_DamageBuff, true);
	// The magnitude is a factor, not a fraction to add: 1.25 means 25 percent more damage, and 1
	// changes nothing.
	AddSetByCallerModifier(*this, FAttrs::GetAttackDamageAttribute(), EGameplayModOp::MultiplyAdditive, NAME_Data_Magnitude);
}

UGE_VornInSmoke::UGE_VornInSmoke()
{
	InitTimedState(TAG_State_InSmoke, true);
}

UGE_VornInvisible::UGE_VornInvisible()
{
	InitTimedState(TAG_State_Invisible, true);
}

UGE_VornJammed::UGE_VornJammed()
{
	InitTimedState(TAG_State_Jammed, true);
}

UGE_VornMagicImmune::UGE_VornMagicImmune()
{
	InitTimedState(TAG_State_MagicImmune, true);
}

UGE_VornMarked::UGE_VornMarked()
{
	InitTimedState(TAG_State_Marked, true);
}

UGE_VornMoveSpeedBonus::UGE_VornMoveSpeedBonus()
{
	InitTimedState(TAG_State_MoveSpeedBuff, false);
	// Factors combine by adding their parts above 1, so simultaneous bonuses of 1.2 and 1.1 give
	// 1.3, not 1.32.
	AddSetByCallerModifier(*this, FAttrs::GetMoveSpeedAttribute(), EGameplayModOp::MultiplyAdditive, NAME_Data_Magnitude);
}

UGE_VornMoveSpeedBuff::UGE_VornMoveSpeedBuff()
{
	InitTimedState(TAG_State_MoveSpeedBuff, true);
	AddSetByCallerModifier(*this, FAttrs::GetMoveSpeedAttribute(), EGameplayModOp::MultiplyAdditive, NAME_Data_Magnitude);
}

UGE_VornRevealed::UGE_VornRevealed()
{
	InitTimedState(TAG_State_Revealed, true);
}

UGE_VornSilence::UGE_VornSilence()
{
	InitTimedState(TAG_State_Silenced, true);
}

UGE_VornSlow::UGE_VornSlow()
{
	InitTimedState(TAG_State_Slowed, true);
	// A factor below 1 slows: 0.7 leaves 70 percent of the speed. Since the newest application
	// wins, a 0.8 slow replaces a running 0.5 one, although it is weaker.
	AddSetByCallerModifier(*this, FAttrs::GetMoveSpeedAttribute(), EGameplayModOp::MultiplyAdditive, NAME_Data_Magnitude);
}

UGE_VornSlowImmune::UGE_VornSlowImmune()
{
	InitTimedState(TAG_State_SlowImmune, true);
}

UGE_VornStun::UGE_VornStun()
{
	// Refreshing would let a 1 s stun cut short a running 3 s one; separate effects prevent that.
	InitTimedState(TAG_State_Stunned, false);
}

// ---- Plain effects --------------------------------------------------------------------------------------

UGE_VornArmorPassive::UGE_VornArmorPassive()
{
	DurationPolicy = EGameplayEffectDurationType::Infinite;
	AddSetByCallerModifier(*this, FAttrs::GetArmorAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornCooldown::UGE_VornCooldown()
{
	// One class serves all slots, so it names no tag itself. It also sets no stacking, which keeps
	// the cooldowns of different slots from merging into one effect.
	SetTimed(*this, NAME_Data_Cooldown);
}

UGE_VornEnergyOverTime::UGE_VornEnergyOverTime()
{
	SetTimed(*this, NAME_Data_Duration);
	SetTicksEverySecond(*this);
	AddSetByCallerModifier(*this, FAttrs::GetEnergyAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornHealOverTime::UGE_VornHealOverTime()
{
	SetTimed(*this, NAME_Data_Duration);
	SetTicksEverySecond(*this);
	// Adds to Health directly, whereas the burn goes through IncomingDamage. Without stacking, two
	// heals of 20 running together restore 40 a second.
	AddSetByCallerModifier(*this, FAttrs::GetHealthAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornItemPassive::UGE_VornItemPassive()
{
	DurationPolicy = EGameplayEffectDurationType::Infinite;
	AddSetByCallerModifier(*this, FAttrs::GetMaxHealthAttribute(), EGameplayModOp::AddBase, NAME_Item_Health);
	AddSetByCallerModifier(*this, FAttrs::GetHealthRegenAttribute(), EGameplayModOp::AddBase, NAME_Item_HealthRegen);
	AddSetByCallerModifier(*this, FAttrs::GetMaxEnergyAttribute(), EGameplayModOp::AddBase, NAME_Item_Energy);
	AddSetByCallerModifier(*this, FAttrs::GetEnergyRegenAttribute(), EGameplayModOp::AddBase, NAME_Item_EnergyRegen);
	AddSetByCallerModifier(*this, FAttrs::GetArmorAttribute(), EGameplayModOp::AddBase, NAME_Item_Armor);
	AddSetByCallerModifier(*this, FAttrs::GetAttackDamageAttribute(), EGameplayModOp::AddBase, NAME_Item_AttackDamage);
	AddSetByCallerModifier(*this, FAttrs::GetAttackSpeedAttribute(), EGameplayModOp::AddBase, NAME_Item_AttackSpeed);
	AddSetByCallerModifier(*this, FAttrs::GetAttackRangeAttribute(), EGameplayModOp::AddBase, NAME_Item_AttackRange);
	// Item speed is a flat amount added before factors apply: base 300 with 30 from items and a
	// 1.2 buff gives 396.
	AddSetByCallerModifier(*this, FAttrs::GetMoveSpeedAttribute(), EGameplayModOp::AddBase, NAME_Item_MoveSpeed);
}

UGE_VornRangePassive::UGE_VornRangePassive()
{
	DurationPolicy = EGameplayEffectDurationType::Infinite;
	AddSetByCallerModifier(*this, FAttrs::GetAttackRangeAttribute(), EGameplayModOp::AddBase, NAME_Data_Magnitude);
}

UGE_VornSquadArmament::UGE_VornSquadArmament()
{
	DurationPolicy = EGameplayEffectDurationType::Infinite;
	// Both modifiers read the same caller value, so health and damage cannot be scaled apart: 1.3
	// raises each by 30 percent.
	AddSetByCallerModifier(*this, FAttrs::GetMaxHealthAttribute(), EGameplayModOp::MultiplyAdditive, NAME_Data_Magnitude);
	AddSetByCallerModifier(*this, FAttrs::GetAttackDamageAttribute(), EGameplayModOp::MultiplyAdditive, NAME_Data_Magnitude);
}

// ---- Item stats -----------------------------------------------------------------------------------------

FActiveGameplayEffectHandle VornGameplayEffects::ApplyStatsEffect(UAbilitySystemComponent* AbilitySystem, const FVornStatValues& Stats)
{
	if (!AbilitySystem) return FActiveGameplayEffectHandle();
	bool bAnyStat = false;
	// Each value is tested by itself, so negative stats count, and 5 with -5 is not mistaken for
	// an empty record.
	for (const float Value : Stats) bAnyStat = bAnyStat || Value != 0.f;
	if (!bAnyStat) return FActiveGameplayEffectHandle();

	// Paired with Stats by index, so this order must match that of FVornStatValues. The assertion
	// below catches a missing name but not two swapped ones.
	static const FName* const StatNames[] = {&NAME_Item_Health, &NAME_Item_HealthRegen, &NAME_Item_Energy, &NAME_Item_EnergyRegen,
		&NAME_Item_Armor, &NAME_Item_AttackDamage, &NAME_Item_AttackSpeed, &NAME_Item_AttackRange, &NAME_Item_MoveSpeed};
	static_assert(std::size(StatNames) == std::tuple_size_v<FVornStatValues>);

	const FGameplayEffectContextHandle Context = AbilitySystem->MakeEffectContext();
	// The level of 1 has no influence, as every magnitude of this effect is set by the caller.
	const FGameplayEffectSpecHandle Spec = AbilitySystem->MakeOutgoingSpec(UGE_VornItemPassive::StaticClass(), 1.f, Context);
	if (!Spec.IsValid()) return FActiveGameplayEffectHandle();
	// Zeros are written too, so that each of the nine modifiers finds a value under its name.
	for (size_t Index = 0; Index < Stats.size(); ++Index) Spec.Data->SetSetByCallerMagnitude(*StatNames[Index], Stats[Index]);
	return AbilitySystem->ApplyGameplayEffectSpecToSelf(*Spec.Data);
}
