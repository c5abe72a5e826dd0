#pragma once
// The command post, whose fall ends the match. A shield dome makes it invulnerable while at least one
// tier-4 bunker of its side stands (whole with two or more, cracked with one, broken with none); its gun
// hits commanders harder with every hit in quick succession; a radar spins, the gun turns and kicks, and
// shots that strike the dome ripple on it.
#include "Korvandrel/Units/VornStructure.h"

class AVornAncient : public AVornStructure
{
	VORN_CLASS(AVornAncient, AVornStructure)

public:
	AVornAncient();

	bool IsInvulnerable(const FVornDamageInfo& Info) const override;
	void OnAttackHit(AVornUnitBase* Target, float Damage) override;
	float ModifyAttackDamage(AVornUnitBase* Target, float Damage, bool& bCritical) override;
	EVornShotFX GetShotFX(const AVornUnitBase* Target) const override;
	FVector GetShotImpactPoint(const FVector& ShooterPoint) const override;
	bool HandleShotImpactFX(const FVector& Point, const FVector& Direction) override;
	FVector GetMuzzleLocation() const override;
	void OnWeaponFired(AVornUnitBase* Target) override;
	void ApplyTeamColors() override;
	void RefreshLifeStateVisuals() override;

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	TObjectPtr<UStaticMeshComponent> RadarMesh;
	TObjectPtr<UStaticMeshComponent> GunMesh;
	TObjectPtr<UStaticMeshComponent> ShieldMesh;
	// Relative to the ground under the actor.
	FVector RadarPivot = FVector(-75.0, 0.0, 306.5);
	FVector GunPivot = FVector(160.0, 0.0, 30.0);
	// In the gun mesh's space.
	FVector MuzzleLocal = FVector(177.0, -8.0, 150.0);
	float RadarSpinRate = 42.f;
	float GunTurnRate = 260.f;
	float RecoilDistance = 6.f;
	// Replicated: 0 down, 1 cracked (one base bunker left), 2 whole (two or more).
	uint8 ShieldStage = 0;
	TObjectPtr<UMaterialInstanceDynamic> ShieldMaterial;

	float NextShieldCheckTime = 0.f;
	int32 WarmupStacks = 0;
	float LastWarmupHitTime = -100.f;
	float RadarYaw = 0.f;
	float GunYaw = 0.f;
	float GunFireTime = -100.f;
	// -1 while no break animation runs.
	float ShieldBreakStartTime = -1.f;
	float NextShieldSparkTime = 0.f;
	bool bShieldHitB = false;
	bool bShieldReady = false;
	// Presentation record: sparks of the last burst on the dome and how many bursts ran.
	int32 LastSparkCount = 0;
	int32 SparkBursts = 0;

	// 0 once more than CommandPostWarmupResetSeconds passed since the last hit on a commander.
	int32 GetWarmupStacks() const;
	// Server, every 0.25 s: the stage from the standing base bunkers.
	void RefreshShieldStage();
	void UpdateShieldVisual(uint8 OldStage, bool bAnimate);
	void TickShieldBreak();
	void SpawnShieldSparks(int32 Count, float Scale, bool bWithPuffs);
	// Point on the dome in horizontal Direction at Height above the ground.
	FVector GetShieldSurfacePoint(const FVector& Direction, float Height) const;
	void UpdateGunPose(float DeltaSeconds);
	float GetGunAimYaw() const;

	void OnRep_ShieldStage(uint8 OldStage);

private:
	float GetGroundZ() const;
};
