/*
 * Sets up the turret and layers a timed focus over the target choice inherited from the structure.
 * The server sets the focus and its end time, checks both every tick and clears the focus once it
 * lapses; clients receive only the focused unit. Target choice and shot effects read the focus
 * through one getter, so death and expiry are judged in one place. A navigation obstacle is
 * registered when play begins and removed at death.
 */
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/BoxComponent.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Navigation/NavArea_Null.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AVornTurret)

namespace
{
	using VornUnitHelpers::WorldNow;
}

AVornTurret::AVornTurret()
{
	DisplayName = "Torreta";
	Tier = 1;
	UCapsuleComponent* Capsule = GetCapsuleComponent();
	Capsule->InitCapsuleSize(45.f, 70.f);
	Stats.MaxHealth = 400.f;
	Stats.Armor = 4.f;
	Stats.AttackDamage = 40.f;
	Stats.AttackDamageVariance = 3.f;
	Stats.AttackRange = 600.f;
	Stats.BaseAttackTime = 1.f;
	Stats.AttackPoint = 0.15f;
	Stats.AttackBackswing = 0.15f;
	Stats.Weapon = EVornWeapon::Turret;
	Stats.AcquisitionRange = 600.f;
	Stats.VisionRadiusDay = 900.f;
	Stats.VisionRadiusNight = 700.f;
	Stats.GoldBounty = 40;
	Stats.XPBounty = 30.f;
	PlaceholderMesh->SetRelativeScale3D(FVector(0.9, 0.9, 1.4));
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_Turret"));
	// Two units above the capsule's base, which lies 70 below its centre.
	SelectionRing->SetRelativeLocation(FVector(0.0, 0.0, -68.0));
	SelectionRing->SetRelativeScale3D(FVector(1.2, 1.2, 0.02));
	VornUnitUtil::SetupStaticProp(FootprintBlocker.Get(), FVector::ZeroVector, FVector::ZeroVector, false);

	NavBlocker = CreateDefaultSubobject<UCapsuleComponent>("NavBlocker");
	NavBlocker->SetupAttachment(Capsule);
	// The obstacle is wider than the body by 20: radius 45 becomes 65. The half height is then the
	// larger of 65 and 150, so 150.
	const float Radius = Capsule->GetUnscaledCapsuleRadius() + 20.f;
	NavBlocker->InitCapsuleSize(Radius, std::max(Radius, 150.f));
	NavBlocker->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	NavBlocker->SetCanEverAffectNavigation(true);
}

void AVornTurret::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVornTurret, FocusedTarget);
}

void AVornTurret::BeginPlay()
{
	Super::BeginPlay();
	if (UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(GetWorld()))
		Navigation->RegisterDynamicObstacle(NavBlocker.Get(), UNavArea_Null::StaticClass());
}

void AVornTurret::OnDeath(AVornUnitBase* Killer)
{
	Super::OnDeath(Killer);
	// Units may walk over the wreck.
	if (NavBlocker) NavBlocker->SetCanEverAffectNavigation(false);
	if (UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(GetWorld())) Navigation->UnregisterDynamicObstacle(NavBlocker.Get());
}

float AVornTurret::GetFocusRadius() const
{
	return GetAttackRange() + UVornGameSettings::Get()->AttackRangeTolerance;
}

// Range and hostility are not tested here; the next server tick drops a unit that fails them. A
// repeat on the same unit sets the end to now plus Seconds and returns early, since the end time
// is not replicated and clients have nothing new to learn.
void AVornTurret::SetFocusedTarget(AVornUnitBase* Unit, float Seconds)
{
	if (!HasAuthority() || !Unit || !(Seconds > 0.f)) return;
	FocusEndTime = WorldNow(this) + Seconds;
	if (Unit == FocusedTarget.Get()) return;
	FocusedTarget = Unit;
	// A dormant actor does not send property changes, so it is woken before the update is forced.
	FlushNetDormancy();
	ForceNetUpdate();
}

AVornUnitBase* AVornTurret::GetFocusedTarget() const
{
	AVornUnitBase* Focus = FocusedTarget.Get();
	if (!Focus || Focus->bIsDead || bIsDead) return nullptr;
	// Clients never receive FocusEndTime, so this test would make their focus look expired; they
	// rely on the server clearing the pointer.
	if (HasAuthority() && WorldNow(this) > FocusEndTime) return nullptr;
	return Focus;
}

void AVornTurret::ClearFocusedTarget()
{
	const AVornUnitBase* Focus = FocusedTarget.Get();
	VORN_LOG(LogVorn, Verbose, "Torreta: %s larga o alvo %s", GetName().c_str(), Focus ? Focus->GetName().c_str() : "?");
	FocusedTarget = nullptr;
	FlushNetDormancy();
	ForceNetUpdate();
}

void AVornTurret::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!HasAuthority() || !FocusedTarget) return;
	const AVornUnitBase* Focus = FocusedTarget.Get();
	// A focus that leaves the radius is dropped for good: coming back before the time runs out
	// does not restore it.
	const bool bKeeps = Focus && WorldNow(this) <= FocusEndTime && IsEnemyTargetWithin(Focus, GetFocusRadius());
	if (!bKeeps) ClearFocusedTarget();
}

EVornShotFX AVornTurret::GetShotFX(const AVornUnitBase* Target) const
{
	const AVornUnitBase* Focus = GetFocusedTarget();
	return Target && Target == Focus ? EVornShotFX::TurretFocus : EVornShotFX::Normal;
}

AVornUnitBase* AVornTurret::FindBestTarget(float Radius) const
{
	AVornUnitBase* Focus = GetFocusedTarget();
	if (Focus && IsEnemyTargetWithin(Focus, Radius)) return Focus;
	return Super::FindBestTarget(Radius);
}

AVornUnitBase* AVornTurret::FindReplacementTargetWithFocus(const AVornUnitBase* Current, float Radius) const
{
	AVornUnitBase* Focus = GetFocusedTarget();
	// Null means no switch. Returning it when the focus is already the target also keeps the
	// structure's own rule from pulling the gun off the focus.
	if (Focus && IsEnemyTargetWithin(Focus, Radius)) return Focus == Current ? nullptr : Focus;
	return FindReplacementTargetFor(Current, Radius);
}

AVornUnitBase* AVornTurret::FindReplacementTarget() const
{
	return FindReplacementTargetWithFocus(GetAttackTarget(), GetFocusRadius());
}

void AVornTurret::InitDeployed(float MaxHealth, float LifeSpanSeconds)
{
	// Replaces the default 400 health with the ability's value, current health included, so the
	// turret starts full.
	if (!HasAuthority() || !AbilitySystem) return;
	AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetMaxHealthAttribute(), MaxHealth);
	AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), MaxHealth);
	PlacedTime = WorldNow(this);
	SetLifeSpan(LifeSpanSeconds);
}
