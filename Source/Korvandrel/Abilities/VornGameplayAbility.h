#pragma once
// The base of every ability of the game: commander keys, passives, the two innate abilities and the item
// abilities. It adds the per-level data model, energy as the only cost, cooldowns that belong to the
// ability slot rather than to the class, access to the casting unit and its cast order, and the queries
// that orders, the cast check, tooltips, telegraphs and bots read.
//
// Abilities run on the server only, one instance per unit and ability. The unit grants one specification
// per slot; its input id is the slot index (0-3 Q W E R, 4 passive, 5 D, 6 F, 10-15 item slots) and its
// level the learned ability level.
#include "Engine/Abilities/GameplayAbility.h"
#include "Engine/Core/Enum.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UAbilitySystemComponent;

// What a cast order must carry.
VORN_ENUM(EVornTargeting, uint8, NoTarget, Point, Unit, Line)

// How bots use an ability.
VORN_ENUM(EVornBotAbilityUse, uint8, Offensive, Defensive, AllyHeal, AllyBuff, Placement, Scout, Escape, Never)

// The ground shape of a cast, placed with the caster at an origin and aimed along a direction. A
// zero-initialised value (shape 0) means the ability has no shape.
struct FVornTelegraphShape
{
	// 0 none, 1 circle around the point, 2 line from the caster towards the point, 3 box centred on the
	// point, 4 cone from the caster, 5 no ground telegraph.
	uint8 Shape = 0;
	// Circle radius; cone length.
	float Radius = 0.f;
	// Line: length along the cast direction; box: extent across it.
	float Length = 0.f;
	// Line: width across the cast direction; box: extent along it.
	float Width = 0.f;
	// Half opening of a cone, degrees.
	float HalfAngle = 0.f;
	// Width of the inner core drawn inside a line.
	float CoreWidth = 0.f;

	// Whether Point lies inside the shape with the caster at Origin aimed along Direction; circles and
	// boxes are centred at Center. Slack (usually the tested unit's collision radius) widens the shape, and
	// a point exactly on the widened border is inside. OutDepth receives how far inside the point stands
	// (0 outside). Heights are ignored.
	bool Contains(const FVector& Origin, const FVector& Direction, const FVector& Center, const FVector& Point, float Slack,
		float* OutDepth = nullptr) const;
};

class UVornGameplayAbility : public UGameplayAbility
{
	VORN_CLASS(UVornGameplayAbility, UGameplayAbility)

public:
	UVornGameplayAbility();
	// Abstract: only concrete abilities are granted.
	~UVornGameplayAbility() override = 0;

	// ---- Class defaults (each concrete constructor sets its own) --------------------------------------
	FText DisplayName;
	EVornTargeting Targeting = EVornTargeting::Point;
	// Per-level arrays: read at clamp(level, 1, count) - 1; an empty array reads 0.
	TArray<float> CastRange{600.f, 600.f, 600.f, 600.f};
	TArray<float> EnergyCost{90.f, 100.f, 110.f, 120.f};
	// Seconds.
	TArray<float> Cooldown{12.f, 12.f, 12.f, 12.f};
	// Wind-up in seconds: the caster stands still facing the target this long before the cast fires.
	float CastPoint = 0.3f;
	int32 MaxLevel = 4;
	// Always on, never activated.
	bool bPassive = false;
	// Innate ability of every commander (slots D and F).
	bool bInnate = false;
	// The cast always stops the caster (never an instant cast).
	bool bStopsCaster = false;
	// The click picks a direction: no walk into range, a clicked unit becomes a point.
	bool bDirectional = false;
	// The wind-up is announced to every player as a ground telegraph.
	bool bTelegraphCast = false;
	// The activation switches a mode of its caster; only the tooltip reads the flag.
	bool bToggle = false;
	EVornBotAbilityUse BotUse = EVornBotAbilityUse::Offensive;
	// Health fraction below which a bot heals an ally with it.
	float BotHealthThreshold = 0.65f;
	bool bBotSelfTarget = true;
	bool bBotCommandersOnly = false;

	// ---- Context ------------------------------------------------------------------------------------
	// A copy of the caster's CurrentCastOrder; an empty order (type None, AbilityIndex -1) when the avatar
	// is not a unit.
	FVornOrder GetCastOrder() const;
	// Input id of the current specification; -1 without one.
	int32 GetSlotIndex() const;
	// The avatar when it is a unit, else null.
	AVornUnitBase* GetUnit() const;
	// Values at the current ability level.
	float GetValueAtLevel(const TArray<float>& Values) const;

