#pragma once
// A parked quad bike. The first living commander who drives into it gets a timed move-speed buff; the
// bike then disappears and is back RespawnSeconds later. Clients follow one replicated flag.
#include "Engine/World/Actor.h"
#include "Engine/World/TimerManager.h"

class USphereComponent;
class UStaticMeshComponent;

class AVornVehiclePickup : public AActor
{
	VORN_CLASS(AVornVehiclePickup, AActor)

public:
	AVornVehiclePickup();

	float SpeedMultiplier = 1.4f;
	float BuffSeconds = 20.f;
	float RespawnSeconds = 90.f;

	bool IsAvailable() const { return bAvailable; }
	// The art mesh BeginPlay chose ("SM_QuadBike_West", "SM_QuadBike"); "" when the tinted cube stands in.
	const FString& GetBodyArt() const { return BodyArt; }
	// West's half of the map is where X + Y is below 0.
	static bool IsOnWestHalf(const FVector& Location) { return Location.X + Location.Y < 0.0; }

	void OnRep_Available();

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

protected:
	void Respawn();

	TObjectPtr<USphereComponent> Zone;
	TObjectPtr<UStaticMeshComponent> BodyMesh;
	// Replicated.
	bool bAvailable = true;
	FTimerHandle RespawnTimer;
	FString BodyArt;
};
