#pragma once
// Every timed status, buff, debuff, cooldown and passive stat bonus of the game, one effect class per
// kind, defined in code. None carries a number of its own: the applier supplies durations and magnitudes
// as caller-set values under the names of VornAbilityTypes.h (Data.Duration, Data.Magnitude,
// Data.Cooldown, Item.Health ... Item.MoveSpeed).
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"
#include "Engine/Abilities/GameplayEffect.h"

#include <array>

class UAbilitySystemComponent;

// Appends one modifier of Effect whose magnitude is the caller-set value DataName.
void AddSetByCallerModifier(UGameplayEffect& Effect, const FGameplayAttribute& Attribute, EGameplayModOp::Type Operation, FName DataName);

// The base of the status effects: a duration from Data.Duration and one granted State tag.
class UGE_VornTimedState : public UGameplayEffect
{
	VORN_CLASS(UGE_VornTimedState, UGameplayEffect)

public:
	UGE_VornTimedState() = default;
	// Abstract: only its subclasses are applied.
	~UGE_VornTimedState() override = 0;

protected:
	// Duration from Data.Duration; Tag granted to the target while the effect lasts (none grants nothing).
	// With bStackRefresh a second application on the same unit refreshes the running effect (duration and
	// period restart) instead of adding another; without it every application runs on its own timer.
	void InitTimedState(FGameplayTag Tag, bool bStackRefresh);
};

// Armor + Data.Magnitude, State.ArmorBuff; applications stack side by side.
class UGE_VornArmorBonus : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornArmorBonus, UGE_VornTimedState)

public:
	UGE_VornArmorBonus();
};

// The same with refresh stacking.
class UGE_VornArmorBuff : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornArmorBuff, UGE_VornTimedState)

public:
	UGE_VornArmorBuff();
};

// Armor + Data.Magnitude (the applier makes it negative), no tag, refresh stacking.
class UGE_VornArmorDebuff : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornArmorDebuff, UGE_VornTimedState)

public:
	UGE_VornArmorDebuff();
};

// Infinite Armor + Data.Magnitude: commander passives and talents.
class UGE_VornArmorPassive : public UGameplayEffect
{
	VORN_CLASS(UGE_VornArmorPassive, UGameplayEffect)

public:
	UGE_VornArmorPassive();
};

// AttackSpeed + Data.Magnitude percent, State.AttackSpeedBuff; applications stack side by side.
class UGE_VornAttackSpeedBuff : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornAttackSpeedBuff, UGE_VornTimedState)

public:
	UGE_VornAttackSpeedBuff();
};

// Data.Magnitude into IncomingDamage every second from 1 s after application, State.Burning; a new burn
// refreshes the duration but keeps the tick rhythm of the running one.
class UGE_VornBurn : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornBurn, UGE_VornTimedState)

public:
	UGE_VornBurn();
};

// State.Channeling for a channelled ability's channel time; refresh stacking.
class UGE_VornChanneling : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornChanneling, UGE_VornTimedState)

public:
	UGE_VornChanneling();
};

// Lasts Data.Cooldown seconds; each application grants its slot's cooldown tag as a dynamic tag.
class UGE_VornCooldown : public UGameplayEffect
{
	VORN_CLASS(UGE_VornCooldown, UGameplayEffect)

public:
	UGE_VornCooldown();
};

// AttackDamage x Data.Magnitude, State.DamageBuff; refresh stacking.
class UGE_VornDamageBuff : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornDamageBuff, UGE_VornTimedState)

public:
	UGE_VornDamageBuff();
};

// Energy + Data.Magnitude every second from 1 s after application, for Data.Duration.
class UGE_VornEnergyOverTime : public UGameplayEffect
{
	VORN_CLASS(UGE_VornEnergyOverTime, UGameplayEffect)

public:
	UGE_VornEnergyOverTime();
};

// Health + Data.Magnitude every second from 1 s after application, for Data.Duration.
class UGE_VornHealOverTime : public UGameplayEffect
{
	VORN_CLASS(UGE_VornHealOverTime, UGameplayEffect)

public:
	UGE_VornHealOverTime();
};

class UGE_VornInSmoke : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornInSmoke, UGE_VornTimedState)

