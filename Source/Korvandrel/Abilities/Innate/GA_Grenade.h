#pragma once
// Every commander's F: lobs a grenade along a visible arc onto a point, where it explodes. It has a few
// charges, refilled at the team's main shop, and a short cooldown between shots.
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class UGA_Grenade : public UVornGameplayAbility
{
	VORN_CLASS(UGA_Grenade, UVornGameplayAbility)

public:
	UGA_Grenade();
	bool CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayTagContainer* SourceTags = nullptr, const FGameplayTagContainer* TargetTags = nullptr,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const override;
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;
	int32 GetCharges(const AVornUnitBase* Unit) const override;
	int32 GetMaxCharges() const override;

	// The explosion's damage for a thrower of UnitLevel.
	static float GetGrenadeDamage(int32 UnitLevel);
	// Height of the arc for a throw of Distance (horizontal).
	float GetArcHeight(double Distance) const;

	float FlightSeconds = 0.6f;
	// Arc height as a share of the throw's length, within 120 to 380.
	float ArcHeightFraction = 0.35f;
};
