#pragma once
// Every building of the map derives from this class, and the class itself is the plain lane bunker: a
// static unit that never moves or takes orders, blocks a square of ground, flies its side's flag, and
// shoots with a crew-served machine gun worked by a separate gunner unit. While the gunner lives the
// bunker fires; when it dies the gun falls silent until a new gunner takes it. Subclasses keep the
// target choice, the footprint, the death steps and the gun's yaw-and-recoil scheme; only the plain
// bunker has a gunner.
#include "Korvandrel/Units/VornUnitBase.h"

class AVornBunkerGunner;
class UBoxComponent;

class AVornStructure : public AVornUnitBase
{
	VORN_CLASS(AVornStructure, AVornUnitBase)

public:
	AVornStructure();

	// ---- Unit base overrides -------------------------------------------------------------------------
	bool CanAttack() const override;
	void OnDeath(AVornUnitBase* Killer) override;
	AVornUnitBase* FindBestTarget(float Radius) const override;
	AVornUnitBase* FindReplacementTarget() const override;
	bool AcceptsOrders() const override { return false; }
	FVector GetMuzzleLocation() const override;
	void OnWeaponFired(AVornUnitBase* Target) override;
	void RefreshLifeStateVisuals() override;

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	// Tier of the structure in its lane; 4 marks the bunkers that guard the command post.
	int32 Tier = 1;
	// The lane the structure belongs to ("Base" for base defences).
	FName LaneName;
	TObjectPtr<UBoxComponent> FootprintBlocker;
	TObjectPtr<UStaticMeshComponent> FlagMesh;
	TObjectPtr<UMaterialInstanceDynamic> FlagMaterial;
	TObjectPtr<UStaticMeshComponent> CrewGunMesh;
	TSubclassOf<AVornBunkerGunner> GunnerClass;
	// Degrees per second.
	float CrewGunTurnRate = 240.f;
	// Units the gun kicks back per shot.
	float CrewGunRecoil = 5.f;
	// Replicated: a living gunner works the gun.
	bool bGunManned = false;

	// The static model is the prop pack's bunker: only then are the flag and the crew gun placed.
	bool bBunkerModel = false;
	bool bFlagStyled = false;
	EVornTeam FlagStyledTeam = EVornTeam::None;
	bool bFlagTurned = false;
	float FlagYaw = 0.f;
	// Server: the gunner now manning the gun.
	TWeakObjectPtr<AVornBunkerGunner> Gunner;
	// World seconds a new gunner is due; -1 none pending.
	float GunnerRespawnTime = -1.f;
	bool bCrewGunReady = false;
	// Relative to the structure, in (-180, 180].
	float CrewGunYaw = 0.f;
	float CrewGunFireTime = -100.f;

	// Exactly the bunker class with a gunner class, and the bBunkerGunners setting on.
	bool UsesCrewGunner() const;
	// Server: a living Gunner; clients: bGunManned.
	bool IsGunManned() const;
	void SetGunManned(bool bManned);
	void SpawnGunner();
	void RegisterGunner(AVornBunkerGunner* NewGunner);
	// Server, every tick while alive: watches the gunner and brings a new one when due.
	void UpdateGunner();
	void SetupBunkerMeshes();
	void UpdateCrewGunPose(float DeltaSeconds);
	float GetCrewGunAimYaw() const;
	// The flag's team colour and its turn toward the local view.
	void UpdateFlag();
	// The view yaw of this machine's local player; 0 without one.
	float GetLocalViewYaw() const;
	// Candidate's current attack target is a commander of this structure's side within Radius of it.
	bool IsAttackingAlliedCommander(const AVornUnitBase* Candidate, float Radius) const;
	// The switch rule with its explicit inputs: none while Current attacks an allied commander, else the
	// nearest other enemy within Radius that does.
	AVornUnitBase* FindReplacementTargetFor(const AVornUnitBase* Current, float Radius) const;

	void OnRep_GunManned();

	// ---- Helpers for the guns of the structures ------------------------------------------------------
	// The aim of a structure gun toward the unit's latest windup or shot target, measured from Reference:
	// 0 when none or older than 5 s, Current when the target is within 1 unit horizontally.
	float GetGunAimYawFrom(const FVector& Reference, float Current) const;
	// The yaw after turning from Current toward Wanted at up to Rate degrees per second.
	static float TurnGunYaw(float Current, float Wanted, float Rate, float DeltaSeconds);
	// Relative to the structure's capsule: a component of the model placed at height Z above its base.
	float GetCapsuleHalfHeight() const;
	// The world time of the latest windup or shot on this machine.
	float GetLastAttackVisualTime() const;

protected:
	// The footprint box standing on the ground at (X, Y) with half extent (HalfX, HalfY, at most 125
	// high): it blocks bodies and sight lines.
	void PlaceFootprint(double X, double Y, double HalfX, double HalfY);
	// Target candidates around the structure: hostile, visible to its side, targetable, not Exclude.
	TArray<AVornUnitBase*> GatherTargetCandidates(float Radius, const AVornUnitBase* Exclude) const;
};
