/*
 * Defines the rifleman's numbers and look, which the other creep classes start from. A derived
 * constructor runs after this one, so it states only what differs, and a number changed here also
 * reaches every subclass that does not set it. SetSoldierLook builds the visual record from short
 * part names, and ApplyLegacyBalance overwrites a few statistics by class.
 */
#include "Korvandrel/Units/VornLaneCreep.h"

#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"
#include "Korvandrel/Units/VornLaneCreepRanged.h"
#include "Korvandrel/Units/VornLaneCreepSiege.h"
#include "Korvandrel/Units/VornNeutralCreep.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornUnitUtil.h"

VORN_IMPLEMENT_CLASS(AVornLaneCreep)


AVornLaneCreep::AVornLaneCreep()
{
	DisplayName = "Fuzileiro";
	UnitKind = EVornUnitKind::LaneCreep;

	Stats.MaxHealth = 400.f;
	Stats.HealthRegen = 0.5f;
	Stats.MaxEnergy = 0.f;
	Stats.EnergyRegen = 0.f;
	Stats.Armor = 2.f;
	Stats.AttackDamage = 16.f;
	Stats.AttackDamageVariance = 2.f;
	Stats.AttackRange = 350.f;
	Stats.BaseAttackTime = 1.f;
	Stats.AttackPoint = 0.4f;
	Stats.AttackBackswing = 0.3f;
	Stats.AttackSpeed = 100.f;
	Stats.AcquisitionRange = 500.f;
	Stats.Weapon = EVornWeapon::Rifle;
	Stats.AttackDamageType = EVornDamageType::Bullet;
	Stats.MoveSpeed = 325.f;
	Stats.TurnRate = 500.f;
	Stats.VisionRadiusDay = 1800.f;
	Stats.VisionRadiusNight = 800.f;
	Stats.GoldBounty = 38;
	Stats.XPBounty = 57.f;
	Stats.GoldBountyPerLevel = 2.f;
	Stats.XPBountyPerLevel = 3.f;
	Stats.HealthPerLevel = 40.f;
	Stats.EnergyPerLevel = 0.f;
	Stats.DamagePerLevel = 4.f;
	Stats.ArmorPerLevel = 0.25f;

	PlaceholderMesh->SetRelativeScale3D(FVector(0.55, 0.55, 1.4));
	// Each group is a chance followed by alternatives, of which one is worn whole. The first group
	// gives headgear to about 75% of the soldiers, and its third alternative is helmet and glasses
	// together.
	SetSoldierLook({"SK_Belt"}, 0.95f,
		{{0.75f, {{"SK_Helmet"}, {"SK_Helmet"}, {"SK_Helmet", "SK_Glass"}, {"SK_Glass"}}},
			{1.f, {{"SK_Belly_Pouches"}, {"SK_Chest_Pouches"}, {"SK_Chest_Pouches", "SK_Belly_Pouches"}, {"SK_Shoulder_Pouches", "SK_Belly_Pouches"}}},
			{0.3f, {{"SK_Backpack"}}}, {0.4f, {{"SK_Leg_Holster_L"}, {"SK_Leg_Holster_R"}}},
			{0.2f, {{"SK_Elbow_Guard_L", "SK_Elbow_Guard_R"}, {"SK_Leg_Guard_L", "SK_Leg_Guard_R"}}}});
}

void AVornLaneCreep::SetSoldierLook(const TArray<const char*>& Fixed, float Scale, const TArray<FGearChoice>& Choices)
{
	VornUnitUtil::MakeSoldierVisuals(Visuals, Fixed, Scale);
	TArray<FVornPartChoice> Parts;
	for (const FGearChoice& Choice : Choices) Parts.push_back(VornUnitUtil::MakePartChoice(Choice.Chance, Choice.Options));
	// MakeSoldierVisuals replaces the attachments but leaves the random parts alone. Empty Choices
	// therefore keep those set by a parent constructor, while non-empty ones replace them all.
	if (!Parts.empty()) Visuals.SetRandomParts(std::move(Parts));
}

// The subclasses are tested first because each of them is also an AVornLaneCreep; the last two
// lines serve the rifleman and any subclass not named above. For the rifleman, health goes from
// 400 to 550 and damage from 16 to 21.
void AVornLaneCreep::ApplyLegacyBalance()
{
	// The siege car and the neutrals kept their numbers; the riflemen and shooters were retuned.
	if (IsA<AVornLaneCreepSiege>() || IsA<AVornNeutralCreep>()) return;
	if (IsA<AVornLaneCreepRanged>())
	{
		Stats.MaxHealth = 300.f;
		Stats.AttackDamage = 24.f;
		Stats.AttackDamageVariance = 3.f;
		return;
	}
	if (IsA<AVornLaneCreepDroneOperator>())
	{
		Stats.MaxHealth = 280.f;
		Stats.AttackDamage = 16.f;
		Stats.AttackDamageVariance = 2.f;
		return;
	}
	Stats.MaxHealth = 550.f;
	Stats.AttackDamage = 21.f;
}
