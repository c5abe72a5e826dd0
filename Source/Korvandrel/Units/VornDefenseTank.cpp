/*
 * Sets up a tank with its weapon, bounty and visuals, and poses a separate turret mesh on top of
 * it. BeginPlay loads the turret where Renders holds, Tick turns it toward the aim yaw, and
 * OnWeaponFired stamps the shot time from which the recoil is worked out. Without a turret mesh
 * the pose and firing effects here are skipped and the base class supplies the muzzle point.
 * TurretYaw and TurretFireTime carry the state between calls, and the muzzle is read from the
 * posed mesh, so the pose must be current first.
 */
#include "Korvandrel/Units/VornDefenseTank.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Object/Property.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Units/VornUnitUtil.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(AVornDefenseTank)

VORN_BEGIN_PROPERTIES(AVornDefenseTank)
	VORN_PROPERTY(MuzzleLocal);
	VORN_PROPERTY(BayForward);
	VORN_PROPERTY(TurretTurnRate);
	VORN_PROPERTY(RecoilDistance);
VORN_END_PROPERTIES()

namespace
{
	using VornUnitHelpers::Renders;
	using VornUnitHelpers::WorldNow;

	constexpr double Pi = 3.14159265358979323846;
	constexpr float RecoilSeconds = 0.35f;
	// A shot this close to where the turret points snaps it there.
	constexpr float SnapDegrees = 70.f;
}

AVornDefenseTank::AVornDefenseTank()
{
	DisplayName = "Tanque";
	Tier = 4;
	LaneName = FName("Base");
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(120.f, 90.f);
	Stats.MaxHealth = 2400.f;
	Stats.Armor = 16.f;
	Stats.AttackDamage = 75.f;
	Stats.AttackDamageVariance = 10.f;
	Stats.Weapon = EVornWeapon::Turret;
	Stats.AttackDamageType = EVornDamageType::Explosive;
	Stats.AttackRange = 900.f;
	Stats.AcquisitionRange = 900.f;
	Stats.BaseAttackTime = 2.4f;
	Stats.AttackPoint = 0.35f;
	Stats.AttackBackswing = 0.3f;
	Stats.VisionRadiusDay = 1400.f;
	Stats.VisionRadiusNight = 900.f;
	Stats.GoldBounty = 100;
	Stats.XPBounty = 0.f;
	PlaceFootprint(-15.0, 2.0, 244.0, 138.0);
	PlaceholderMesh->SetRelativeScale3D(FVector(4.0, 2.4, 1.6));
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_DefenseTank"));
	Visuals.StaticModelDestroyed = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_DefenseTank_Wreck"));
	Visuals.bStaticModelDestroyedFinalSize = true;
	Visuals.bStaticModelAtFeet = true;
	Visuals.bExplodeOnDeath = true;

	TurretMesh = CreateDefaultSubobject<UStaticMeshComponent>("Turret");
	TurretMesh->SetupAttachment(Capsule);
	// The offset matches the capsule half height of 90 given above; BeginPlay places the turret
	// again from the live half height.
	TurretMesh->SetRelativeLocation(FVector(0.0, 0.0, -90.0));
	TurretMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	TurretMesh->SetGenerateOverlapEvents(false);
	TurretMesh->SetCanEverAffectNavigation(false);
	TurretMesh->SetReceivesDecals(false);
	BayMesh = CreateDefaultSubobject<UStaticMeshComponent>("Bay");
	BayMesh->SetupAttachment(Capsule);
	// BayForward already holds its in-class default here, because member initialisers run before
	// the constructor body.
	BayMesh->SetRelativeLocation(FVector(BayForward, 0.0, -88.0));
	BayMesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	BayMesh->SetGenerateOverlapEvents(false);
	BayMesh->SetCanEverAffectNavigation(false);
	BayMesh->SetCastShadow(false);
	SelectionRing->SetRelativeLocation(FVector(0.0, 0.0, -88.0));
	SelectionRing->SetRelativeScale3D(FVector(3.6, 3.6, 0.02));
}

bool AVornDefenseTank::HasTurretMesh() const
{
	// BeginPlay assigns the mesh under Renders only, so the component can exist while this is
	// still false.
	return TurretMesh && TurretMesh->GetStaticMesh();
}

