#pragma once
// A land mine of the Engineer: only its own team sees it, it arms ArmDelay seconds after it is laid and
// goes off when an enemy on foot or wheels comes within TriggerRadius. The server decides; every machine
// draws the same blast mark from the seed the server sends.
#include "Engine/Net/RemoteFunction.h"
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UStaticMeshComponent;

class AVornLandMine : public AActor
{
	VORN_CLASS(AVornLandMine, AActor)

public:
	AVornLandMine();

	VORN_RPC_MULTICAST_UNRELIABLE(AVornLandMine, MulticastExplosionFX, (FVector Location, float InRadius, uint16 MarkSeed))

	EVornTeam GetTeam() const { return Team; }
	// Server, at most once: the blast, then the mine hides and goes a second later.
	void Explode();
	bool HasExploded() const { return bExploded; }
	// Whether this machine draws the mine.
	bool IsShown() const;
	void OnRep_Team();

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	float TriggerRadius = 110.f;
	// Seconds.
	float ArmDelay = 1.f;
	TObjectPtr<UStaticMeshComponent> MineMesh;
	// Replicated.
	EVornTeam Team = EVornTeam::None;
	// The Engineer who laid it: the blast's source and whose limit it counts against.
	TWeakObjectPtr<AVornUnitBase> SourceUnit;
	float Damage = 150.f;
	float Radius = 250.f;
	// Seconds since it was laid (server).
	float Age = 0.f;
	// Order of laying among all mines, so the oldest of an Engineer's mines is the one replaced.
	uint64 PlacedOrder = 0;

	// The last explosion this machine drew (location, radius, seed), for the presentation record.
	struct FExplosionRecord
	{
		FVector Location = FVector::ZeroVector;
		float Radius = 0.f;
		uint16 Seed = 0;
		int32 Count = 0;
	};
	const FExplosionRecord& GetExplosionRecord() const { return ExplosionRecord; }

private:
	// Hidden except to a local player of the mine's team.
	void ApplyVisibility();

	bool bExploded = false;
	FExplosionRecord ExplosionRecord;
};
