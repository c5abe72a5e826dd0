#pragma once
// A short piece of trench (200 long, 120 wide) that units dig into the ground. Explosive area damage can
// destroy it. The server owns every rule; clients receive the replicated fields and redraw from them.
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class UBoxComponent;

VORN_ENUM(ETrenchState, uint8, Planned, Digging, Ready)

class AVornTrenchSegment : public AActor
{
	VORN_CLASS(AVornTrenchSegment, AActor)

public:
	AVornTrenchSegment();

	TObjectPtr<UBoxComponent> Zone;
	// Time to dig the segment with digging power below 2 and no other factor.
	float BaseBuildSeconds = 12.f;
	// Full health; raised by the builder's trench health bonus.
	float MaxHealth = 600.f;
	// Replicated: dig progress 0..1, 1 exactly when Ready.
	float Progress = 0.f;
	// Replicated.
	ETrenchState State = ETrenchState::Planned;
	// Replicated: the team that owns the segment, None for a segment of nobody.
	EVornTeam BuilderTeam = EVornTeam::None;
	// Replicated.
	float Health = 600.f;
	// Replicated: a trench-line wall.
	bool bFortified = false;
	// Dig speed factor of the ground under the segment.
	float TerrainSpeedFactor = 1.f;

	float GetProgress() const { return Progress; }
	float GetHealth() const { return Health; }
	EVornTeam GetBuilderTeam() const { return BuilderTeam; }
	bool IsReady() const { return State == ETrenchState::Ready; }
	bool IsFortified() const { return bFortified; }

	// Set-up right after the game mode spawned a dug segment.
	void InitSegment(EVornTeam Team, float SpeedFactor, float HealthBonus);
	// Server: damage of 0 or less (or NaN) is ignored; at 0 health the segment is destroyed.
	void ApplyDamage(float Damage);

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
};
