/*
 * Turns the rifleman into a shooter who reaches farther (500 against 350) but has less health and
 * no armour. Attack interval, movement, vision and damage type are inherited, and the look
 * replaces both the fixed and the random gear.
 */
#include "Korvandrel/Units/VornLaneCreepRanged.h"

VORN_IMPLEMENT_CLASS(AVornLaneCreepRanged)

AVornLaneCreepRanged::AVornLaneCreepRanged()
{
	DisplayName = "Atirador";
	Stats.MaxHealth = 250.f;
	Stats.Armor = 0.f;
	Stats.AttackDamage = 18.f;
	Stats.AttackRange = 500.f;
	Stats.AttackPoint = 0.5f;
	Stats.AttackBackswing = 0.4f;
	Stats.AcquisitionRange = 600.f;
	Stats.Weapon = EVornWeapon::Pistol;
	Stats.GoldBounty = 45;
	Stats.XPBounty = 69.f;
	Stats.HealthPerLevel = 30.f;
	Stats.DamagePerLevel = 4.5f;
	SetSoldierLook({"SK_Helmet", "SK_Belt"}, 0.95f,
		{{0.7f, {{"SK_Helmet_Scope"}, {"SK_Glass"}, {"SK_Helmet_Scope", "SK_Glass"}}},
			{1.f, {{"SK_Chest_Pouches"}, {"SK_Shoulder_Pouches"}, {"SK_Chest_Pouches", "SK_Shoulder_Pouches"}}},
			{0.5f, {{"SK_Leg_Holster_R"}, {"SK_Leg_Holster_L"}}}, {0.25f, {{"SK_Backpack"}}}});
}
