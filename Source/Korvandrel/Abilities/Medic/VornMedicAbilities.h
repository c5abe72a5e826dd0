#pragma once
// The Medic ("Cruz") keeps its side alive: Q heals an ally (or itself) over a few seconds and removes
// slows, W makes an ally faster, E sends a drone that pulls an ally towards the Medic and frees it from
// disables, R raises a field hospital that heals and revives once, and the passive heals badly wounded allies more. The first three are cast on a unit; the HUD's
// ally targeting reads their ally queries.
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class AVornHospitalZone;

// Cast on the caster itself or an ally that is neither a building nor a drone.
class UVornAllyAbility : public UVornGameplayAbility
{
	VORN_CLASS(UVornAllyAbility, UVornGameplayAbility)

public:
	UVornAllyAbility();
	~UVornAllyAbility() override = 0;

	bool TargetsAllies() const override;
	bool CanTargetAlly(const AVornUnitBase* Caster, const AVornUnitBase* Target) const override;

protected:
	// The order's unit, else the caster; null when the cast must be refused (dead, enemy, a building).
	AVornUnitBase* FindCastTarget(AVornUnitBase* Caster) const;
	static bool IsBuildingOrDrone(const AVornUnitBase* Unit);
};

class UGA_TraumaKit : public UVornAllyAbility
{
	VORN_CLASS(UGA_TraumaKit, UVornAllyAbility)

public:
	UGA_TraumaKit();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FText GetAllyTargetHint(const AVornUnitBase* Caster, const AVornUnitBase* Target, int32 Level) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TArray<float> Heal{100.f, 170.f, 240.f, 310.f};
	float Seconds = 3.f;
};

class UGA_Stimulant : public UVornAllyAbility
{
	VORN_CLASS(UGA_Stimulant, UVornAllyAbility)

public:
	UGA_Stimulant();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FText GetAllyTargetHint(const AVornUnitBase* Caster, const AVornUnitBase* Target, int32 Level) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	float Seconds = 5.f;
	float SpeedFraction = 0.2f;
	// Attack-speed points (the attribute's base is 100).
	float AttackSpeedBonus = 20.f;
};

class UGA_EvacDrone : public UVornAllyAbility
{
	VORN_CLASS(UGA_EvacDrone, UVornAllyAbility)

public:
	UGA_EvacDrone();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	// Every end (arrival, a lost ally, a cancel) stops the pull.
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
	// Never the Medic itself.
	bool CanTargetAlly(const AVornUnitBase* Caster, const AVornUnitBase* Target) const override;
	FText GetAllyTargetHint(const AVornUnitBase* Caster, const AVornUnitBase* Target, int32 Level) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// The body of PullTimer, every PullStep seconds.
	void PullTick();

	static constexpr float PullStep = 1.f / 30.f;
	// The ally stops this far short of the Medic.
	static constexpr double StopShort = 120.0;
	float PullDistance = 600.f;
	float PullSeconds = 0.35f;

	// Server, while pulling.
	FTimerHandle PullTimer;
	TWeakObjectPtr<AVornUnitBase> PulledUnit;
	FVector PullStart = FVector::ZeroVector;
	FVector PullDestination = FVector::ZeroVector;
	float PullElapsed = 0.f;

private:
	// Where the pull ends: the destination when it is walkable, else the nearest free walkable spot at the
	// same distance from the Medic, at the ally's standing height.
	FVector FindArrivalSpot(const AVornUnitBase* Unit) const;
};

class UGA_FieldHospital : public UVornGameplayAbility
{
	VORN_CLASS(UGA_FieldHospital, UVornGameplayAbility)

public:
	UGA_FieldHospital();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TSubclassOf<AVornHospitalZone> ZoneClass;
	TArray<float> HealPerSecond{40.f, 60.f, 80.f};
	float Radius = 500.f;
	// Seconds.
	float Duration = 8.f;
	float ReviveFraction = 0.25f;
};

class UGA_Triage : public UVornGameplayAbility
{
	VORN_CLASS(UGA_Triage, UVornGameplayAbility)

public:
	UGA_Triage();
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// 1 + Bonus when Healer holds a triage passive and Target's health fraction is below its threshold;
	// 1 otherwise.
	static float GetHealMultiplier(const AVornUnitBase* Healer, const AVornUnitBase* Target);

	float HealthThreshold = 0.4f;
	float Bonus = 0.25f;
};