void AVornDefenseTank::BeginPlay()
{
	if (Renders(this))
	{
		if (UStaticMesh* Turret = VornUnitUtil::LoadPropMesh("SM_DefenseTank_Turret"))
		{
			// Assigned before Super::BeginPlay, so a call to ApplyTeamColors during base start-up
			// would already find the turret.
			TurretMesh->SetStaticMesh(Turret);
			TurretMesh->SetRelativeLocation(FVector(0.0, 0.0, -GetCapsuleHalfHeight()));
		}
	}
	Super::BeginPlay();
}

void AVornDefenseTank::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (Renders(this) && !bIsDead && HasTurretMesh()) UpdateTurretPose(DeltaSeconds);
}

float AVornDefenseTank::GetTurretAimYaw() const
{
	return GetGunAimYawFrom(GetActorLocation(), TurretYaw);
}

void AVornDefenseTank::UpdateTurretPose(float DeltaSeconds)
{
	TurretYaw = TurnGunYaw(TurretYaw, GetTurretAimYaw(), TurretTurnRate, DeltaSeconds);
	// TurretFireTime starts at -100, which puts R far above 1, so a tank that has not fired shows
	// no recoil.
	const float R = (WorldNow(this) - TurretFireTime) / RecoilSeconds;
	// The kick is largest at the shot and dies away quadratically. Halfway through, R is 0.5 and
	// the default 14 units have shrunk to 0.25 x 14 = 3.5.
	const float Kick = (R >= 0.f && R < 1.f) ? (1.f - R) * (1.f - R) * RecoilDistance : 0.f;
	const double Radians = TurretYaw * Pi / 180.0;
	const FVector Forward(std::cos(Radians), std::sin(Radians), 0.0);
	// Forward is in the capsule's space, like the relative location, so the turret slides back
	// along its own barrel. At yaw 90 a kick of 14 moves it to Y = -14.
	TurretMesh->SetRelativeLocation(FVector(0.0, 0.0, -GetCapsuleHalfHeight()) - Forward * Kick);
	TurretMesh->SetRelativeRotation(FRotator(0.0, TurretYaw, 0.0));
}

void AVornDefenseTank::OnWeaponFired(AVornUnitBase* /*Target*/)
{
	if (!HasTurretMesh()) return;
	const float Aim = GetTurretAimYaw();
	// Unwinding keeps the difference right across the half turn: aim 170 against yaw -170 is 340
	// raw but -20 unwound, so it snaps. Beyond the limit the turret keeps its yaw.
	if (std::fabs(FMath::UnwindDegrees(static_cast<double>(Aim) - TurretYaw)) <= SnapDegrees) TurretYaw = Aim;
	TurretFireTime = WorldNow(this);
	CrewGunFireTime = TurretFireTime;
	// Poses at once with the new fire time, so the smoke below starts at the recoiled muzzle and
	// not at last tick's position.
	UpdateTurretPose(0.f);
	UVornTracerLibrary::SpawnSmokePlume(this, GetMuzzleLocation(), 60.f, 0.45f, 1.2f);
}

FVector AVornDefenseTank::GetMuzzleLocation() const
{
	// The point follows both yaw and recoil, since the mesh's own transform carries them.
	if (HasTurretMesh()) return TurretMesh->GetComponentTransform().TransformPosition(MuzzleLocal);
	return Super::GetMuzzleLocation();
}

void AVornDefenseTank::ApplyTeamColors()
{
	Super::ApplyTeamColors();
	if (!Renders(this)) return;
	if (HasTurretMesh()) VornUnitUtil::SetTeamSlotColor(TurretMesh.Get(), VornTeamUtil::GetTeamColor(Team));
	if (UMaterialInstanceDynamic* Bay = BayMaterial.Get()) Bay->SetVectorParameterValue("Color", VornTeamUtil::GetTeamColor(Team));
}

void AVornDefenseTank::RefreshLifeStateVisuals()
{
	Super::RefreshLifeStateVisuals();
	// The turret is a component of its own, so it is hidden with the death and shown again if the
	// unit comes back to life.
	if (TurretMesh) TurretMesh->SetVisibility(!bIsDead);
	if (BayMesh && BayMaterial) BayMesh->SetVisibility(!bIsDead);
}
