// Talents bought with ability points.
#include "Korvandrel/Core/VornPlayerState.h"

#include "Korvandrel/Units/VornCommander.h"

bool AVornPlayerState::TryChooseTalent(int32 Tier, int32 Option)
{
	if (!HasAuthority() || AbilityPoints <= 0) return false;
	AVornCommander* TalentCommander = Cast<AVornCommander>(Commander.Get());
	// The point is taken only after the commander accepts the tier and option, so a refused choice
	// costs nothing.
	if (!TalentCommander || !TalentCommander->ChooseTalent(Tier, Option, Level)) return false;
	AbilityPoints -= 1;
	return true;
}
