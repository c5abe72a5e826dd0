#pragma once
// A source of vision: registered with the world's vision subsystem while it plays, read by it whenever
// a side's vision is rebuilt (so its settings can change at any time). Units see with their stats' day
// and night radii; other owners (capture points, the air strike) see with the overrides for the team
// they are given. The component never ticks.
#include "Engine/Core/Math.h"
#include "Engine/World/ActorComponent.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;

class UVornVisionComponent : public UActorComponent
{
	VORN_CLASS(UVornVisionComponent, UActorComponent)

public:
	UVornVisionComponent();

	// When above 0, replaces the owner unit's VisionRadiusDay; a team-override source needs it above 0.
	float DayRadiusOverride = 0.f;
	// When above 0, replaces the owner unit's VisionRadiusNight.
	float NightRadiusOverride = 0.f;
	// An aerial source (sees over obstacles, but not into smoke; weaker in rain).
	bool bFlying = false;
	// Night does not shorten its sight.
	bool bThermal = false;
	// Also reveals camouflaged units wherever it sees.
	bool bRevealsInvisible = false;
	// Sees for TeamOverride instead of the owner unit's side, and needs no owner unit.
	bool bUseTeamOverride = false;
	EVornTeam TeamOverride = EVornTeam::None;
	// Added to the owner's location in world space (not turned with the owner).
	FVector LocationOffset = FVector::ZeroVector;

	// The sight radius under those conditions (whether the source is active is not tested): the day or
	// night radius, +300 with the vision talent, x0.8 for a flying source in rain, +150 in a trench.
	float GetRadius(bool bNight, bool bRaining) const;
	// A team-override source of West or East with a day radius, or a living unit of West or East.
	bool IsActiveSource() const;
	// TeamOverride with the override, else the owner unit's side, else None.
	EVornTeam GetSourceTeam() const;
	// Where the source sees from: the owner's location plus LocationOffset.
	FVector GetSourceLocation() const;

	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;

private:
	// The owner as a unit (null for other owners), cast again only when the owner changes: every vision
	// update reads each source several times.
	const AVornUnitBase* GetOwnerUnit() const;
	mutable const AActor* CastOwner = nullptr;
	mutable const AVornUnitBase* OwnerUnit = nullptr;
};
