#pragma once
// Small abilities for the unit tests: each one isolates one rule of the cast check or the cast entry.
#include "Korvandrel/Abilities/VornGameplayAbility.h"

// A unit-targeted Q-like ability: 100 energy, 10 s cooldown, three levels; it commits and ends at once.
class UGA_UnitTestStrike : public UVornGameplayAbility
{
	VORN_CLASS(UGA_UnitTestStrike, UVornGameplayAbility)

public:
	UGA_UnitTestStrike();
	static int32 Activations;
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
};

// Aimed at a point: never calls for help.
class UGA_UnitTestBlast : public UGA_UnitTestStrike
{
	VORN_CLASS(UGA_UnitTestBlast, UGA_UnitTestStrike)

public:
	UGA_UnitTestBlast();
};

class UGA_UnitTestPassive : public UGA_UnitTestStrike
{
	VORN_CLASS(UGA_UnitTestPassive, UGA_UnitTestStrike)

public:
	UGA_UnitTestPassive();
};

// Innate, free, no cooldown.
class UGA_UnitTestInnate : public UGA_UnitTestStrike
{
	VORN_CLASS(UGA_UnitTestInnate, UGA_UnitTestStrike)

public:
	UGA_UnitTestInnate();
};

// Locked until 300 s of match time.
class UGA_UnitTestLocked : public UGA_UnitTestStrike
{
	VORN_CLASS(UGA_UnitTestLocked, UGA_UnitTestStrike)

public:
	UGA_UnitTestLocked();
	float GetUnlockTime(const UObject* /*WorldContext*/) const override { return 300.f; }
};

// Charge-based; the charges are what the test says.
class UGA_UnitTestCharged : public UGA_UnitTestStrike
{
	VORN_CLASS(UGA_UnitTestCharged, UGA_UnitTestStrike)

public:
	UGA_UnitTestCharged();
	static int32 Charges;
	int32 GetCharges(const AVornUnitBase* /*Unit*/) const override { return Charges; }
	int32 GetMaxCharges() const override { return 2; }
};

// Innate and blocked while carrying the intel case.
class UGA_UnitTestNoIntel : public UGA_UnitTestInnate
{
	VORN_CLASS(UGA_UnitTestNoIntel, UGA_UnitTestInnate)

public:
	UGA_UnitTestNoIntel();
};
