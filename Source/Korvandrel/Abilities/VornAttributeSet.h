#pragma once
// The combat numbers of every unit as gameplay attributes, replicated to every client, with the game's
// clamps, and the meta attribute IncomingDamage through which a gameplay effect deals damage: whatever an
// execution writes into it is consumed at once and handed to the unit's damage entry point as one Pure
// application credited to the effect's instigator.
#include "Engine/Abilities/AttributeSet.h"
#include "Korvandrel/VornTypes.h"

#include <functional>
#include <optional>

struct FLifetimeProperty;

// The unit class is built on top of this set, so the set reaches it through two hooks that the unit
// class installs at start-up.
// The kind of Actor when it is a unit (AVornUnitBase), nothing for any other actor or null.
using FVornUnitKindResolver = std::function<std::optional<EVornUnitKind>(const AActor* Actor)>;
// The unit's single damage entry point (AVornUnitBase::ReceiveDamage). Unit is a unit by the resolver, and
// so is SourceUnit when it is not null; the handler puts SourceUnit into the record's Source, which this
// set leaves empty because it cannot name the unit class.
using FVornIncomingDamageHandler = std::function<void(AActor& Unit, const FVornDamageInfo& Damage, AActor* SourceUnit)>;

class UVornAttributeSet : public UAttributeSet
{
	VORN_CLASS(UVornAttributeSet, UAttributeSet)

public:
	// Defaults until the unit's stats replace them at spawn.
	FGameplayAttributeData Health = 500.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, Health)
	FGameplayAttributeData MaxHealth = 500.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, MaxHealth)
	// Points per second.
	FGameplayAttributeData HealthRegen = 1.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, HealthRegen)
	FGameplayAttributeData Energy = 300.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, Energy)
	FGameplayAttributeData MaxEnergy = 300.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, MaxEnergy)
	FGameplayAttributeData EnergyRegen = 1.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, EnergyRegen)
	// Armour points; the damage model turns them into a reduction.
	FGameplayAttributeData Armor = 2.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, Armor)
	// Hit points per attack.
	FGameplayAttributeData AttackDamage = 50.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, AttackDamage)
	// Percent of the unit's base rate.
	FGameplayAttributeData AttackSpeed = 100.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, AttackSpeed)
	// World units.
	FGameplayAttributeData AttackRange = 450.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, AttackRange)
	// World units per second.
	FGameplayAttributeData MoveSpeed = 300.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, MoveSpeed)
	// Meta attribute, never replicated: 0 between executions.
	FGameplayAttributeData IncomingDamage = 0.f;
	ATTRIBUTE_ACCESSORS(UVornAttributeSet, IncomingDamage)

	// Clamps a current value before it changes.
	void PreAttributeChange(const FGameplayAttribute& Attribute, float& NewValue) override;
	// Consumes IncomingDamage and re-clamps Health and Energy after an instant or periodic execution.
	void PostGameplayEffectExecute(const FGameplayEffectModCallbackData& Data) override;

	// Rep-notifies: the server's values reach the owning component and its listeners.
	void OnRep_Health(const FGameplayAttributeData& OldHealth);
	void OnRep_MaxHealth(const FGameplayAttributeData& OldMaxHealth);
	void OnRep_HealthRegen(const FGameplayAttributeData& OldHealthRegen);
	void OnRep_Energy(const FGameplayAttributeData& OldEnergy);
	void OnRep_MaxEnergy(const FGameplayAttributeData& OldMaxEnergy);
	void OnRep_EnergyRegen(const FGameplayAttributeData& OldEnergyRegen);
	void OnRep_Armor(const FGameplayAttributeData& OldArmor);
	void OnRep_AttackDamage(const FGameplayAttributeData& OldAttackDamage);
	void OnRep_AttackSpeed(const FGameplayAttributeData& OldAttackSpeed);
	void OnRep_AttackRange(const FGameplayAttributeData& OldAttackRange);
	void OnRep_MoveSpeed(const FGameplayAttributeData& OldMoveSpeed);

	// Every attribute but IncomingDamage, to all connections, with its rep-notify on every update.
	virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const;

	static void SetUnitKindResolver(FVornUnitKindResolver Resolver);
	static const FVornUnitKindResolver& GetUnitKindResolver();
	static void SetIncomingDamageHandler(FVornIncomingDamageHandler Handler);
	static const FVornIncomingDamageHandler& GetIncomingDamageHandler();

private:
	void ExecuteIncomingDamage(const FGameplayEffectModCallbackData& Data);
	bool IsOwnedByDrone() const;
};
