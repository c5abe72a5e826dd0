#pragma once
// The Drone Operator ("Colmeia") fights through drones: Q sends a recon drone that sees and marks, W throws
// one kamikaze drone, E places a jammer zone against enemy drones, R channels a swarm of kamikaze drones
// onto an area, and the passive makes the recon drone fly longer. The drones themselves (flight, battery,
// marks, explosion) are units; these abilities spawn them for the caster and aim them.
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class AVornJammerZone;
class AVornKamikazeDrone;
class AVornReconDrone;

class UGA_ReconDrone : public UVornGameplayAbility
{
	VORN_CLASS(UGA_ReconDrone, UVornGameplayAbility)

public:
	UGA_ReconDrone();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// The battery multiplier of Caster's passive: the DurationMultiplier of its first slot holding a learned
	// UGA_SwarmControl, 1 without one.
	static float GetDurationMultiplier(const AVornUnitBase* Caster);

	TSubclassOf<AVornReconDrone> DroneClass;
	// Seconds of battery per level.
	TArray<float> Duration{8.f, 10.f, 12.f, 14.f};
	float RevealRadius = 700.f;
};

class UGA_KamikazeDrone : public UVornGameplayAbility
{
	VORN_CLASS(UGA_KamikazeDrone, UVornGameplayAbility)

public:
	UGA_KamikazeDrone();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TSubclassOf<AVornKamikazeDrone> DroneClass;
	TArray<float> Damage{90.f, 160.f, 230.f, 300.f};
	float Radius = 250.f;
	float StunSeconds = 0.3f;
};

class UGA_Jammer : public UVornGameplayAbility
{
	VORN_CLASS(UGA_Jammer, UVornGameplayAbility)

public:
	UGA_Jammer();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	TSubclassOf<AVornJammerZone> ZoneClass;
	float Radius = 450.f;
	// Seconds.
	float Duration = 5.f;
};

class UGA_DroneSwarm : public UVornGameplayAbility
{
	VORN_CLASS(UGA_DroneSwarm, UVornGameplayAbility)

public:
	UGA_DroneSwarm();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	// Any end (the last launch, a stun, death, a new order) stops the launches and the channel.
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* Caster) const override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// The body of LaunchTimer: one drone at the first commander of the area, else a random enemy, else a
	// random point of the area.
	void LaunchNextDrone();

	TSubclassOf<AVornKamikazeDrone> DroneClass;
	TArray<float> DroneCount{6.f, 8.f, 10.f};
	TArray<float> DamagePerDrone{60.f, 90.f, 120.f};
	float AreaRadius = 600.f;
	float ChannelSeconds = 4.f;
	float ExplosionRadius = 150.f;

	// Server, set at every activation.
	FTimerHandle LaunchTimer;
	FVector TargetPoint = FVector::ZeroVector;
	int32 DronesLeft = 0;
	float DamagePerLaunch = 0.f;
};

class UGA_SwarmControl : public UVornGameplayAbility
{
	VORN_CLASS(UGA_SwarmControl, UVornGameplayAbility)

public:
	UGA_SwarmControl();
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	float DurationMultiplier = 1.25f;
};
