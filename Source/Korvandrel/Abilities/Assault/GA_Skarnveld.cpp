/*
 * Describes an armour passive to the player; there is no activation here, and the three registered
 * values feed the tooltip.
 */
#include "Korvandrel/Abilities/Assault/GA_Skarnveld.h"

#include "Engine/Object/Property.h"
#include "Korvandrel/Abilities/VornTextUtil.h"

VORN_IMPLEMENT_CLASS(UGA_Skarnveld)

VORN_BEGIN_PROPERTIES(UGA_Skarnveld)
	VORN_PROPERTY(Radius);
	VORN_PROPERTY(ArmorPerEnemy);
	VORN_PROPERTY(MaxArmor);
VORN_END_PROPERTIES()

UGA_Skarnveld::UGA_Skarnveld()
{
	DisplayName = "Skarnveld";
	SetUpAsPassive();
}

FText UGA_Skarnveld::GetDescription(const AVornUnitBase* /*Unit*/, int32 /*Level*/) const
{
	using namespace VornTextUtil;
	// With the defaults, five enemies give +5 and eight give +8; a ninth adds nothing because of
	// the cap.
	return Printf("+%s de armadura por inimigo a ate %s (tropas, soldados, drones e Comandantes; estruturas nao contam), ate +%s.",
		FormatNumber(ArmorPerEnemy).c_str(), FormatNumber(Radius).c_str(), FormatNumber(MaxArmor).c_str());
}

FText UGA_Skarnveld::GetLevelSummary() const { return FText(); }

FText UGA_Skarnveld::GetUsageTip() const
{
	return "Quanto mais inimigos em volta, mais o Martelo aguenta: e ele quem entra primeiro.";
}
