/*
 * Common base of abilities and items: it answers questions about the current cast, reads per-level
 * values and runs cost, cooldown and channelling. The owning spec's InputID is the slot, and the
 * slot decides both the energy discount and the cooldown tag. CheckCost and ApplyCost share one
 * price function, and GetCooldownTags and ApplyCooldown share one slot-to-tag mapping; each pair
 * must stay in step. A channel is marked by a timed effect whose handle the instance holds until
 * EndChanneling removes it.
 */
#include "Korvandrel/Abilities/VornGameplayAbility.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/World/Actor.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornGameplayAbility)

namespace
{
	constexpr float TalentCastRangeBonus = 150.f;
	constexpr float TalentEnergyDiscountFactor = 0.75f;
	constexpr float TalentCooldownFactor = 0.85f;
	// The channelling state outlives the channel a little so that the last tick still sees it.
	constexpr float ChannelingGraceSeconds = 0.2f;
}

UVornGameplayAbility::UVornGameplayAbility()
{
	// The instance carries state between calls, such as the channelling handle and the cooldown
	// tag container, so each actor needs an instance of its own.
	InstancingPolicy = EGameplayAbilityInstancingPolicy::InstancedPerActor;
	NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::ServerOnly;
	NetSecurityPolicy = EGameplayAbilityNetSecurityPolicy::ServerOnly;
	// Energy is paid in code (CheckCost/ApplyCost); the cooldown effect gets the slot's tag per application.
	CooldownGameplayEffectClass = UGE_VornCooldown::StaticClass();
	CostGameplayEffectClass = nullptr;
	// These tags refuse new activations. An ability already running is not ended by them, which is
	// why the effect library cancels channels itself.
	ActivationBlockedTags.AddTag(TAG_State_Stunned);
	ActivationBlockedTags.AddTag(TAG_State_Silenced);
	ActivationBlockedTags.AddTag(TAG_State_Dead);
}

void UVornGameplayAbility::SetUpAsPassive()
{
	// With one level and zero cost and cooldown, the price is always covered and ApplyCooldown
	// returns before making an effect. The bPassive flag also keeps IsInstantCast from answering
	// true for a NoTarget passive.
	Targeting = EVornTargeting::NoTarget;
	MaxLevel = 1;
	EnergyCost = {0.f};
	Cooldown = {0.f};
	bPassive = true;
}

UVornGameplayAbility::~UVornGameplayAbility() = default;

// ---- Context ----------------------------------------------------------------------------------------------

AVornUnitBase* UVornGameplayAbility::GetUnit() const
{
	return Cast<AVornUnitBase>(GetAvatarActorFromActorInfo());
}

FVornOrder UVornGameplayAbility::GetCastOrder() const
{
	const AVornUnitBase* Unit = GetUnit();
	// Returned by value, so a caller keeps the order as it was even if the unit takes a new one;
	// without a unit the order is a default one.
	return Unit ? Unit->CurrentCastOrder : FVornOrder();
}

int32 UVornGameplayAbility::GetSlotIndex() const
{
	const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec();
	// -1 means no spec. It lies outside the discounted slots 0 to 2 and maps to the general
	// ability cooldown tag.
	return Spec ? Spec->InputID : -1;
}

float UVornGameplayAbility::GetValueAtLevel(const TArray<float>& Values) const
{
	return GetLevelValue(Values, GetAbilityLevel());
}

FVector UVornGameplayAbility::GetCastLocation() const
{
	const FVornOrder Order = GetCastOrder();
	// A target actor wins over the stored point and is read at the time of the call, so the
	// location follows a moving target. Once the actor can no longer be resolved, the order's
	// point is used.
	if (const AActor* Target = Order.TargetActor.Get())
		return Target->GetRootComponent() ? Target->GetActorLocation() : FVector::ZeroVector;
	return Order.TargetLocation;
}

bool UVornGameplayAbility::IsChanneled() const
{
	return AbilityTags.HasTag(TAG_Ability_Channeled);
}

bool UVornGameplayAbility::IsInstantCast() const
{
	// Every condition must hold: anything that needs aiming, a wind-up, a halt or a channel is not
	// instant.
	return !bPassive && !bStopsCaster && Targeting == EVornTargeting::NoTarget && CastPoint <= 0.f && !IsChanneled();
}

AVornUnitBase* UVornGameplayAbility::SpawnOwnedUnit(TSubclassOf<AVornUnitBase> UnitClass, const FVector& Location, const FRotator& Rotation) const
{
	AVornUnitBase* Caster = GetUnit();
	// Without a caster, a class or a game mode nothing is spawned, and callers must expect null.
	if (!Caster || !UnitClass || !AVornGameMode::Get(Caster)) return nullptr;
	// Drones and wards fight for the caster: its side, its player and its level.
	return AVornGameMode::SpawnUnit(Caster, UnitClass, FTransform(Rotation, Location), Caster->GetTeam(), Caster->GetOwningPlayerState(),
		Caster->GetUnitLevel());
}

