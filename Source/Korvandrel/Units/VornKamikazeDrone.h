#pragma once
// The kamikaze drone ("Drone kamikaze"): launched by the drone operator's abilities, it flies straight at
// a unit or a point, follows a unit it locked on, and explodes near it for area damage and a short stun.
// Its strike is replicated so that every player's HUD can show where and when it lands.
#include "Korvandrel/Units/VornDroneBase.h"

// The strike as every machine sees it.
struct FVornKamikazeFlight
{
	// The unit aimed at; none for a point strike or once the lock broke.
	TObjectPtr<AActor> Target;
	// The aim point at launch, or the last aim point when the lock broke.
	FVector Point = FVector::ZeroVector;
	float Radius = 0.f;
	// 3D distance from the drone to the aim point at launch, at least 1.
	float LaunchDistance = 0.f;
	bool bLaunched = false;

	template <class ArchiveType> void Serialize(ArchiveType& Ar) { Ar << Target << Point << Radius << LaunchDistance << bLaunched; }
	bool operator==(const FVornKamikazeFlight& Other) const
	{
		return Target == Other.Target && Point == Other.Point && Radius == Other.Radius && LaunchDistance == Other.LaunchDistance &&
			bLaunched == Other.bLaunched;
	}
};

class AVornKamikazeDrone : public ADroneBase
{
	VORN_CLASS(AVornKamikazeDrone, ADroneBase)

public:
	AVornKamikazeDrone();

	VORN_RPC_MULTICAST_UNRELIABLE(AVornKamikazeDrone, MulticastExplosionFX, (FVector Location, float InRadius, uint16 MarkSeed))

	// An exploded drone is gone for every search and gun, though the engine destroys it a moment later.
	bool IsTargetable() const override;
	bool IsInvulnerable(const FVornDamageInfo& Info) const override;
	// Launched and not exploded: it explodes where it is; else it dies of its own battery.
	void OnBatteryDepleted() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	// Content hook of the blast's look.
	virtual void OnExplosionFX(const FVector& /*Location*/, float /*InRadius*/) {}

	float FlySpeed = 1100.f;
	float ExplodeDistance = 90.f;
	// Replicated.
	FVornKamikazeFlight Flight;

	TWeakObjectPtr<AActor> StrikeTarget;
	FVector AimPoint = FVector::ZeroVector;
	float StrikeDamage = 0.f;
	float StrikeRadius = 0.f;
	float StrikeStunSeconds = 0.f;
	bool bStrikeLaunched = false;
	bool bExploded = false;

	// Server: the strike of Caster at Target (or Point without one).
	void LaunchAt(AVornUnitBase* Caster, AVornUnitBase* Target, const FVector& Point, float Damage, float Radius, float StunSeconds);
	// 0 unless launched, not exploded, alive and not being destroyed.
	float GetTimeToImpact() const;
	// Where, how large and how near (0 at launch, 1 at impact) the strike is; false under the same
	// conditions as GetTimeToImpact.
	bool GetStrikeIndicator(FVector& OutPoint, float& OutRadius, float& OutProgress) const;
	// Server, at most once.
	void Explode();

private:
	bool IsStrikeActive() const;
	FVector GetStrikePoint() const;
};
