#pragma once
// A marker where a group of neutral creeps stands. The camp fills itself when the level starts and, once
// every creep of the last fill is dead, refills at the next full minute of match time. Its tier sets how
// many creeps stand there and their level. Server only; not replicated.
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class USceneComponent;

VORN_ENUM(EVornCampTier, uint8, Small, Medium, Large, Ancient)

class AVornNeutralCamp : public AActor
{
	VORN_CLASS(AVornNeutralCamp, AActor)

public:
	AVornNeutralCamp();

	// Creeps, angle between them (radians) and their level for each tier.
	struct FTierInfo
	{
		int32 Count = 0;
		double AngleStep = 0.0;
		int32 Level = 1;
	};
	static FTierInfo GetTierInfo(EVornCampTier InTier);
	// The creeps stand this far from the centre and this high above it, facing inwards.
	static constexpr double CreepRadius = 120.0;
	static constexpr double CreepLift = 100.0;

	EVornCampTier Tier = EVornCampTier::Small;
	TSubclassOf<AVornUnitBase> CreepClass;

	// The creeps of the current fill that still exist, are not being destroyed and are alive.
	int32 GetAliveCount() const;
	// Refills the camp when none of its creeps lives: the corpses go, a fresh fill comes.
	void TrySpawn();
	const TArray<TObjectPtr<AVornUnitBase>>& GetCreeps() const { return Creeps; }

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

protected:
	TObjectPtr<USceneComponent> Billboard;
	TArray<TObjectPtr<AVornUnitBase>> Creeps;
	// The match minute of the last refill attempt from Tick.
	int32 LastSpawnMinute = -1;
};