// ---- Per-level values, cost and cooldown ---------------------------------------------------------------------

float UVornGameplayAbility::GetLevelValue(const TArray<float>& Values, int32 Level)
{
	if (Values.empty()) return 0.f;
	const int32 Count = static_cast<int32>(Values.size());
	// Levels outside the table take the nearest entry. With {100, 150, 200}, level 0 gives 100,
	// level 2 gives 150 and level 5 gives 200, so a table with a single entry serves all levels.
	return Values[static_cast<size_t>(std::clamp(Level, 1, Count) - 1)];
}

float UVornGameplayAbility::GetCastRangeFor(const AVornUnitBase* Unit, int32 Level) const
{
	float Range = GetLevelValue(CastRange, Level);
	// A flat addition after the level lookup, so it is the same 150 at every level.
	if (Unit && Unit->HasStateTag(TAG_Talent_CastRange)) Range += TalentCastRangeBonus;
	return Range;
}

float UVornGameplayAbility::GetEnergyCostFor(int32 Level, int32 Slot, const UAbilitySystemComponent* AbilitySystem) const
{
	float Cost = GetLevelValue(EnergyCost, Level);
	// The three basic keys are cheaper than the ultimate, the innate abilities and items.
	if (Slot >= 0 && Slot <= 2) Cost *= UVornGameSettings::Get()->BasicAbilityEnergyCostMultiplier;
	// The discounts multiply. If the setting were 0.8, a basic ability costing 100 would come to
	// 100 x 0.8 x 0.75 = 60 with the talent.
	if (AbilitySystem && AbilitySystem->HasMatchingGameplayTag(TAG_Talent_EnergyDiscount)) Cost *= TalentEnergyDiscountFactor;
	return Cost;
}

FGameplayTag UVornGameplayAbility::GetCooldownTagForSlot(int32 Slot)
{
	// Slots 0 to 3 and 5 to 6 are ability keys, 10 to 15 are items. Other numbers fall back to a
	// general tag: below 10, including -1, to the ability tag, and from 16 up to the item tag. Two
	// abilities on such slots would share a tag and so a cooldown.
	switch (Slot)
	{
	case 0: return TAG_Cooldown_Ability_Q;
	case 1: return TAG_Cooldown_Ability_W;
	case 2: return TAG_Cooldown_Ability_E;
	case 3: return TAG_Cooldown_Ability_R;
	case 5: return TAG_Cooldown_Ability_D;
	case 6: return TAG_Cooldown_Ability_F;
	case 10: return TAG_Cooldown_Item_1;
	case 11: return TAG_Cooldown_Item_2;
	case 12: return TAG_Cooldown_Item_3;
	case 13: return TAG_Cooldown_Item_4;
	case 14: return TAG_Cooldown_Item_5;
	case 15: return TAG_Cooldown_Item_6;
	default: return Slot < 10 ? TAG_Cooldown_Ability.GetTag() : TAG_Cooldown_Item.GetTag();
	}
}

int32 UVornGameplayAbility::GetSlotOf(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const
{
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	// Finds the slot from the handle passed in rather than from the instance's current spec, so
	// the cost and cooldown functions depend on their arguments alone.
	const FGameplayAbilitySpec* Spec = Component ? Component->FindAbilitySpecFromHandle(Handle) : nullptr;
	return Spec ? Spec->InputID : -1;
}

const FGameplayTagContainer* UVornGameplayAbility::GetCooldownTags() const
{
	// Rebuilt on each call, because the returned pointer refers to this member. A caller that
	// needs the tags beyond the next call has to copy them.
	TempCooldownTags.Reset();
	if (const FGameplayTagContainer* EffectTags = Super::GetCooldownTags()) TempCooldownTags.AppendTags(*EffectTags);
	// Has to be the tag that ApplyCooldown grants, or a running cooldown would not be recognised.
	TempCooldownTags.AddTag(GetCooldownTagForSlot(GetSlotIndex()));
	return &TempCooldownTags;
}

void UVornGameplayAbility::ApplyCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo) const
{
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	if (!Component) return;
	const int32 Level = GetAbilityLevel(Handle, ActorInfo);
	float Duration = GetLevelValue(Cooldown, Level);
	if (Component->HasMatchingGameplayTag(TAG_Talent_CooldownReduction)) Duration *= TalentCooldownFactor;
	// A 10 s cooldown lasts 8.5 s with the talent. A duration of zero ends here, so abilities
	// without a cooldown leave no effect behind.
	if (!CooldownGameplayEffectClass || Duration <= 0.f) return;

	const FGameplayEffectSpecHandle Spec =
		MakeOutgoingGameplayEffectSpec(Handle, ActorInfo, ActivationInfo, CooldownGameplayEffectClass, static_cast<float>(Level));
	if (!Spec.IsValid()) return;
	// Both the slot's tag and the duration must be in the spec before it is applied. All slots
	// share one effect class, and this tag is what tells their cooldowns apart.
	Spec.Data->DynamicGrantedTags.AddTag(GetCooldownTagForSlot(GetSlotOf(Handle, ActorInfo)));
	Spec.Data->SetSetByCallerMagnitude(NAME_Data_Cooldown, Duration);
	ApplyGameplayEffectSpecToOwner(Handle, ActorInfo, ActivationInfo, Spec);
}

