#pragma once
// The Sniper ("Mira") kills from afar: Q a piercing line shot, W a camouflage that turns it invisible
// while it holds still, E a toggle between incendiary and piercing rounds for its basic attacks, R a long
// aimed shot at an enemy commander, and a passive that rewards standing still. The rounds and the steady
// stance are carried out by the commander class, which reads the values below by their field names.
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class UGA_PiercingShot : public UVornGameplayAbility
{
	VORN_CLASS(UGA_PiercingShot, UVornGameplayAbility)

public:
	UGA_PiercingShot();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TArray<float> Damage{100.f, 150.f, 200.f, 250.f};
	float Length = 1200.f;
	float HalfWidth = 70.f;
	// Units this close to the axis take the precise hit (precision shots on, never buildings).
	float CoreHalfWidth = 25.f;
	float CoreMultiplier = 1.5f;
};

class UGA_Camouflage : public UVornGameplayAbility
{
	VORN_CLASS(UGA_Camouflage, UVornGameplayAbility)

public:
	UGA_Camouflage();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	// Every end takes the invisibility away.
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// The body of CheckTimer, every CheckPeriod seconds.
	void CheckCamouflage();
	// One loose count of State.Invisible while on; the unit-wide reveal of invisibility effects leaves it.
	void SetCamouflaged(bool bOn);

	static constexpr float CheckPeriod = 0.2f;
	// Still time needed, and the time the caster has to find it.
	float StillSeconds = 2.f;
	float ArmedSeconds = 6.f;

	// Server, set at every activation.
	FTimerHandle CheckTimer;
	float ArmedElapsed = 0.f;
	float StillElapsed = 0.f;
	bool bCamouflaged = false;
	int32 SeenCastCount = 0;
};

class UGA_SpecialAmmo : public UVornGameplayAbility
{
	VORN_CLASS(UGA_SpecialAmmo, UVornGameplayAbility)

public:
	UGA_SpecialAmmo();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TArray<float> BurnPerSecond{10.f, 15.f, 20.f, 25.f};
	float BurnSeconds = 3.f;
	TArray<float> ArmorReduction{2.f, 3.f, 4.f, 5.f};
	float ArmorSeconds = 4.f;
};

class UGA_CalibratedShot : public UVornGameplayAbility
{
	VORN_CLASS(UGA_CalibratedShot, UVornGameplayAbility)

public:
	UGA_CalibratedShot();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	// Any end (the shot, a stun, death, a new order) stops the aim; a cancel never fires.
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// The body of AimTimer: the shot, when both ends of it still live.
	void FireCalibratedShot();

	TArray<float> Damage{350.f, 500.f, 650.f};
	float AimSeconds = 1.7f;

	// Server, while aiming.
	FTimerHandle AimTimer;
	TWeakObjectPtr<AVornUnitBase> ShotTarget;
};

class UGA_SteadyAim : public UVornGameplayAbility
{
	VORN_CLASS(UGA_SteadyAim, UVornGameplayAbility)

public:
	UGA_SteadyAim();
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	float StillSeconds = 1.5f;
	float RangeBonus = 150.f;
	// Read while precision shots are switched off.
	float CritChance = 0.15f;
	float CritMultiplier = 1.75f;
};
