#pragma once
// World questions about structures that the match flow, the abilities, the squads and the command post
// ask: standing base bunkers and barracks, a player's turrets, a free spot for a new turret, and armed
// cover on the way home.
#include "Engine/Core/Math.h"
#include "Korvandrel/VornTypes.h"

#include <functional>

class AVornPlayerState;
class AVornStructure;
class AVornTurret;
class AVornUnitBase;
class UWorld;

namespace VornUnitUtil
{
	// Living plain bunkers (exactly the bunker class, no subclass) of Team with Tier 4 or more.
	int32 CountBaseBunkers(const UWorld* World, EVornTeam Team);
	// Living barracks of Team; with a lane name only that lane's.
	int32 CountLiveBarracks(const UWorld* World, EVornTeam Team, FName LaneName = FName());
	// Turrets owned by the player that are neither dead nor being destroyed.
	int32 CountTurretsOf(const UWorld* World, const AVornPlayerState* Player);
	// The oldest placed of those turrets; the first found among equal times.
	AVornTurret* FindTurretOf(const UWorld* World, const AVornPlayerState* Player);
	// Whether a turret fits at a grounded point with a clearance; the auto-turret ability's spot test.
	using FTurretSpotTest = std::function<bool(const FVector& Point, float Clearance)>;
	// Ground for a new turret near Wanted: the wanted point, else rings every 30 units up to
	// SearchRadius at 12 angles, first with 110 of clearance and then with none; the grounded wanted
	// point when nothing passes IsValidSpot.
	FVector FindTurretPlacement(UWorld* World, const FVector& Wanted, float SearchRadius, const FTurretSpotTest& IsValidSpot);
	// The armed living structure of Team nearest to From among those at least 250 nearer to To than
	// From is.
	AVornStructure* FindNearestFriendlyStructure(const UWorld* World, EVornTeam Team, const FVector& From, const FVector& To);
}
