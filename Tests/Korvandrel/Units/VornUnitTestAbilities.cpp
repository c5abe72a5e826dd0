/*
 * Supplies a basic strike that counts its activations, tries to commit and ends in the same call,
 * and variants that change its targeting, cost, cooldown or blocking tags.
 */
#include "VornUnitTestAbilities.h"

#include "Korvandrel/VornGameplayTags.h"

VORN_IMPLEMENT_CLASS(UGA_UnitTestStrike)
VORN_IMPLEMENT_CLASS(UGA_UnitTestBlast)
VORN_IMPLEMENT_CLASS(UGA_UnitTestPassive)
VORN_IMPLEMENT_CLASS(UGA_UnitTestInnate)
VORN_IMPLEMENT_CLASS(UGA_UnitTestLocked)
VORN_IMPLEMENT_CLASS(UGA_UnitTestCharged)
VORN_IMPLEMENT_CLASS(UGA_UnitTestNoIntel)

int32 UGA_UnitTestStrike::Activations = 0;
// Static, so a value lasts from one test to the next; a test must set the charges it relies on.
int32 UGA_UnitTestCharged::Charges = 0;

UGA_UnitTestStrike::UGA_UnitTestStrike()
{
	DisplayName = "Golpe de teste";
	Targeting = EVornTargeting::Unit;
	EnergyCost = {100.f};
	Cooldown = {10.f};
	MaxLevel = 3;
}

void UGA_UnitTestStrike::ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* /*TriggerEventData*/)
{
	// Counted before the commit, so a refused one shows up too.
	++Activations;
	const bool bCommitted = CommitAbility(Handle, ActorInfo, ActivationInfo);
	// The last argument reports a failed commit as a cancelled ability.
	EndAbility(Handle, ActorInfo, ActivationInfo, true, !bCommitted);
}

UGA_UnitTestBlast::UGA_UnitTestBlast()
{
	Targeting = EVornTargeting::Point;
}

UGA_UnitTestPassive::UGA_UnitTestPassive()
{
	bPassive = true;
}

UGA_UnitTestInnate::UGA_UnitTestInnate()
{
	bInnate = true;
	// Clears the cost the base constructor has just set.
	EnergyCost = {};
	Cooldown = {0.f};
	MaxLevel = 1;
}

UGA_UnitTestLocked::UGA_UnitTestLocked() = default;

UGA_UnitTestCharged::UGA_UnitTestCharged() = default;

UGA_UnitTestNoIntel::UGA_UnitTestNoIntel()
{
	ActivationBlockedTags.AddTag(TAG_State_Carrying_Intel);
}
