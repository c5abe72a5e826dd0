#pragma once
// A map actor for one side and one lane that sends that side's creep waves down the lane. On the server
// it starts a wave at paced match times, picks the wave's creeps (melee, ranged, a siege unit every few
// waves, a drone operator every third wave), levels them by match time and by the enemy barracks fallen,
// lets them out one by one beside the spawner without stacking them, and sends each along the lane's
// waypoints with attack-move orders. Bots read the lane's route from it.
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class USceneComponent;

// One creep waiting to come out of the spawner.
struct FVornQueuedCreep
{
	TSubclassOf<AVornUnitBase> CreepClass;
	int32 Level = 1;
	// Added move speed.
	float SpeedBonus = 0.f;
	bool bVeteran = false;
	// Levels that came from match time (their damage is scaled down).
	int32 TimeLevels = 0;
	int32 WaveIndex = 0;
};

class AVornLaneSpawner : public AActor
{
	VORN_CLASS(AVornLaneSpawner, AActor)

public:
	AVornLaneSpawner();

	// ---- Placed on each instance -------------------------------------------------------------------
	EVornTeam Team = EVornTeam::West;
	// Matched against the LaneName of barracks.
	FName LaneName = FName("Estrada");
	// The lane's route, relative to the spawner.
	TArray<FVector> Waypoints;
	TSubclassOf<AVornUnitBase> MeleeClass;
	TSubclassOf<AVornUnitBase> RangedClass;
	TSubclassOf<AVornUnitBase> DroneOperatorClass;
	TSubclassOf<AVornUnitBase> SiegeClass;
	int32 MeleePerWave = 3;
	int32 RangedPerWave = 1;
	bool bEnabled = true;
	// Paced waves (together with the settings' bQivWavePacing).
	bool bQivPacing = true;
	// Spacing of creeps at the spawner, in world units.
	float SpawnSpread = 130.f;

	int32 GetWaveIndex() const { return WaveIndex; }
	// Server: starts a wave now.
	void SpawnWave();
	// The route in world space (the root's scale, rotation, then translation).
	TArray<FVector> GetWorldWaypoints() const;
	// Barracks of Team (on Lane unless None), alive or dead.
	static int32 CountBarracks(const UObject* WorldContext, EVornTeam Team, FName Lane);

	// The seconds until the next wave after a wave scheduled at MatchTime.
	float GetWaveInterval(float MatchTime) const;
	bool IsPaced() const;
	// Where the next queued creep comes out: the first free offset beside the spawner.
	FVector FindQueuedSpawnLocation(const FVector& Forward) const;
	const TArray<FVornQueuedCreep>& GetSpawnQueue() const { return SpawnQueue; }
	float GetNextWaveMatchTime() const { return NextWaveMatchTime; }

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

protected:
	// The horizontal direction from the spawner to the first waypoint, else the root's forward.
	FVector GetSpawnForward() const;
	// The match time, never below 0; 0 without a running clock.
	float GetClampedMatchTime() const;
	// The veteran levels: 8 when every enemy barracks fell, 4 when this lane's did.
	int32 GetVeteranBonus() const;
	void SpawnWaveCreep(const FVornQueuedCreep& Creep, const FVector& Location, const TArray<FVector>& Route);

	TObjectPtr<USceneComponent> Root;

	int32 WaveIndex = 0;
	float NextWaveMatchTime = 0.f;
	// Unpaced: the match time of the next siege unit.
	float NextSiegeMatchTime = 0.f;
	// Paced: waves since the last siege unit; -1 before the first.
	int32 SiegeWaveCounter = -1;
	TArray<FVornQueuedCreep> SpawnQueue;
	// World seconds.
	float NextQueuedSpawnTime = 0.f;
};