public:
	UGE_VornInSmoke();
};

class UGE_VornInvisible : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornInvisible, UGE_VornTimedState)

public:
	UGE_VornInvisible();
};

// Infinite: the nine item stats (Item.Health to MaxHealth, Item.Energy to MaxEnergy, the rest to their
// namesakes), all added. Applied only through VornGameplayEffects::ApplyStatsEffect.
class UGE_VornItemPassive : public UGameplayEffect
{
	VORN_CLASS(UGE_VornItemPassive, UGameplayEffect)

public:
	UGE_VornItemPassive();
};

class UGE_VornJammed : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornJammed, UGE_VornTimedState)

public:
	UGE_VornJammed();
};

class UGE_VornMagicImmune : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornMagicImmune, UGE_VornTimedState)

public:
	UGE_VornMagicImmune();
};

class UGE_VornMarked : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornMarked, UGE_VornTimedState)

public:
	UGE_VornMarked();
};

// MoveSpeed x Data.Magnitude, State.MoveSpeedBuff; applications stack side by side (the library's buff).
class UGE_VornMoveSpeedBonus : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornMoveSpeedBonus, UGE_VornTimedState)

public:
	UGE_VornMoveSpeedBonus();
};

// The same with refresh stacking.
class UGE_VornMoveSpeedBuff : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornMoveSpeedBuff, UGE_VornTimedState)

public:
	UGE_VornMoveSpeedBuff();
};

// Infinite AttackRange + Data.Magnitude: commander passives and talents.
class UGE_VornRangePassive : public UGameplayEffect
{
	VORN_CLASS(UGE_VornRangePassive, UGameplayEffect)

public:
	UGE_VornRangePassive();
};

class UGE_VornRevealed : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornRevealed, UGE_VornTimedState)

public:
	UGE_VornRevealed();
};

class UGE_VornSilence : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornSilence, UGE_VornTimedState)

public:
	UGE_VornSilence();
};

// MoveSpeed x Data.Magnitude, State.Slowed; a second slow restarts the running one with its values.
class UGE_VornSlow : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornSlow, UGE_VornTimedState)

public:
	UGE_VornSlow();
};

class UGE_VornSlowImmune : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornSlowImmune, UGE_VornTimedState)

public:
	UGE_VornSlowImmune();
};

// Infinite MaxHealth and AttackDamage x Data.Magnitude: soldiers of an owner holding the heavy armament.
class UGE_VornSquadArmament : public UGameplayEffect
{
	VORN_CLASS(UGE_VornSquadArmament, UGameplayEffect)

public:
	UGE_VornSquadArmament();
};

// State.Stunned; stuns stack side by side, so the unit stays stunned until the longest ends.
class UGE_VornStun : public UGE_VornTimedState
{
	VORN_CLASS(UGE_VornStun, UGE_VornTimedState)

public:
	UGE_VornStun();
};

// The nine item stats in the order of the Item names: Health, HealthRegen, Energy, EnergyRegen, Armor,
// AttackDamage, AttackSpeed, AttackRange, MoveSpeed.
using FVornStatValues = std::array<float, 9>;

namespace VornGameplayEffects
{
	// Puts the stats on AbilitySystem as one infinite UGE_VornItemPassive and returns its handle, which the
	// caller keeps to take the bonus off again. Invalid handle, nothing applied, without a component or
	// when all nine stats are exactly 0. Current health and energy are not raised with their maxima.
	FActiveGameplayEffectHandle ApplyStatsEffect(UAbilitySystemComponent* AbilitySystem, const FVornStatValues& Stats);

	// The same for any record with the nine stat fields (FVornItemStats).
	template <class TStats> FActiveGameplayEffectHandle ApplyStatsEffect(UAbilitySystemComponent* AbilitySystem, const TStats& Stats)
	{
		return ApplyStatsEffect(AbilitySystem, FVornStatValues{Stats.Health, Stats.HealthRegen, Stats.Energy, Stats.EnergyRegen, Stats.Armor,
			Stats.AttackDamage, Stats.AttackSpeed, Stats.AttackRange, Stats.MoveSpeed});
	}
}
