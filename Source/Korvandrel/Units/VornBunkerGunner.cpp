/*
 * Defines a unit that stands fixed at a bunker's gun and ties itself to that bunker. The
 * constructor switches off AI possession, movement and its own attacks, so the gunner deals no
 * damage itself. Once begun, it registers with its bunker, either from begin play or from the
 * replication notify when the reference arrives later.
 */
#include "Korvandrel/Units/VornBunkerGunner.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornSoldierLook.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(AVornBunkerGunner)

AVornBunkerGunner::AVornBunkerGunner()
{
	DisplayName = "Atirador";
	UnitKind = EVornUnitKind::BunkerGunner;
	AutoPossessAI = EAutoPossessAI::Disabled;
	SetReplicateMovement(false);
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->DisableMovement();
		Movement->SetComponentTickEnabled(false);
	}
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->SetCollisionResponseToChannel(ECC_Pawn, ECR_Ignore);
	Capsule->SetCanEverAffectNavigation(false);
	bDeployFXOnSpawn = true;
	if (UVornOrderComponent* Orders = GetOrderComponent()) Orders->bAutoAttack = false;

	Stats.MaxHealth = 400.f;
	Stats.HealthRegen = 1.f;
	Stats.MaxEnergy = 0.f;
	Stats.EnergyRegen = 0.f;
	Stats.Armor = 4.f;
	Stats.AttackDamage = 0.f;
	Stats.AttackRange = 0.f;
	Stats.AcquisitionRange = 0.f;
	Stats.MoveSpeed = 100.f;
	Stats.TurnRate = 100000.f;
	Stats.VisionRadiusDay = 300.f;
	Stats.VisionRadiusNight = 300.f;
	Stats.GoldBounty = 50;
	Stats.XPBounty = 40.f;
	Stats.HealthPerLevel = 0.f;
	Stats.EnergyPerLevel = 0.f;
	Stats.DamagePerLevel = 0.f;
	Stats.ArmorPerLevel = 0.f;
	PlaceholderMesh->SetRelativeScale3D(FVector(0.6, 0.6, 1.5));
	// The pack soldier behind the gun: his hands are on the bunker's weapon, so he carries none.
	VornUnitUtil::MakeSoldierVisuals(Visuals, {"SK_Helmet", "SK_Glass", "SK_Chest_Pouches", "SK_Belt"}, Visuals.MeshScale);
	Visuals.WeaponMesh = TSoftObjectPtr<UStaticMesh>();
}

void AVornBunkerGunner::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// Bunker has to be set before the gunner first replicates: a later change does not reach
	// clients that already have it.
	DOREPLIFETIME_CONDITION(AVornBunkerGunner, Bunker, COND_InitialOnly);
}

float AVornBunkerGunner::GetDamageTakenMultiplier(const FVornDamageInfo& Info) const
{
	// The setting is a fraction taken off: at 0.25, bullets and blows count for 0.75 of their
	// damage, while other damage types keep the full 1.
	if (Info.Type == EVornDamageType::Bullet || Info.Type == EVornDamageType::Melee)
		return 1.f - UVornGameSettings::Get()->BunkerGunnerShieldReduction;
	return 1.f;
}

void AVornBunkerGunner::BeginPlay()
{
	Super::BeginPlay();
	// Where no notify runs, this is the one place that registers, so Bunker must be set before
	// begin play.
	if (AVornStructure* Structure = Bunker.Get()) Structure->RegisterGunner(this);
}

void AVornBunkerGunner::OnRep_Bunker()
{
	// A reference that arrives before begin play is left to BeginPlay, which finds it already set;
	// without the check the gunner would register twice.
	if (AVornStructure* Structure = Bunker.Get(); Structure && HasActorBegunPlay()) Structure->RegisterGunner(this);
}
