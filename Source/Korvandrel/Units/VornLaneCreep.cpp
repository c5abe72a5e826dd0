#include "Korvandrel/Units/VornLaneCreep.h"

#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"
#include "Korvandrel/Units/VornLaneCreepRanged.h"
#include "Korvandrel/Units/VornLaneCreepSiege.h"
#include "Korvandrel/Units/VornNeutralCreep.h"
#include "Korvandrel/Units/VornUnitUtil.h"

VORN_IMPLEMENT_CLASS(AVornLaneCreep)

namespace
{
	TSoftObjectPtr<USkeletalMesh> PackMesh(const char* Name) { return TSoftObjectPtr<USkeletalMesh>(VornUnitUtil::GetPackMeshPath(Name)); }
}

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
	SetSoldierLook({"SK_Belt"}, 0.95f,
		{{0.75f, {{"SK_Helmet"}, {"SK_Helmet"}, {"SK_Helmet", "SK_Glass"}, {"SK_Glass"}}},
			{1.f, {{"SK_Belly_Pouches"}, {"SK_Chest_Pouches"}, {"SK_Chest_Pouches", "SK_Belly_Pouches"}, {"SK_Shoulder_Pouches", "SK_Belly_Pouches"}}},
			{0.3f, {{"SK_Backpack"}}}, {0.4f, {{"SK_Leg_Holster_L"}, {"SK_Leg_Holster_R"}}},
			{0.2f, {{"SK_Elbow_Guard_L", "SK_Elbow_Guard_R"}, {"SK_Leg_Guard_L", "SK_Leg_Guard_R"}}}});
}

void AVornLaneCreep::SetSoldierLook(const TArray<const char*>& Fixed, float Scale, const TArray<FGearChoice>& Choices)
{
	Visuals.BodyMesh = PackMesh("SK_US_Soldier_Base");
	Visuals.WeaponMesh = TSoftObjectPtr<UStaticMesh>(FSoftObjectPath("/Game/US_Soldier/StaticMesh/SM_Riffle.SM_Riffle"));
	Visuals.MeshScale = Scale;
	Visuals.bTeamUniform = true;
	Visuals.Attachments.clear();
	for (const char* Name : Fixed) Visuals.Attachments.push_back(PackMesh(Name));
	Visuals.RandomParts.clear();
	for (const FGearChoice& Choice : Choices)
	{
		FVornPartChoice Part;
		Part.Chance = Choice.Chance;
		for (const TArray<const char*>& Option : Choice.Options)
		{
			FVornPartSet Set;
			for (const char* Name : Option) Set.Parts.push_back(PackMesh(Name));
			Part.Options.push_back(Set);
		}
		Visuals.RandomParts.push_back(Part);
	}
	// Random gear comes with a slight variety of build.
	Visuals.bRandomLook = !Visuals.RandomParts.empty();
	Visuals.ScaleVariance = Visuals.bRandomLook ? 0.04f : 0.f;
}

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
