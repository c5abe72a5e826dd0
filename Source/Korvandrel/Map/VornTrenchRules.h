#pragma once
// Where a side may dig and how fast the ground digs: the test behind the player's dig command and its
// preview, the trench line, the tutorial and the trench spawning that follows them. Refused: ground that
// is not dirt, grass, mud or deep mud (or has no terrain tag), slopes over 15 degrees, points inside a
// no-dig volume, and points within 900 of a living enemy structure or command post. The answer gives no
// reason; callers show their own refusal text.
#include "Engine/Core/Math.h"
#include "Korvandrel/VornTypes.h"

class UObject;

class UVornTrenchRules
{
public:
	static constexpr float MaxSlopeDegrees = 15.f;
	static constexpr double EnemyStructureDistance = 900.0;
	// The ground is looked for this far above and below the point.
	static constexpr double GroundSearchDistance = 2000.0;

	// Whether Team may dig at Point. OutGroundPoint is the ground under the point (the point itself when
	// none was found), OutSpeedFactor the ground's dig speed (1 unless the answer is yes on deep mud).
	static bool CanDigAt(const UObject* WorldContext, const FVector& Point, EVornTeam Team, float& OutSpeedFactor, FVector& OutGroundPoint);
	// A segment's footprint: five points 50 apart along Direction around Center, all diggable; the
	// slowest of them gives MinSpeedFactor.
	static bool CanDigLine(const UObject* WorldContext, const FVector& Center, const FVector& Direction, EVornTeam Team, float& MinSpeedFactor);
};
