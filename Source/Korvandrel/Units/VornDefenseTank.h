#pragma once
// The base defence tank ("Tanque"): a turning turret that fires explosive shells with recoil and muzzle
// smoke, and a bay marked on the ground before it in its side's colour.
#include "Korvandrel/Units/VornStructure.h"

class AVornDefenseTank : public AVornStructure
{
	VORN_CLASS(AVornDefenseTank, AVornStructure)

public:
	AVornDefenseTank();

	FVector GetMuzzleLocation() const override;
	void OnWeaponFired(AVornUnitBase* Target) override;
	void ApplyTeamColors() override;
	void RefreshLifeStateVisuals() override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

	TObjectPtr<UStaticMeshComponent> TurretMesh;
	TObjectPtr<UStaticMeshComponent> BayMesh;
	// In the turret mesh's space.
	FVector MuzzleLocal = FVector(317.0, 0.0, 117.0);
	FVector2D BaySize = FVector2D(760.0, 330.0);
	// Distance of the bay's centre ahead of the tank.
	float BayForward = 190.f;
	float TurretTurnRate = 110.f;
	float RecoilDistance = 14.f;
	TObjectPtr<UMaterialInstanceDynamic> BayMaterial;

	// Relative to the tank.
	float TurretYaw = 0.f;
	float TurretFireTime = -100.f;

	void UpdateTurretPose(float DeltaSeconds);
	float GetTurretAimYaw() const;

private:
	bool HasTurretMesh() const;
};
