/*
 * Keeps a unit's numeric stats within their limits, replicates them, and passes damage from
 * gameplay effects on to the game's damage code. Changes are limited before they apply, and health
 * and energy are fitted to their maximums again after an effect has executed. Damage does not
 * lower health here: it arrives in the IncomingDamage attribute, is taken out at once and goes to
 * a handler as a damage description. That handler and the function that tells which actors are
 * units are shared by all sets in the process and have to be installed first; without either of
 * them the damage is dropped.
 */
#include "Korvandrel/Abilities/VornAttributeSet.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/GameplayEffectExtension.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Net/ReplicatedSubobject.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Actor.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornAttributeSet)

VORN_BEGIN_PROPERTIES(UVornAttributeSet)
	VORN_PROPERTY(Health);
	VORN_PROPERTY(MaxHealth);
	VORN_PROPERTY(HealthRegen);
	VORN_PROPERTY(Energy);
	VORN_PROPERTY(MaxEnergy);
	VORN_PROPERTY(EnergyRegen);
	VORN_PROPERTY(Armor);
	VORN_PROPERTY(AttackDamage);
	VORN_PROPERTY(AttackSpeed);
	VORN_PROPERTY(AttackRange);
	VORN_PROPERTY(MoveSpeed);
	// Registered like the others but not replicated: the execution that fills it also empties it,
	// so clients would have nothing to receive.
	VORN_PROPERTY(IncomingDamage);
VORN_END_PROPERTIES()

// Client processes learn the replicated fields of the set even before they create one themselves.
VORN_REPLICATED_SUBOBJECT_CLASS(UVornAttributeSet)

namespace
{
	// Slow and haste never take a walking unit out of this band; drones have no upper bound.
	constexpr float MinMoveSpeed = 100.f;
	constexpr float MaxMoveSpeed = 550.f;
	constexpr float MinAttackSpeed = 20.f;
	constexpr float MaxAttackSpeed = 700.f;
	constexpr float MinAttackRange = 50.f;
	// Health and energy maximums never fall below this, so a fraction such as health over maximum
	// stays defined.
	constexpr float MinMaximum = 1.f;

	FVornUnitKindResolver& UnitKindResolver()
	{
		// A local static is built on first use, so a resolver can be installed during static
		// initialisation of another file without depending on the order.
		static FVornUnitKindResolver Resolver;
		return Resolver;
	}

	FVornIncomingDamageHandler& IncomingDamageHandler()
	{
		static FVornIncomingDamageHandler Handler;
		return Handler;
	}

	// An empty result means "not a unit": no actor, no resolver installed, or an actor the
	// resolver does not know. ExecuteIncomingDamage relies on this for both the owner and the
	// instigator.
	std::optional<EVornUnitKind> ResolveUnitKind(const AActor* Actor)
	{
		const FVornUnitKindResolver& Resolver = UnitKindResolver();
		if (!Actor || !Resolver) return std::nullopt;
		return Resolver(Actor);
	}
}

void UVornAttributeSet::SetUnitKindResolver(FVornUnitKindResolver Resolver)
{
	// Replaces the resolver for every set at once; an empty function removes it, after which no
	// actor counts as a unit.
	UnitKindResolver() = std::move(Resolver);
}

const FVornUnitKindResolver& UVornAttributeSet::GetUnitKindResolver()
{
	return UnitKindResolver();
}

void UVornAttributeSet::SetIncomingDamageHandler(FVornIncomingDamageHandler Handler)
{
	IncomingDamageHandler() = std::move(Handler);
}

const FVornIncomingDamageHandler& UVornAttributeSet::GetIncomingDamageHandler()
{
	return IncomingDamageHandler();
}

void UVornAttributeSet::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	// Always notify, also when the value did not change, so the component's base value follows the
	// server's on every update.
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, Health, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, MaxHealth, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, HealthRegen, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, Energy, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, MaxEnergy, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, EnergyRegen, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, Armor, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, AttackDamage, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, AttackSpeed, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, AttackRange, COND_None, REPNOTIFY_Always);
	DOREPLIFETIME_CONDITION_NOTIFY(UVornAttributeSet, MoveSpeed, COND_None, REPNOTIFY_Always);
}

bool UVornAttributeSet::IsOwnedByDrone() const
{
	// An empty result never equals Drone, so an owner that cannot be resolved gets the speed limit
	// of walking units.
	return ResolveUnitKind(GetOwningActor()) == EVornUnitKind::Drone;
}

// Limits a value before it is applied. Health and energy are held against the maximum of that
// moment, so raise the maximum first: health 500 with a maximum still at 100 becomes 100.
// Regeneration, armor and attack damage have no branch and pass unchanged, also when negative.
void UVornAttributeSet::PreAttributeChange(const FGameplayAttribute& Attribute, float& NewValue)
{
	Super::PreAttributeChange(Attribute, NewValue);
	if (Attribute == GetHealthAttribute())
		NewValue = std::max(0.f, std::min(NewValue, GetMaxHealth()));
	else if (Attribute == GetEnergyAttribute())
		NewValue = std::max(0.f, std::min(NewValue, GetMaxEnergy()));
	else if (Attribute == GetMaxHealthAttribute() || Attribute == GetMaxEnergyAttribute())
		NewValue = std::max(NewValue, MinMaximum);
	else if (Attribute == GetAttackSpeedAttribute())
		NewValue = std::clamp(NewValue, MinAttackSpeed, MaxAttackSpeed);
	else if (Attribute == GetMoveSpeedAttribute())
		NewValue = IsOwnedByDrone() ? std::max(NewValue, MinMoveSpeed) : std::clamp(NewValue, MinMoveSpeed, MaxMoveSpeed);
	else if (Attribute == GetAttackRangeAttribute())
		NewValue = std::max(NewValue, MinAttackRange);
}

