#pragma once
// Geometry shared by abilities, items and cast telegraphs. The shape containment test is
// FVornTelegraphShape::Contains (VornGameplayAbility.h); this adds the search for a spot where a unit can
// be put down that it did not walk to (charge ends, teleports, return to base). Pure queries: nothing here
// changes the world.
#include "Engine/Core/Math.h"

class UObject;

namespace VornAbilityGeometry
{
	// Horizontal unit vector of Direction; zero when it has (almost) no horizontal length.
	FVector HorizontalDirection(const FVector& Direction);
	// Signed horizontal distance of Offset along Dir (a horizontal unit vector).
	double Along(const FVector& Offset, const FVector& Dir);
	// Horizontal distance of Offset from the line through the origin along Dir.
	double Across(const FVector& Offset, const FVector& Dir);

	// A navigable spot near Center + Direction x Distance. Rings of eight candidates (straight ahead first,
	// then alternating -45/+45 ... -180 degrees) at Distance and then 1.8 x Distance; each must project onto
	// the navigation mesh within 60 units of the ground under it and, when Reference is not the zero
	// vector, have a full path on foot to Reference. Without a path, the first navigable candidate at
	// Distance; without any, the straight point at ground height. Without a world or navigation: the
	// straight point at Center's height. A zero Direction searches along +X.
	FVector FindFreeSpot(const UObject* WorldContext, const FVector& Center, const FVector& Direction, float Distance,
		const FVector& Reference);
}
