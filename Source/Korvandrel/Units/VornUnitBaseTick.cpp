// The unit's frame: the periodic checks every machine keeps for itself, and on the server the basic
// attack's phases, regeneration and the aggro expiry. Turning toward a point lives here as well, since
// both the tick and the attack entry use it.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Core/Prefetch.h"
#include "Engine/World/World.h"
#include "Korvandrel/Units/VornCharacterMovement.h"
#include "Korvandrel/Units/VornUnitBaseFacing.h"
#include "Korvandrel/VornConsoleObjects.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	using VornUnitHelpers::WorldNow;

	constexpr float VisionCheckSeconds = 0.2f;
	constexpr float TerrainCheckSeconds = 0.25f;
}

void AVornUnitBase::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// A dedicated server loads no models and draws no body: what only places or animates them is skipped.
	const bool bRenders = VornUnitHelpers::Renders(this);

	if (HasAuthority() && !bIsDead && UnitKind != EVornUnitKind::Drone && !IsStructure())
	{
		TerrainCheckTimer += DeltaSeconds;
		if (TerrainCheckTimer >= TerrainCheckSeconds)
		{
			TerrainCheckTimer = 0.f;
			UpdateTerrainSpeed();
		}
	}

	VisionCheckTimer += DeltaSeconds;
	if (VisionCheckTimer >= VisionCheckSeconds)
	{
		VisionCheckTimer = 0.f;
		UpdateFogHidden();
		const bool bInTrench = HasStateTag(TAG_State_InTrench);
		if (bInTrench != bInTrenchShown)
		{
			bInTrenchShown = bInTrench;
			UpdateMeshPlacement();
		}
		// Sinking only places what is drawn.
		if (bRenders) UpdateWaterDepth();
	}

	// Most units on most frames have no water, blood or thrown body to look after: the tests that say so
	// come before the calls. Only a skeletal body bleeds, and without one the blood step would merely
	// clear an anchor that is clear already.
	if (!IsWaterRippleIdle()) UpdateWaterRipple(DeltaSeconds);
	if (bUsesSkeletalBody || bBloodDropAnchored) BloodDropStep();
	if (IsCorpseThrowRunning()) CorpseThrowStep();

	if ((IsStructure() || Visuals.bExplodeOnDeath) && !bHiddenByFog) UpdateDamageFires(DeltaSeconds);

	if (bUsesSkeletalBody && !bIsDead) CachedVelocity = GetVelocity();
	else if (bDissolving && DissolveAmount < 1.f) SetCorpseDissolve(std::clamp((WorldNow(this) - DissolveStartTime) / 1.2f, 0.f, 1.f));

	if (bRenders)
	{
		UpdateAnimState(DeltaSeconds);
		UpdateBodyAim(DeltaSeconds);
	}
	if (bWeaponFalling) WeaponDropStep();

	if (CVarVornGiroStats.GetValueOnGameThread() > 0) UpdateTurnStats();

	if (!HasAuthority() || bIsDead) return;

	if (AttackPhase == EVornAttackPhase::Windup)
	{
		AVornUnitBase* Target = AttackTarget.Get();
		if (!Target || Target->bIsDead || IsStunned() || IsDisarmed() || !CanAttack())
		{
			ClearAttack();
		}
		else
		{
			TurnToward(Target->GetActorLocation(), DeltaSeconds, 0.f);
			AttackTimer -= DeltaSeconds;
			if (AttackTimer <= 0.f)
			{
				PerformAttack();
				// The shot may have ended this unit's attack (a reflected blow killing it).
				if (AttackPhase == EVornAttackPhase::Windup)
				{
					AttackPhase = EVornAttackPhase::Backswing;
					AttackTimer = GetBackswingSeconds();
				}
			}
		}
	}
	// A backswing that began this frame already counts this frame.
	if (AttackPhase == EVornAttackPhase::Backswing)
	{
		AttackTimer -= DeltaSeconds;
		if (AttackTimer <= 0.f)
		{
			// NextAttackTime stays: the interval counts from the start of the windup.
			AttackPhase = EVornAttackPhase::Idle;
			AttackTimer = 0.f;
			AttackTarget.Reset();
		}
	}

	if (bIsDead) return;
	RegenerationStep(DeltaSeconds);
	if (AggroTarget.IsValid() && AggroExpiryTime < WorldNow(this)) AggroTarget.Reset();
	else if (AggroTarget.IsStale()) AggroTarget.Reset();
}

void AVornUnitBase::PrefetchForTick() const
{
	Super::PrefetchForTick();
	// One hint per group of fields that lie together, in the order Tick reads them; fields next to these
	// come along in the same lines.
	// The fields every frame reads, kept together from UnitKind to AggroTarget, take the first two.
	FPrefetch::Line(&UnitKind);
	FPrefetch::Line(&AggroTarget);
	FPrefetch::Line(&Visuals.bExplodeOnDeath);
	FPrefetch::Line(&CachedVelocity);
	FPrefetch::Line(&AimTarget);
	FPrefetch::Line(&CurrentAnimState);
	FPrefetch::Line(&Attributes);
	FPrefetch::Line(&WeaponMeshComponent);
	FPrefetch::Line(&DebugForcedAnimation);
}

bool AVornUnitBase::TurnToward(const FVector& Point, float DeltaSeconds, float ToleranceDegrees)
{
	if (IsStructure()) return true;
	const FVector Location = GetActorLocation();
	const double DX = Point.X - Location.X;
	const double DY = Point.Y - Location.Y;
	if (std::fabs(DX) <= 0.0001 && std::fabs(DY) <= 0.0001) return true;
	// The unit aims by itself for a moment; its movement must not turn it back toward its path.
	UVornCharacterMovement* Movement = Cast<UVornCharacterMovement>(GetCharacterMovement());
	if (Movement) Movement->RotationLockUntil = std::max(Movement->RotationLockUntil, WorldNow(this) + 0.15f);

	// An upright root is read and turned as a yaw (see VornFacing). Otherwise the movement keeps the
	// rotator of the capsule it moves, so a unit that aims without turning works no arc tangents out for it.
	USceneComponent* Root = GetRootComponent();
	double CurrentYaw = 0.0;
	const bool bUpright = Root && VornFacing::ReadUprightYaw(*Root, CurrentYaw);
	if (!bUpright)
	{
		const bool bMovesRoot = Movement && Movement->GetUpdatedComponent() == Root;
		CurrentYaw = (bMovesRoot ? Movement->GetUpdatedRotation() : GetActorRotation()).Yaw;
	}
	if (std::memcmp(&DX, &AimOffsetX, sizeof(double)) != 0 || std::memcmp(&DY, &AimOffsetY, sizeof(double)) != 0)
	{
		AimOffsetX = DX;
		AimOffsetY = DY;
		AimOffsetYaw = std::atan2(DY, DX) * 180.0 / 3.14159265358979323846;
	}
	const double Error = FMath::UnwindDegrees(AimOffsetYaw - CurrentYaw);
	if (std::fabs(Error) <= ToleranceDegrees) return true;

	const double Turn = VornFacing::TurnToward(CurrentYaw, AimOffsetYaw, static_cast<double>(DeltaSeconds) * Stats.TurnRate);
	if (bUpright)
		VornFacing::WriteUprightYaw(*Root, CurrentYaw + Turn);
	else
		SetActorRotation(FRotator(0.0, FMath::UnwindDegrees(CurrentYaw + Turn), 0.0));
	return std::fabs(Error - Turn) <= ToleranceDegrees;
}
