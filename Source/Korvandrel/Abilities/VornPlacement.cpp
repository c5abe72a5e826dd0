#include "Korvandrel/Abilities/VornPlacement.h"

#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>

namespace
{
	// A click may land this far beyond the cast range (the caster's last step, the aim's rounding).
	constexpr double PlacementSlack = 150.0;
}

bool VornPlacement::IsWithinReach(const UVornGameplayAbility& Ability, const AVornUnitBase* Caster, const FVector& Point)
{
	if (!Caster || !std::isfinite(Point.X) || !std::isfinite(Point.Y) || !std::isfinite(Point.Z)) return false;
	const int32 Level = Caster->GetAbilityLevel(Ability.GetSlotIndex());
	return FVector::Dist2D(Caster->GetActorLocation(), Point) <= Ability.GetCastRangeFor(Caster, Level) + PlacementSlack;
}
