/*
 * Gives the operator weaker combat numbers than the rifleman and a purely decorative drone mesh
 * attached to his capsule. BeginPlay loads the model and tints it, then Tick sways it while he
 * lives and blows it up once when he is dead. The drone is not a unit of its own: it has no
 * collision, casts no shadow and does not affect navigation.
 */
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/FX/VornImpactFX.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/Vision/VornVisionComponent.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AVornLaneCreepDroneOperator)

namespace
{
	// Ahead of and above the capsule's centre; Tick sways the drone around this point.
	const FVector DroneOffset(110.0, 0.0, 150.0);
}

AVornLaneCreepDroneOperator::AVornLaneCreepDroneOperator()
{
	DisplayName = "Operador de drone";
	Stats.MaxHealth = 210.f;
	Stats.Armor = 0.f;
	Stats.AttackDamage = 12.f;
	Stats.AttackDamageVariance = 1.5f;
	Stats.AttackRange = 400.f;
	Stats.BaseAttackTime = 1.1f;
	Stats.AttackPoint = 0.45f;
	Stats.AttackBackswing = 0.4f;
	Stats.AcquisitionRange = 550.f;
	Stats.Weapon = EVornWeapon::Pistol;
	Stats.VisionRadiusDay = 1600.f;
	Stats.VisionRadiusNight = 1000.f;
	Stats.GoldBounty = 40;
	Stats.XPBounty = 60.f;
	Stats.HealthPerLevel = 25.f;
	Stats.DamagePerLevel = 3.f;
	if (UVornVisionComponent* Vision = GetVision()) Vision->bFlying = true;
	SetSoldierLook({"SK_Backpack", "SK_Glass", "SK_Belt"}, 0.95f,
		{{0.6f, {{"SK_Helmet"}, {"SK_Helmet", "SK_Helmet_Scope"}}}, {1.f, {{"SK_Chest_Pouches"}, {"SK_Shoulder_Pouches"}, {"SK_Belly_Pouches"}}},
			{0.4f, {{"SK_Leg_Holster_L"}, {"SK_Leg_Holster_R"}}}});

	DroneMesh = CreateDefaultSubobject<UStaticMeshComponent>("OperatorDrone");
	DroneMesh->SetupAttachment(GetCapsuleComponent());
	DroneMesh->SetRelativeLocation(DroneOffset);
	DroneMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	DroneMesh->SetGenerateOverlapEvents(false);
	DroneMesh->SetCanEverAffectNavigation(false);
	DroneMesh->SetCastShadow(false);
}

void AVornLaneCreepDroneOperator::BeginPlay()
{
	Super::BeginPlay();
	// If the model cannot be loaded, the component stays empty and Tick skips both the sway and
	// the burst.
	if (UStaticMesh* Drone = VornUnitUtil::LoadPropMesh("SM_DroneRecon"))
	{
		DroneMesh->SetStaticMesh(Drone);
		VornUnitUtil::SetTeamSlotColor(DroneMesh.Get(), VornTeamUtil::GetTeamColor(Team));
	}
	// A random start within one full turn (2 pi) keeps operators that spawn together from swaying
	// in step.
	DronePhase = FVornFXRand::FRandRange(0.f, 6.2831853f);
}

void AVornLaneCreepDroneOperator::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!DroneMesh || !DroneMesh->GetStaticMesh()) return;
	if (!bIsDead)
	{
		DronePhase += DeltaSeconds * 2.2f;
		// The phase grows by 2.2 radians per second. The height swings by 8 around 150, from 142
		// to 158, about every 2.9 seconds; the sideways sway of 25 runs at half that rate, about
		// every 5.7 seconds.
		DroneMesh->SetRelativeLocation(FVector(DroneOffset.X, std::sin(0.5f * DronePhase) * 25.0, DroneOffset.Z + std::sin(DronePhase) * 8.0));
		// The nose stays 6 degrees down, while yaw swings by 25 degrees and roll by 5. Roll shares
		// the rate of the sideways sway, so the drone leans in time with it.
		DroneMesh->SetRelativeRotation(FRotator(-6.0, std::sin(0.3f * DronePhase) * 25.0, std::sin(0.5f * DronePhase) * 5.0));
		return;
	}
	if (bDroneDestroyed) return;
	// A dead operator may tick many times; the flag limits the burst to the first of them.
	bDroneDestroyed = true;
	UVornImpactFX::SpawnExplosion(this, DroneMesh->GetComponentLocation(), 70.f, false, EVornBlastMark::None, 0, 0.f);
	DroneMesh->SetVisibility(false, true);
}