	// ---- Per-level values, cost and cooldown -----------------------------------------------------------
	// Values[clamp(Level, 1, Num) - 1]; 0 for an empty array.
	static float GetLevelValue(const TArray<float>& Values, int32 Level);
	// CastRange at Level, plus 150 when Unit carries Talent.CastRange.
	float GetCastRangeFor(const AVornUnitBase* Unit, int32 Level) const;
	// EnergyCost at Level; x BasicAbilityEnergyCostMultiplier for the Q, W and E slots (0 to 2); x 0.75
	// more when AbilitySystem has Talent.EnergyDiscount. The price the player sees and the server takes.
	float GetEnergyCostFor(int32 Level, int32 Slot, const UAbilitySystemComponent* AbilitySystem) const;
	// The tag that marks the slot as cooling down (Cooldown.Ability.Q ... Cooldown.Item.6, or a parent).
	static FGameplayTag GetCooldownTagForSlot(int32 Slot);

	// The cast order's target actor location (zero when it has no root component), else its target point.
	FVector GetCastLocation() const;
	// Not passive, not bStopsCaster, NoTarget, no wind-up and not channelled: cast without replacing the
	// caster's current order.
	bool IsInstantCast() const;
	bool IsChanneled() const;
	// A unit that belongs to the caster (team, owning player, level), spawned through the game mode; null
	// when the avatar is not a unit, the world has no game mode of the game, or UnitClass is not set.
	AVornUnitBase* SpawnOwnedUnit(TSubclassOf<AVornUnitBase> UnitClass, const FVector& Location, const FRotator& Rotation) const;

	// ---- Queries concrete abilities override ------------------------------------------------------------
	// Shapes 0 and 5 announce nothing.
	virtual FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const;
	// Cast on allies: the HUD labels the hovered ally with GetAllyTargetHint while it is aimed.
	virtual bool TargetsAllies() const;
	virtual bool CanTargetAlly(const AVornUnitBase* Caster, const AVornUnitBase* Target) const;
	virtual FText GetAllyTargetHint(const AVornUnitBase* Caster, const AVornUnitBase* Target, int32 Level) const;
	// Tooltip body with the values at Level for Unit.
	virtual FText GetDescription(const AVornUnitBase* Unit, int32 Level) const;
	// One line with the values of all levels.
	virtual FText GetLevelSummary() const;
	virtual FText GetUsageTip() const;
	// Match seconds before which the ability cannot be cast; -1 for no lock.
	virtual float GetUnlockTime(const UObject* WorldContext) const;
	// Current charges of Unit; -1 when the ability has no charges.
	virtual int32 GetCharges(const AVornUnitBase* Unit) const;
	// 1 or more makes the ability charge-based; -1 for none.
	virtual int32 GetMaxCharges() const;

	// ---- Engine overrides -------------------------------------------------------------------------------
	// The slot's cooldown tag: an ability cools down exactly while its slot's tag is granted.
	const FGameplayTagContainer* GetCooldownTags() const override;
	void ApplyCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo) const override;
	bool CheckCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const override;
	void ApplyCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo) const override;
	// Every end, cancelled or not, takes the channelling effect off the caster.
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;

protected:
	// A passive's class defaults: one level, no target, no cost, no cooldown.
	void SetUpAsPassive();

	// Channelled abilities: puts State.Channeling on the caster for ChannelSeconds + 0.2 s (so stuns and
	// silences find it and cancel the ability); the effect goes when the ability ends.
	void BeginChanneling(float ChannelSeconds);
	void EndChanneling();

	// Scratch container handed out by GetCooldownTags.
	mutable FGameplayTagContainer TempCooldownTags;

private:
	// Slot (input id) of the ability granted under Handle; -1 when it is not found.
	int32 GetSlotOf(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const;

	FActiveGameplayEffectHandle ChannelingEffect;

public:
	// ---- Tooltip kind line (VornGameplayAbilityTooltip.cpp) ---------------------------------------------
	// Generated from the flags: passive, toggle, or the innate/active prefix with the targeting words and
	// ", canalizada" for a channelled ability.
	FText GetKindText() const;
};