// Lowering a maximum does not touch the current value in PreAttributeChange, so it is fitted here:
// with health 100 and a maximum reduced to 80, health becomes 80.
void UVornAttributeSet::PostGameplayEffectExecute(const FGameplayEffectModCallbackData& Data)
{
	Super::PostGameplayEffectExecute(Data);
	const FGameplayAttribute& Attribute = Data.EvaluatedData.Attribute;
	if (Attribute == GetIncomingDamageAttribute())
	{
		ExecuteIncomingDamage(Data);
		// Returns here because the handler decides what the damage does to health.
		return;
	}
	// A raised maximum never heals here: whoever raises it and wants to heal does so itself.
	if (Attribute == GetHealthAttribute() || Attribute == GetMaxHealthAttribute())
		SetHealth(std::max(0.f, std::min(GetHealth(), GetMaxHealth())));
	else if (Attribute == GetEnergyAttribute() || Attribute == GetMaxEnergyAttribute())
		SetEnergy(std::max(0.f, std::min(GetEnergy(), GetMaxEnergy())));
}

void UVornAttributeSet::ExecuteIncomingDamage(const FGameplayEffectModCallbackData& Data)
{
	// Consumed whatever happens next, so the meta attribute never carries damage into another execution.
	const float Damage = GetIncomingDamage();
	Data.Target.SetNumericAttributeBase(GetIncomingDamageAttribute(), 0.f);
	// Zero or negative damage ends here, so a negative amount cannot heal.
	if (Damage <= 0.f) return;

	AActor* Owner = GetOwningActor();
	// This also covers a null owner, which the handler call below would dereference.
	if (!ResolveUnitKind(Owner)) return;
	const FVornIncomingDamageHandler& Handler = IncomingDamageHandler();
	if (!Handler) return;

	// An instigator that is no unit deals the damage without a source: no kill credit, no assist.
	AActor* Instigator = Data.EffectSpec.GetContext().GetInstigator();
	AActor* SourceUnit = ResolveUnitKind(Instigator) ? Instigator : nullptr;

	// An effect brings only an amount and an instigator, so the remaining fields get neutral
	// values: no label, no slot (-1), no origin and no area.
	FVornDamageInfo Info;
	Info.Amount = Damage;
	Info.Type = EVornDamageType::Pure;
	Info.Label = FName();
	Info.bCritical = false;
	Info.bPrecise = false;
	Info.SourceSlot = -1;
	Info.Origin = FVector::ZeroVector;
	Info.Hint = EVornHitHint::None;
	Info.AreaRadius = 0.f;
	Handler(*Owner, Info, SourceUnit);
}

// Like the handlers below, this tells the ability system component that a new base value came from
// the server, so that the effects active on the client are applied on top of it. Nothing is
// limited here, because the server has already done so.
void UVornAttributeSet::OnRep_Health(const FGameplayAttributeData& OldHealth)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, Health, OldHealth);
}

void UVornAttributeSet::OnRep_MaxHealth(const FGameplayAttributeData& OldMaxHealth)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, MaxHealth, OldMaxHealth);
}

void UVornAttributeSet::OnRep_HealthRegen(const FGameplayAttributeData& OldHealthRegen)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, HealthRegen, OldHealthRegen);
}

void UVornAttributeSet::OnRep_Energy(const FGameplayAttributeData& OldEnergy)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, Energy, OldEnergy);
}

void UVornAttributeSet::OnRep_MaxEnergy(const FGameplayAttributeData& OldMaxEnergy)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, MaxEnergy, OldMaxEnergy);
}

void UVornAttributeSet::OnRep_EnergyRegen(const FGameplayAttributeData& OldEnergyRegen)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, EnergyRegen, OldEnergyRegen);
}

void UVornAttributeSet::OnRep_Armor(const FGameplayAttributeData& OldArmor)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, Armor, OldArmor);
}

void UVornAttributeSet::OnRep_AttackDamage(const FGameplayAttributeData& OldAttackDamage)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, AttackDamage, OldAttackDamage);
}

void UVornAttributeSet::OnRep_AttackSpeed(const FGameplayAttributeData& OldAttackSpeed)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, AttackSpeed, OldAttackSpeed);
}

void UVornAttributeSet::OnRep_AttackRange(const FGameplayAttributeData& OldAttackRange)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, AttackRange, OldAttackRange);
}

void UVornAttributeSet::OnRep_MoveSpeed(const FGameplayAttributeData& OldMoveSpeed)
{
	GAMEPLAYATTRIBUTE_REPNOTIFY(UVornAttributeSet, MoveSpeed, OldMoveSpeed);
}
