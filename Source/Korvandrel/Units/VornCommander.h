#pragma once
// The hero unit that a player or bot leads. Every commander has its class data (stats, abilities, the
// soldier class of its squad, talent tiers, the order in which its basic abilities are suggested for
// levelling), its squad and inventory, one-time talent choices, the charges of its grenade launcher and
// the precision-shot run that its basic attack builds up.
//
// Rooms:
//   VornCommander.cpp           construction, replication, begin play, talents, grenades, class helpers
//   VornCommanderPrecision.cpp  the precision-shot run, its statistics and tooltip texts
// The five playable classes each have their own pair (VornCommanderAssault.h and the others).
#include "Engine/Abilities/GameplayEffectTypes.h"
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <initializer_list>

class AVornSquadSoldier;
class UVornSquadComponent;
struct FVornPrecisionStats;

// One option of a talent tier: stats that add to the commander for the rest of the match, a granted tag,
// or both.
struct FVornTalentOption
{
	FString Name;
	// Health, HealthRegen, Energy, EnergyRegen, Armor, AttackDamage, AttackSpeed, AttackRange, MoveSpeed.
	FVornStatValues Stats{};
	FGameplayTag Tag;

	void Serialize(FArchive& Ar)
	{
		Ar << Name;
		for (float& Stat : Stats) Ar << Stat;
		Ar << Tag;
	}
};

// A tier of talents: open from a player level, one of its options may be chosen once.
struct FVornTalentTier
{
	int32 Level = 0;
	TArray<FVornTalentOption> Options;

	void Serialize(FArchive& Ar) { Ar << Level << Options; }
};

class AVornCommander : public AVornUnitBase
{
	VORN_CLASS(AVornCommander, AVornUnitBase)

public:
	AVornCommander();

	// ---- Overrides of the unit's virtual operations ---------------------------------------------------
	void ApplyLegacyBalance() override;
	void OnAttackHit(AVornUnitBase* Target, float Damage) override;
	bool TryPrecisionShot(AVornUnitBase* Target, bool bAtRisk) override;
	void ResetPrecision() override;
	void OnAttackTargetChanged(AVornUnitBase* NewTarget) override;
	// Counted steps that make the next in-band shot precise.
	virtual int32 GetPrecisionStepsNeeded() const;

	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	// ---- Class data --------------------------------------------------------------------------------------
	// The class of the soldiers the game mode spawns for this commander.
	TSubclassOf<AVornSquadSoldier> SoldierClass;
	// The basic ability slots 0 to 2 in the order they are suggested for levelling.
	TArray<int32> AbilityPriority{0, 1, 2};
	TArray<FVornTalentTier> Talents;

	// ---- Precision-shot run (replicated to every connection) ----------------------------------------------
	uint8 PrecisionSteps = 0;
	TObjectPtr<AVornUnitBase> PrecisionTarget;
	// Where the commander stood at its last shot at a unit that is not a structure.
	FVector PrecisionShotLocation = FVector::ZeroVector;
	// Moved farther than the tolerance from PrecisionShotLocation since that shot.
	bool bPrecisionMoved = false;
	// Run-time only: the 0.2 s movement check, runs while steps > 0.
	FTimerHandle PrecisionMoveTimer;
	// World real time of the last change of target, steps or movement flag (the HUD animates from it).
	float PrecisionChangeTime = -100.f;
	// Drops the steps after a pause in firing.
	FTimerHandle PrecisionForgetTimer;
	// The attack being fired is precise.
	bool bLastShotPrecise = false;

	// Replicated.
	int32 GrenadeCharges = 0;
	// The "Squad" subobject.
	TObjectPtr<UVornSquadComponent> SquadComponent;
	// Replicated: per tier the chosen option, -1 none; empty until the first choice.
	TArray<int32> ChosenTalents;

	// ---- Reads -----------------------------------------------------------------------------------------------
	int32 GetGrenadeCharges() const { return GrenadeCharges; }
	UVornSquadComponent* GetSquadComponent() const;
	// -1 for a tier without a choice or outside the tiers.
	int32 GetTalentChoice(int32 Tier) const;
	int32 GetTalentTierCount() const { return static_cast<int32>(Talents.size()); }
	void OnRep_Precision();

	// ---- Server operations ----------------------------------------------------------------------------------
	// One choice per tier, final; false (nothing changed) off the server, for an index out of range, a
	// player level below the tier's or an already chosen tier.
	bool ChooseTalent(int32 TierIndex, int32 OptionIndex, int32 PlayerLevel);
	// True when a charge was taken.
	bool ConsumeGrenadeCharge();
	// Full launcher (spawn, a shop's area, the tutorial).
	void RefillGrenadeCharges();

	// ---- Precision-shot run ------------------------------------------------------------------------------------
	// Steps after the one-step loss for moving since the last shot.
	int32 GetEffectivePrecisionSteps() const;
	bool IsPrecisionShotReady() const;
	void SetPrecision(AVornUnitBase* Target, int32 Steps);
	// Steps left after a change of target; counts an opened aim.
	int32 ApplyTargetSwitchLoss(int32 Steps);
	void CheckPrecisionMovement();
	void OnPrecisionForgotten();

	// ---- Class construction helpers ------------------------------------------------------------------------------
	static FVornTalentTier MakeTalentTier(int32 Level, const FVornTalentOption& First, const FVornTalentOption& Second);
	// An option that adds stats: pairs of (stat index as in FVornStatValues, amount).
	static FVornTalentOption MakeStatTalent(const FString& Name, std::initializer_list<std::pair<int32, float>> Stats);
	static FVornTalentOption MakeTagTalent(const FString& Name, FGameplayTag Tag);
	// The seven ability slots Q, W, E, R, passive, D, F by class name. A class this build does not have
	// leaves its slot empty (the other slots keep their index) and is warned about once.
	void SetAbilitiesByName(std::initializer_list<const char*> ClassNames);
	// The ability class name ("UGA_SteadyAim") of the ability in an own slot, checked through the class
	// registry; false when the class does not exist in this build.
	bool SlotHoldsAbility(int32 Slot, const char* ClassName) const;
	// A tuning value of the ability class in Slot read by field name from its class defaults (a float, or
	// the entry of the slot's level for a per-level list); Default when the class or field is missing.
	float GetSlotAbilityValue(int32 Slot, const char* FieldName, float Default) const;
	// The same for a per-level list, with per-level defaults.
	float GetSlotAbilityValue(int32 Slot, const char* FieldName, const TArray<float>& PerLevelDefaults) const;
	// The soldier gear as pack mesh paths and the body scale.
	void SetSoldierGear(std::initializer_list<const char*> ShortNames, float MeshScale, const char* LookName);

protected:
	// The game mode's record of this commander's display name; null outside the match game mode.
	FVornPrecisionStats* FindPrecisionStats() const;
};

// Indexes into FVornStatValues, in the order of the item stats.
namespace VornStat
{
	enum : int32 { Health, HealthRegen, Energy, EnergyRegen, Armor, AttackDamage, AttackSpeed, AttackRange, MoveSpeed };
}

namespace VornUnitText
{
	// "o %do tiro seguido..." tooltip line; empty while precise shots are off or the unit has none.
	FString FormatPrecisionShots(const FVornUnitStats& Stats);
	// "ate %s", "de %s a %s" or "de %s para longe".
	FString FormatPrecisionBand(const FVornUnitStats& Stats);
}
