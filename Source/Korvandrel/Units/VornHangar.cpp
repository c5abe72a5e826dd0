/*
 * Sets up the hangar entirely in its constructor: identity, capsule, combat numbers, model and
 * footprint. The team gold and respawn delays keep the defaults of the class declaration and are
 * only registered as properties here. Attacking and taking damage run through the inherited
 * structure code, which reads the numbers set here.
 */
#include "Korvandrel/Units/VornHangar.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Units/VornUnitUtil.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornHangar)

VORN_BEGIN_PROPERTIES(AVornHangar)
	VORN_PROPERTY(TeamGold);
	VORN_PROPERTY(RespawnMinSeconds);
	VORN_PROPERTY(RespawnMaxSeconds);
VORN_END_PROPERTIES()

AVornHangar::AVornHangar()
{
	DisplayName = "Hangar de Drones";
	Team = EVornTeam::Neutral;
	Tier = 4;
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(190.f, 140.f);
	Stats.MaxHealth = 7500.f;
	Stats.HealthRegen = 20.f;
	Stats.Armor = 18.f;
	Stats.AttackDamage = 90.f;
	Stats.AttackDamageVariance = 10.f;
	Stats.AttackRange = 500.f;
	Stats.BaseAttackTime = 1.2f;
	Stats.AttackPoint = 0.3f;
	Stats.AttackBackswing = 0.3f;
	Stats.AcquisitionRange = 600.f;
	Stats.Weapon = EVornWeapon::Turret;
	Stats.GoldBounty = 0;
	Stats.XPBounty = 400.f;
	PlaceholderMesh->SetRelativeScale3D(FVector(3.6, 3.6, 2.6));
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_Hangar"));
	// The capsule's half-height is 140, so at -138 the ring lies 2 units above its bottom.
	SelectionRing->SetRelativeLocation(FVector(0.0, 0.0, -138.0));
	SelectionRing->SetRelativeScale3D(FVector(4.4, 4.4, 0.02));
	PlaceFootprint(0.0, 0.0, 225.0, 221.0);
}
