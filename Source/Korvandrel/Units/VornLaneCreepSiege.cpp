/*
 * Sets up the armoured car on top of the rifleman's numbers and scales its damage by the kind of
 * target. Its long range and heavy hits are paid for with a slow attack, 2.7 seconds against the
 * rifleman's 1.
 */
#include "Korvandrel/Units/VornLaneCreepSiege.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornLaneCreepSiege)

AVornLaneCreepSiege::AVornLaneCreepSiege()
{
	DisplayName = "Blindado leve";
	Stats.MaxHealth = 550.f;
	Stats.Armor = 0.f;
	Stats.AttackDamage = 40.f;
	Stats.AttackDamageVariance = 5.f;
	Stats.AttackRange = 690.f;
	Stats.BaseAttackTime = 2.7f;
	Stats.AttackPoint = 0.7f;
	Stats.AttackBackswing = 0.5f;
	Stats.AcquisitionRange = 700.f;
	Stats.Weapon = EVornWeapon::Turret;
	Stats.AttackDamageType = EVornDamageType::Explosive;
	Stats.GoldBounty = 74;
	Stats.XPBounty = 88.f;
	Stats.GoldBountyPerLevel = 4.f;
	Stats.XPBountyPerLevel = 4.f;
	Stats.HealthPerLevel = 60.f;
	Stats.DamagePerLevel = 6.f;

	GetCapsuleComponent()->InitCapsuleSize(62.f, 70.f);
	PlaceholderMesh->SetRelativeScale3D(FVector(1.2, 1.2, 1.2));
	// A vehicle model and its wreck instead of a soldier body.
	Visuals = FVornUnitVisuals();
	// Visuals was reset just above because the parent constructor had already filled in a body, a
	// rifle and random gear, which would otherwise remain beside the car.
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_ArmoredCar"));
	Visuals.StaticModelDestroyed = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_ArmoredCar_Wreck"));
	Visuals.bStaticModelAtFeet = true;
	Visuals.bExplodeOnDeath = true;
}

float AVornLaneCreepSiege::ModifyAttackDamage(AVornUnitBase* Target, float Damage, bool& /*bCritical*/)
{
	if (!Target || Target->IsStructure() || UVornGameSettings::Get()->bLegacyBalance) return Damage;
	// The setting is clamped to 0..1, so it can only reduce damage: a hit of 40 at a scale of 0.5
	// deals 20.
	return Damage * std::clamp(UVornGameSettings::Get()->SiegeUnitDamageScale, 0.f, 1.f);
}
