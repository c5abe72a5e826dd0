// The combat broadcasts of a unit and the records their bodies keep for the HUD, the shot points, and
// the cast-telegraph reaction record.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Korvandrel.h"

#include <algorithm>
#include <cmath>

namespace
{
	float WorldNow(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	}

	bool IsDedicatedServer(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return !World || World->IsDedicatedServer();
	}

	FVector DefaultMuzzle(const AVornUnitBase* Unit)
	{
		return Unit->GetActorLocation() + Unit->GetActorForwardVector() * 30.0 + FVector(0.0, 0.0, 40.0);
	}
}

// ---------------------------------------------------------------------------------------------------
// Broadcast bodies
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::MulticastAttackWindupFX_Implementation(AVornUnitBase* Target)
{
	if (IsDedicatedServer(this)) return;
	AimTarget = Target;
	WindupFXTime = WorldNow(this);
	OnAttackWindupFX(Target);
}

void AVornUnitBase::MulticastAbilityVolley_Implementation(EVornShotFX Shot, const TArray<FVector>& Ends, const TArray<AVornUnitBase*>& Targets)
{
	if (IsDedicatedServer(this)) return;
	for (size_t Index = 0; Index < Ends.size(); ++Index)
		PlayVolleyShot(Shot, Ends[Index], Index < Targets.size() ? Targets[Index] : nullptr, Index == 0);
}

void AVornUnitBase::MulticastAttackFX_Implementation(FVector Start, FVector End, AVornUnitBase* Target, uint8 ShotFlags, EVornShotFX Shot)
{
	if (IsDedicatedServer(this)) return;
	PlayShotFX(Start, End, Target, Shot, ShotFlags, true);
	OnAttackFX(Start, End, Target);
}

void AVornUnitBase::MulticastTimedBadge_Implementation(EVornUnitBadge InBadge, float Seconds)
{
	if (IsDedicatedServer(this)) return;
	Badge = InBadge;
	BadgeSeconds = Seconds;
	BadgeStartTime = WorldNow(this);
	VORN_LOG(LogVorn, VeryVerbose, "Selo: %s %d por %.1f s", GetName().c_str(), static_cast<int32>(InBadge), Seconds);
}

void AVornUnitBase::MulticastHitConfirmFX_Implementation(EVornShotFX /*Shot*/, uint8 /*Step*/, FVector /*From*/, AVornPlayerState* /*AttackerPlayer*/)
{
	if (IsDedicatedServer(this) || bHiddenByFog) return;
}

void AVornUnitBase::MulticastTelegraphResult_Implementation(uint8 VisibleHits)
{
	if (IsDedicatedServer(this)) return;
	TelegraphResultHits = VisibleHits;
	TelegraphResultTime = WorldNow(this);
}

void AVornUnitBase::MulticastCancelTelegraph_Implementation()
{
	// Only clears the record, so it also runs on a dedicated server.
	TelegraphStartTime = -1000.f;
}

void AVornUnitBase::MulticastCastTelegraph_Implementation(const FVornTelegraph& Telegraph)
{
	if (IsDedicatedServer(this)) return;
	ActiveTelegraph = Telegraph;
	TelegraphStartTime = WorldNow(this);
	VORN_LOG(LogVorn, VeryVerbose, "Aviso: %s forma %d por %.2f s", GetName().c_str(), static_cast<int32>(Telegraph.Shape), Telegraph.Duration);
}

// ---------------------------------------------------------------------------------------------------
// Presentation steps
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::PlayShotFX(const FVector& Start, const FVector& /*End*/, AVornUnitBase* Target, EVornShotFX Shot, uint8 ShotFlags, bool /*bSound*/)
{
	PlayFireAnimation();
	if (Target) AimTarget = Target;
	LastShotFX = Shot;
	OnWeaponFired(Target);
	const FVector Muzzle = WeaponMeshComponent ? GetMuzzleLocation() : Start;
	if (Target && (ShotFlags & 1) == 0)
	{
		const float Now = WorldNow(this);
		Target->LastShotOrigin = Muzzle;
		Target->LastShotTime = Now;
		Target->LastReceivedShotFX = Shot;
		Target->LastReceivedShotTime = Now;
		Target->LastReceivedShooter = this;
	}
}

void AVornUnitBase::PlayVolleyShot(EVornShotFX Shot, const FVector& End, AVornUnitBase* Target, bool bSound)
{
	if (!Target) AimTarget.Reset();
	PlayShotFX(DefaultMuzzle(this), End, Target, Shot, 0, bSound);
}

void AVornUnitBase::PlayFireAnimation()
{
}

FVector AVornUnitBase::GetMuzzleLocation() const
{
	if (const UStaticMeshComponent* Weapon = WeaponMeshComponent.Get())
		return Weapon->GetComponentTransform().TransformPosition(MuzzleOffset);
	return DefaultMuzzle(this);
}

FVector AVornUnitBase::GetShotImpactPoint(const FVector& ShooterPoint) const
{
	const UCapsuleComponent* Capsule = GetCapsuleComponent();
	const float Radius = Capsule ? Capsule->GetScaledCapsuleRadius() : 40.f;
	const float HalfHeight = Capsule ? Capsule->GetScaledCapsuleHalfHeight() : 90.f;
	const FVector Location = GetActorLocation();
	FVector Toward = Location - ShooterPoint;
	Toward.Z = 0.0;
	Toward = Toward.GetSafeNormal();
	const FVector Side(-Toward.Y, Toward.X, 0.0);
	const float U = static_cast<float>(std::rand() & 0x7fff) / 32767.f;
	const float V = -0.45f + U * 0.9f;
	FVector Point = Location - Toward * (0.85 * Radius) + Side * (V * Radius);
	const double Bottom = Location.Z - HalfHeight;
	double Top = Location.Z + HalfHeight;
	if (ImpactTopHeight > 0.f && !bIsDead) Top = Bottom + ImpactTopHeight;
	const float H = static_cast<float>(std::rand() & 0x7fff) / 32767.f;
	Point.Z = Bottom + (0.2 + H * 0.65) * (Top - Bottom);
	return Point;
}

// ---------------------------------------------------------------------------------------------------
// Cast telegraph reaction record (server)
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::CancelTelegraphReaction()
{
	if (!HasAuthority() || !TelegraphReaction.bOpen) return;
	TelegraphReaction.bOpen = false;
	const int32 InArea = static_cast<int32>(TelegraphStartList.size());
	if (UnitKind == EVornUnitKind::Drone)
	{
		const AVornUnitBase* Shooter = LastAttacker.Get();
		VORN_LOG(LogVorn, Log, "Reacao: %s %s abatido no voo por %s (%d na area)", GetName().c_str(), TelegraphReaction.AbilityName.c_str(),
			Shooter ? Shooter->GetName().c_str() : "None", InArea);
	}
	else
	{
		VORN_LOG(LogVorn, Verbose, "Reacao: %s %s cancelada no preparo (%d na area)", GetName().c_str(), TelegraphReaction.AbilityName.c_str(),
			InArea);
	}
	if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->CountTelegraphCancel(TelegraphReaction);
	TelegraphStartList.clear();
	MulticastCancelTelegraph();
}
