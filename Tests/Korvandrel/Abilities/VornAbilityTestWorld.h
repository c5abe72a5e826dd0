#pragma once
// A standalone server world with units that own the game's ability-system component and attribute set,
// and the unit hooks of the attribute set pointed at them: what a test unit is, and a damage entry point
// that records every application instead of mitigating it.
#include "Engine/Abilities/AbilitySystemInterface.h"
#include "Engine/World/Actor.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"

#include <gtest/gtest.h>

class AVornAbilityTestUnit : public AActor, public IAbilitySystemInterface
{
	VORN_CLASS(AVornAbilityTestUnit, AActor)

public:
	AVornAbilityTestUnit();
	UAbilitySystemComponent* GetAbilitySystemComponent() const override { return AbilitySystem; }

	UVornAbilitySystemComponent* AbilitySystem = nullptr;
	UVornAttributeSet* Attributes = nullptr;
	// What the unit hook answers for this actor; empty: not a unit.
	std::optional<EVornUnitKind> Kind = EVornUnitKind::SquadSoldier;
};

class FVornAbilityTestWorld : public testing::Test
{
protected:
	// One call of the unit's damage entry point.
	struct FDamageCall
	{
		AActor* Unit = nullptr;
		FVornDamageInfo Info;
		AActor* SourceUnit = nullptr;
		double WorldTime = 0.0;
	};

	void SetUp() override;
	void TearDown() override;

	AVornAbilityTestUnit* SpawnUnit(const char* Name, std::optional<EVornUnitKind> Kind = EVornUnitKind::SquadSoldier);
	// Ticks in frames of FrameSeconds (binary fractions keep the clock exact) until Seconds have passed.
	void Advance(double Seconds, float FrameSeconds = 0.125f);
	double Now() const { return World->GetTimeSeconds(); }

	// The way the effect library applies a timed effect: from Source's component when there is a source,
	// crediting Source (or the target itself), with Data.Duration and Data.Magnitude set.
	FActiveGameplayEffectHandle ApplyTimed(AVornAbilityTestUnit* Target, UClass* EffectClass, float Seconds, float Magnitude,
		AVornAbilityTestUnit* Source = nullptr);
	// An infinite or caller-named effect applied by Target to itself with the given caller-set values.
	FActiveGameplayEffectHandle ApplyToSelf(AVornAbilityTestUnit* Target, UClass* EffectClass, std::initializer_list<std::pair<FName, float>> Values);

	float Current(const FGameplayAttribute& Attribute) const { return ASC->GetNumericAttribute(Attribute); }
	float Base(const FGameplayAttribute& Attribute) const { return ASC->GetNumericAttributeBase(Attribute); }

	UWorld* World = nullptr;
	AVornAbilityTestUnit* Unit = nullptr;
	UVornAbilitySystemComponent* ASC = nullptr;
	UVornAttributeSet* Set = nullptr;
	TArray<FDamageCall> DamageCalls;

private:
	FVornUnitKindResolver SavedResolver;
	FVornIncomingDamageHandler SavedHandler;
};
