/*
 * Recasts the rifleman as a neutral camp guard, tougher and harder-hitting but with a shorter
 * range. Statistics that are not set here, such as the attack timing, come from the lane creep.
 */
#include "Korvandrel/Units/VornNeutralCreep.h"

VORN_IMPLEMENT_CLASS(AVornNeutralCreep)

AVornNeutralCreep::AVornNeutralCreep()
{
	DisplayName = "Desertor";
	Team = EVornTeam::Neutral;
	UnitKind = EVornUnitKind::Neutral;
	Stats.MaxHealth = 700.f;
	Stats.Armor = 3.f;
	Stats.AttackDamage = 30.f;
	Stats.AttackDamageVariance = 2.f;
	Stats.AttackRange = 250.f;
	Stats.AcquisitionRange = 550.f;
	Stats.MoveSpeed = 300.f;
	Stats.GoldBounty = 55;
	Stats.XPBounty = 80.f;
	// The zeros are needed because the parent sets growth per level, for example 40 health and 4
	// damage.
	Stats.GoldBountyPerLevel = 0.f;
	Stats.XPBountyPerLevel = 0.f;
	Stats.HealthPerLevel = 0.f;
	Stats.DamagePerLevel = 0.f;
	Stats.ArmorPerLevel = 0.f;
	SetSoldierLook({"SK_Belly_Pouches"}, 1.f,
		{{0.8f, {{"SK_Glass"}, {"SK_Helmet"}, {"SK_Helmet", "SK_Glass"}}}, {0.6f, {{"SK_Leg_Holster_L"}, {"SK_Leg_Holster_R"}}},
			{0.4f, {{"SK_Backpack"}}}, {0.3f, {{"SK_Shoulder_Pouches"}}},
			{0.25f, {{"SK_Elbow_Guard_L", "SK_Elbow_Guard_R"}, {"SK_Leg_Guard_L", "SK_Leg_Guard_R"}}}});
}
