#pragma once
// The placement check every ground ability repeats on the server: the cast point comes from a client's
// order, so it must be a finite number and lie within the cast range before anything is paid.
#include "Engine/Core/Math.h"

class AVornUnitBase;
class UVornGameplayAbility;

namespace VornPlacement
{
	// Point is finite and within the ability's cast range of Caster (horizontally) plus a little slack for
	// the click and the caster's last step.
	bool IsWithinReach(const UVornGameplayAbility& Ability, const AVornUnitBase* Caster, const FVector& Point);
}
