#pragma once
// What the commander abilities and items that put things on the ground share: the server's own check of
// the client's cast point, and the placing of a ground zone that belongs to the caster.
#include "Engine/Core/Math.h"

class AVornUnitBase;
class AVornZoneActor;
class UClass;
class UVornGameplayAbility;

namespace VornAbilityCast
{
	// A click may land this far beyond the cast range (the target's body, the caster still moving).
	constexpr float CastRangeSlack = 150.f;

	bool IsFinite(const FVector& Point);
	// The cast point of Ability's current order when it is a finite number within the ability's cast range
	// of Caster (horizontally, with CastRangeSlack); false refuses the cast.
	bool GetPlacementPoint(const UVornGameplayAbility& Ability, const AVornUnitBase* Caster, FVector& OutPoint);
	// A zone of ZoneClass at Point (zero rotation, owned by Caster, spawned even where it collides) set up
	// with Caster as its source; null when ZoneClass is not a zone or the spawn failed.
	AVornZoneActor* PlaceZone(UClass* ZoneClass, AVornUnitBase* Caster, const FVector& Point, float Radius, float LifeSeconds);
}
