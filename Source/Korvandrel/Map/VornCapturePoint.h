#pragma once
// A circle on the map that West and East fight over. Commanders and squad soldiers of one side alone in
// it move Capture towards +1 (West) or -1 (East), faster the more of them stand there; at the end the
// point changes owner, passing through neutral in between. A held point shoots the nearest visible enemy
// in range with its small gun, gives its owner vision around it and, as an outpost, pays its owner's
// players experience. The capture-point match counts held points (a central one weighs two).
#include "Engine/Net/RemoteFunction.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class AVornCapturePoint;
class AVornUnitBase;
class UBoxComponent;
class UMaterialInstanceDynamic;
class USphereComponent;
class UStaticMeshComponent;
class UVornVisionComponent;

using FVornPointCapturedSignature = TMulticastDelegate<void(AVornCapturePoint* Point, EVornTeam NewOwner)>;

class AVornCapturePoint : public AActor
{
	VORN_CLASS(AVornCapturePoint, AActor)

public:
	AVornCapturePoint();

	VORN_RPC_MULTICAST_UNRELIABLE(AVornCapturePoint, MulticastTurretFX, (FVector End))

	// Server: on every owner change, also to None.
	FVornPointCapturedSignature OnCaptured;

	// ---- Placed on each instance -------------------------------------------------------------------
	FString PointName;
	bool bIsCentral = false;
	bool bOutpost = false;
	float OutpostXP = 25.f;
	float OutpostXPInterval = 30.f;
	// Seconds for one unit to move Capture by 1.
	float SoloCaptureSeconds = 8.f;
	float MinCaptureSeconds = 4.f;
	float TurretDamage = 20.f;
	float TurretInterval = 1.f;
	float TurretRange = 700.f;

	float GetCapture() const { return Capture; }
	EVornTeam GetOwnerTeam() const { return OwnerTeam; }
	const FString& GetPointName() const { return PointName; }
	// 2 for a central point, else 1.
	int32 GetValue() const { return bIsCentral ? 2 : 1; }

	// Seconds to move Capture by 1 with Occupants of one side in the zone.
	static float GetCaptureSeconds(int32 Occupants, float SoloSeconds, float MinSeconds);
	// The owner after a capture step left Capture at NewCapture.
	static EVornTeam GetOwnerAfterStep(EVornTeam CurrentOwner, float NewCapture);
	// The living commanders and squad soldiers of West and East in the zone.
	void CountOccupants(int32& OutWest, int32& OutEast) const;
	// Server: one step of the rules with these occupant counts (what Tick does with the zone's).
	void StepServer(float DeltaSeconds, int32 WestCount, int32 EastCount);
	// The enemy the point gun would shoot now: the nearest living non-structure of another playing side
	// horizontally inside TurretRange that the owner sees; none while neutral.
	AVornUnitBase* FindTurretTarget() const;

	// The last redraw's blended colour (what the ring, post and flag show).
	const FLinearColor& GetDisplayColor() const { return DisplayColor; }
	float GetTurretTimer() const { return TurretTimer; }
	float GetOutpostTimer() const { return OutpostTimer; }
	UVornVisionComponent* GetVision() const;
	USphereComponent* GetZone() const;

	void OnRep_Capture();
	void OnRep_OwnerTeam();

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

protected:
	void StepTurret(float DeltaSeconds);
	void StepOutpost(float DeltaSeconds);
	void StepCapture(float DeltaSeconds, int32 WestCount, int32 EastCount);
	void SetupArt();
	void RefreshFlagRotation();
	// Where the gun's shot leaves, turned towards End.
	FVector GetMuzzle(const FVector& End) const;
	void PlayImpact(const FVector& Muzzle, const FVector& End);

	bool bArtMeshesBuilt = false;
	float FlagYaw = 0.f;
	bool bFlagYawValid = false;

	TObjectPtr<USphereComponent> Zone;
	TObjectPtr<UStaticMeshComponent> RingMesh;
	TObjectPtr<UStaticMeshComponent> PoleMesh;
	TObjectPtr<UBoxComponent> Blocker;
	TObjectPtr<UStaticMeshComponent> FlagMesh;
	TObjectPtr<UMaterialInstanceDynamic> FlagMaterial;
	// Index 0 West, 1 East; a texture that failed to load is kept as none.
	TArray<TObjectPtr<UObject>> FlagEmblems;
	TObjectPtr<UVornVisionComponent> Vision;
	TObjectPtr<UMaterialInstanceDynamic> RingMaterial;
	bool bRingIsIndicator = false;
	TObjectPtr<UMaterialInstanceDynamic> PoleMaterial;

	// Replicated: progress in [-1, 1], positive towards West.
	float Capture = 0.f;
	// Replicated: None, West or East.
	EVornTeam OwnerTeam = EVornTeam::None;
	float TurretTimer = 0.f;
	// Kept while the point is neutral.
	float OutpostTimer = 0.f;
	FLinearColor DisplayColor = FLinearColor(0.5f, 0.5f, 0.5f, 1.f);
};
