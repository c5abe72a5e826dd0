#pragma once
// A grenade in flight from the launcher: its whole course (start, landing point, launch time on the server
// clock, flight time and arc) replicates with the actor, so every machine flies the same arc and trail
// from the shared clock; only the server resolves the explosion's damage, then tells every machine to show it.
#include "Engine/Core/Math.h"
#include "Engine/Net/RemoteFunction.h"
#include "Engine/World/Actor.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UStaticMeshComponent;

class AVornGrenade : public AActor
{
	VORN_CLASS(AVornGrenade, AActor)

public:
	AVornGrenade();

	// Server: the flight from Start onto the ground under Target, and the explosion's timer.
	void Launch(AVornUnitBase* InCaller, const FVector& Start, const FVector& Target, float InDamage, float InRadius, float InFlightSeconds,
		float InArcHeight);
	// Share of the flight done at the current server time, 0 to 1.
	float GetFlightAlpha() const;
	// The point of the arc at flight share Alpha.
	FVector GetArcPoint(float Alpha) const;
	// Smoke puffs of the trail up to flight share Alpha (8 to 40 per flight, by length).
	void EmitTrailUpTo(float Alpha);
	// Server, from the timer: damage once, then the explosion on every machine.
	void Explode();

	VORN_RPC_MULTICAST_UNRELIABLE(AVornGrenade, MulticastExplosionFX, (FVector Location, float InRadius, uint16 MarkSeed))

	TObjectPtr<UStaticMeshComponent> GrenadeMesh;
	FVector StartLocation = FVector::ZeroVector;
	FVector LandingPoint = FVector::ZeroVector;
	float LaunchServerTime = 0.f;
	float FlightSeconds = 0.6f;
	// Height of the apex above the straight line.
	float ArcHeight = 250.f;
	float Radius = 250.f;
	EVornTeam Team = EVornTeam::None;
	TWeakObjectPtr<AVornUnitBase> Caller;
	float Damage = 150.f;
	bool bExploded = false;
	float TrailProgress = 0.f;
	FTimerHandle ExplodeTimer;

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
};
