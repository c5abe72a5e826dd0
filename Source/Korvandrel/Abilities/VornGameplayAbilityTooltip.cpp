// UVornGameplayAbility: the tooltip's kind line, generated from the ability's flags.
#include "Korvandrel/Abilities/VornGameplayAbility.h"

// The passive check comes first, then the toggle check, and each returns a finished line, so
// targeting and channelling words reach only the other abilities. An innate, unit-targeted,
// channelled ability reads "Inata - clique numa unidade, canalizada".
FText UVornGameplayAbility::GetKindText() const
{
	if (bPassive) return "Passiva (sempre ligada)";
	if (bToggle) return "Alternancia: aperte para trocar";
	FText Text = bInnate ? "Inata - " : "Ativa - ";
	switch (Targeting)
	{
	case EVornTargeting::NoTarget: Text += IsInstantCast() ? "sem alvo, na hora" : "sem alvo"; break;
	case EVornTargeting::Point: Text += bDirectional ? "direcao (o clique escolhe para onde)" : "ponto no chao"; break;
	case EVornTargeting::Unit: Text += "clique numa unidade"; break;
	case EVornTargeting::Line: Text += "direcao (o clique escolhe para onde)"; break;
	}
	if (IsChanneled()) Text += ", canalizada";
	return Text;
}
