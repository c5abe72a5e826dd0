#pragma once
// A source of vision: registered with the world's vision subsystem while it plays. Units see with
// their stats' day and night radii; other owners with the overrides.
#include "Engine/Core/Math.h"
#include "Engine/World/ActorComponent.h"
#include "Korvandrel/VornTypes.h"

class UVornVisionComponent : public UActorComponent
{
	VORN_CLASS(UVornVisionComponent, UActorComponent)

public:
	UVornVisionComponent();

	float DayRadiusOverride = 0.f;
	float NightRadiusOverride = 0.f;
	// An aerial source (sees over obstacles; weaker in rain).
	bool bFlying = false;
	bool bUseTeamOverride = false;
	EVornTeam TeamOverride = EVornTeam::None;
	// Relative to the owner.
	FVector LocationOffset = FVector::ZeroVector;

	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type EndPlayReason) override;
};
