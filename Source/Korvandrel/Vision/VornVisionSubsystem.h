#pragma once
// Per-team visibility of units and places. Until the fog-of-war grid exists every side sees its own
// units, buildings, intel carriers and, with fog of war switched off, everything.
#include "Engine/Core/Math.h"
#include "Engine/World/WorldSubsystem.h"
#include "Korvandrel/VornTypes.h"

class UVornVisionComponent;

class UVornVisionSubsystem : public UWorldSubsystem
{
	VORN_CLASS(UVornVisionSubsystem, UWorldSubsystem)

public:
	// A unit of the asking side, a Structure or Ancient, and an intel carrier are always visible;
	// otherwise the side's fog decides.
	bool IsUnitVisibleToTeam(const AVornUnitBase* Unit, EVornTeam Team) const;
	// Whether the place lies in the side's vision.
	bool IsVisibleToTeam(const FVector& Point, EVornTeam Team) const;
	// The local player's side; None without a local player.
	EVornTeam GetLocalTeam() const;
	// The height of the vision grid cell that holds the location; 0 without height data.
	float GetGroundHeightAt(const FVector& Location) const;

	// Vision sources register while they play.
	void RegisterSource(UVornVisionComponent* Source);
	void UnregisterSource(UVornVisionComponent* Source);
	int32 GetNumSources() const;

	static UVornVisionSubsystem* Get(const UObject* WorldContext);

private:
	TArray<TWeakObjectPtr<UVornVisionComponent>> Sources;
};