bool UVornGameplayAbility::CheckCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	FGameplayTagContainer* /*OptionalRelevantTags*/) const
{
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	if (!Component) return false;
	// A component without the attribute set has no energy to pay from, so the cast is refused even
	// at zero cost.
	if (!Component->GetSet<UVornAttributeSet>()) return false;
	const float Cost = GetEnergyCostFor(GetAbilityLevel(Handle, ActorInfo), GetSlotOf(Handle, ActorInfo), Component);
	// An exact match is enough: 60 energy pays for a cost of 60.
	return Cost <= Component->GetNumericAttribute(UVornAttributeSet::GetEnergyAttribute());
}

void UVornGameplayAbility::ApplyCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo /*ActivationInfo*/) const
{
	UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	if (!Component || !Component->GetSet<UVornAttributeSet>()) return;
	// Computed with the same call as in CheckCost, so the amount checked is the amount charged.
	// The price is not tested again here, so CheckCost has to come first.
	const float Cost = GetEnergyCostFor(GetAbilityLevel(Handle, ActorInfo), GetSlotOf(Handle, ActorInfo), Component);
	const FGameplayAttribute Energy = UVornAttributeSet::GetEnergyAttribute();
	// The attribute set keeps Energy at 0 or more.
	Component->SetNumericAttributeBase(Energy, Component->GetNumericAttribute(Energy) - Cost);
}

// ---- Channelling and end ------------------------------------------------------------------------------------

void UVornGameplayAbility::BeginChanneling(float ChannelSeconds)
{
	// The instance holds a single handle. Starting a second channel without ending the first would
	// lose it and leave the old effect to run out by itself.
	EndChanneling();
	// A 2 s channel is marked for 2.2 s. If the effect is refused, for example because the unit is
	// dead, the handle is invalid and EndChanneling has nothing to remove.
	ChannelingEffect = UVornEffectLibrary::ApplyTimedEffect(GetUnit(), UGE_VornChanneling::StaticClass(),
		ChannelSeconds + ChannelingGraceSeconds, 0.f, nullptr);
}

void UVornGameplayAbility::EndChanneling()
{
	if (!ChannelingEffect.IsValid()) return;
	if (UAbilitySystemComponent* Component = GetAbilitySystemComponentFromActorInfo()) Component->RemoveActiveGameplayEffect(ChannelingEffect);
	// Cleared even when the component is gone, so calling this again does nothing.
	ChannelingEffect = FActiveGameplayEffectHandle();
}

void UVornGameplayAbility::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled)
{
	// Runs for a normal end and a cancel alike. Without it the unit would still count as
	// channelling for the rest of the effect's time after the ability is over.
	EndChanneling();
	Super::EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateEndAbility, bWasCancelled);
}

// ---- Queries with neutral answers ------------------------------------------------------------------------------

FVornTelegraphShape UVornGameplayAbility::GetTelegraphShape(const AVornUnitBase* /*Caster*/) const { return FVornTelegraphShape(); }
bool UVornGameplayAbility::TargetsAllies() const { return false; }
bool UVornGameplayAbility::CanTargetAlly(const AVornUnitBase* /*Caster*/, const AVornUnitBase* /*Target*/) const { return false; }
FText UVornGameplayAbility::GetAllyTargetHint(const AVornUnitBase* /*Caster*/, const AVornUnitBase* /*Target*/, int32 /*Level*/) const
{
	return FText();
}
FText UVornGameplayAbility::GetDescription(const AVornUnitBase* /*Unit*/, int32 /*Level*/) const { return FText(); }
FText UVornGameplayAbility::GetLevelSummary() const { return FText(); }
FText UVornGameplayAbility::GetUsageTip() const { return FText(); }
float UVornGameplayAbility::GetUnlockTime(const UObject* /*WorldContext*/) const { return -1.f; }
// -1 cannot be a real count, so an ability without charges stays distinct from one that has 0
// left.
int32 UVornGameplayAbility::GetCharges(const AVornUnitBase* /*Unit*/) const { return -1; }
int32 UVornGameplayAbility::GetMaxCharges() const { return -1; }
