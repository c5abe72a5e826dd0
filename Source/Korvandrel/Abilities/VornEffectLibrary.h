#pragma once
// The one road by which abilities, items, ground zones, drones, runes and commanders put status effects
// on units, deal area damage and find units around a point. Each Apply function holds its status's
// immunities: buildings (structures and the command post) are never stunned, silenced or slowed, magic
// immunity blocks all three, and a unit in a trench suffers them for 80 % of the time. Stateless; state
// changes only on the server, and every function returns quietly when its target, world or component is
// missing.
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"
#include "Engine/Core/Enum.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UClass;
class UObject;

VORN_ENUM(EVornUnitFilter, uint8, Enemies, Allies, All)

class UVornEffectLibrary
{
public:
	// Share of a status's time that a unit in a trench suffers.
	static constexpr float TrenchStatusFactor = 0.8f;

	// ---- Statuses ---------------------------------------------------------------------------------------
	static void ApplyArmorBonus(AVornUnitBase* Target, float Seconds, float Bonus);
	static void ApplyArmorBuff(AVornUnitBase* Target, float Seconds, float Bonus);
	// Lowers Armor by |Reduction| whatever the sign passed.
	static void ApplyArmorDebuff(AVornUnitBase* Target, float Seconds, float Reduction, AVornUnitBase* Source);
	// BonusPercent is added to AttackSpeed (base 100).
	static void ApplyAttackSpeedBuff(AVornUnitBase* Target, float Seconds, float BonusPercent);
	static void ApplyInSmoke(AVornUnitBase* Target, float Seconds);
	// Applies the immunity, then purges every effect that stuns, slows or silences the target (the purge
	// happens even when the immunity itself was not applied).
	static void ApplyMagicImmunity(AVornUnitBase* Target, float Seconds);
	static void ApplyMark(AVornUnitBase* Target, float Seconds, AVornUnitBase* Source);
	// Multiplier is a factor on MoveSpeed. The same buff given twice in one frame counts once; different
	// values or later frames stack.
	static void ApplyMoveSpeedBuff(AVornUnitBase* Target, float Seconds, float Multiplier);
	static void ApplySilence(AVornUnitBase* Target, float Seconds, AVornUnitBase* Source);
	// Multiplier is a factor on MoveSpeed.
	static void ApplySlow(AVornUnitBase* Target, float Seconds, float Multiplier, AVornUnitBase* Source);
	static void ApplySlowImmunity(AVornUnitBase* Target, float Seconds);
	// Besides the stun (when the target is not immune): the attack is dropped, channelled abilities are
	// cancelled, precision resets and a commander's death recap notes the stun.
	static void ApplyStun(AVornUnitBase* Target, float Seconds, AVornUnitBase* Source);

	// ---- Area -------------------------------------------------------------------------------------------
	// Damages every enemy of the attacking team (Source's, else SourceTeam) within Radius of Center; without
	// bIncludeStructures buildings are spared except turrets. Explosive and Aerial blasts also damage enemy
	// trench segments within Radius + 100. Returns the number of units damaged (segments not counted).
	static int32 DealAreaDamage(const UObject* WorldContext, const FVector& Center, float Radius, float Damage, EVornDamageType Type,
		AVornUnitBase* Source, bool bIncludeStructures, EVornTeam SourceTeam, FName Label, int32 SourceSlot);
	// Living units within Radius of Center (horizontal distance), in the world's overlap order. With a
	// Source the filter is relative to it (Allies includes Source itself); without one, to SourceTeam when
	// it is not None (Enemies: every team but None and SourceTeam, neutrals included); otherwise no team
	// filter.
	static TArray<AVornUnitBase*> FindUnitsInRadius(const UObject* WorldContext, const FVector& Center, float Radius,
		const AVornUnitBase* Source, EVornUnitFilter Filter, bool bIncludeStructures, EVornTeam SourceTeam);

	// ---- Shared application -------------------------------------------------------------------------------
	// EffectClass on Target for Seconds with Data.Duration and Data.Magnitude set, applied by Source's
	// component (Target's own without a source) and credited to Source (or Target). Invalid handle when
	// nothing was applied: no target, no authority, a dead target, no class, Seconds not above 0, or no
	// component.
	static FActiveGameplayEffectHandle ApplyTimedEffect(AVornUnitBase* Target, UClass* EffectClass, float Seconds, float Magnitude,
		AVornUnitBase* Source);
};
