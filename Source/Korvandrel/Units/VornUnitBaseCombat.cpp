// The unit's tick, the attack state it keeps, attack range, and the targets it may attack or was called
// to attack.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr float VisionCheckSeconds = 0.2f;

	float WorldNow(const UObject* Context)
	{
		const UWorld* World = Context ? Context->GetWorld() : nullptr;
		return World ? static_cast<float>(World->GetTimeSeconds()) : 0.f;
	}
}

void AVornUnitBase::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);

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
	}

	if (!HasAuthority() || bIsDead) return;
	if (AttackPhase == EVornAttackPhase::Windup)
	{
		const AVornUnitBase* Target = AttackTarget.Get();
		if (!Target || Target->bIsDead || IsStunned() || IsDisarmed() || !CanAttack()) ClearAttack();
	}
	RegenerationStep(DeltaSeconds);
	if (AggroTarget.IsValid() && AggroExpiryTime < WorldNow(this)) AggroTarget.Reset();
	else if (AggroTarget.IsStale()) AggroTarget.Reset();
}

// ---------------------------------------------------------------------------------------------------
// Attack state
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::ClearAttack()
{
	// A windup that never fired costs no cooldown.
	if (AttackPhase == EVornAttackPhase::Windup) NextAttackTime = 0.f;
	AttackPhase = EVornAttackPhase::Idle;
	AttackTimer = 0.f;
	AttackTarget.Reset();
}

float AVornUnitBase::GetAttackCooldownRemaining() const
{
	return std::max(NextAttackTime - WorldNow(this), 0.f);
}

float AVornUnitBase::GetEffectiveAttackSpeed() const
{
	if (!Attributes) return 100.f;
	return std::max(Attributes->GetAttackSpeed(), 20.f);
}

float AVornUnitBase::GetWindupSeconds() const { return Stats.AttackPoint * 100.f / GetEffectiveAttackSpeed(); }
float AVornUnitBase::GetAttackIntervalSeconds() const { return Stats.BaseAttackTime * 100.f / GetEffectiveAttackSpeed(); }
float AVornUnitBase::GetBackswingSeconds() const { return Stats.AttackBackswing * 100.f / GetEffectiveAttackSpeed(); }

// ---------------------------------------------------------------------------------------------------
// Range and attackable targets
// ---------------------------------------------------------------------------------------------------

bool AVornUnitBase::CanAttackUnit(const AVornUnitBase* Target) const
{
	if (!Target || Target == this || bIsDead || Target->bIsDead || Team == EVornTeam::None) return false;
	if (Target->Team != EVornTeam::None && Target->Team != Team) return true;
	// Denying: finishing an allied creep that is nearly dead.
	return Target->Team == Team && Target->UnitKind == EVornUnitKind::LaneCreep &&
		Target->GetHealthFraction() < UVornGameSettings::Get()->DenyHealthFraction;
}

float AVornUnitBase::GetCombatRangeScale() const
{
	return UnitKind == EVornUnitKind::Drone ? 1.f : UVornGameSettings::Get()->CombatRangeScale;
}

float AVornUnitBase::GetAttackRange() const
{
	if (Attributes) return Attributes->GetAttackRange();
	return Stats.AttackRange * GetCombatRangeScale();
}

float AVornUnitBase::GetAcquisitionRange() const
{
	return Stats.AcquisitionRange * GetCombatRangeScale();
}

bool AVornUnitBase::IsInAttackRange(const AVornUnitBase* Target) const
{
	if (!Target) return false;
	return FVector::Dist2D(GetActorLocation(), Target->GetActorLocation()) <= GetAttackRange() + UVornGameSettings::Get()->AttackRangeTolerance;
}

bool AVornUnitBase::IsInPrecisionBand(const AVornUnitBase* Target) const
{
	if (!Target) return false;
	const double Distance = FVector::Dist2D(GetActorLocation(), Target->GetActorLocation());
	if (Distance < Stats.PrecisionMinDistance) return false;
	return Stats.PrecisionMaxDistance <= 0.f || Distance <= Stats.PrecisionMaxDistance;
}

bool AVornUnitBase::PrefersUnitTargets() const
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	return (UnitKind == EVornUnitKind::LaneCreep && Settings->bLaneCreepsPreferUnits) ||
		(UnitKind == EVornUnitKind::SquadSoldier && Settings->bSquadSoldiersPreferUnits);
}

void AVornUnitBase::SetAggroTarget(AVornUnitBase* Unit, float Seconds)
{
	if (!HasAuthority() || !Unit) return;
	AggroTarget = Unit;
	AggroExpiryTime = WorldNow(this) + Seconds;
}

AVornUnitBase* AVornUnitBase::GetAggroTarget() const
{
	AVornUnitBase* Target = AggroTarget.Get();
	if (!Target || Target->bIsDead || Target == this || !IsEnemyOf(Target)) return nullptr;
	return Target;
}

AVornUnitBase* AVornUnitBase::FindBestTarget(float Radius) const
{
	UWorld* World = GetWorld();
	if (!World || !(Radius > 0.f) || Team == EVornTeam::None) return nullptr;
	TArray<FOverlapResult> Overlaps;
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(this);
	World->OverlapMultiByObjectType(Overlaps, GetActorLocation(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
		FCollisionShape::MakeSphere(Radius), Params);
	const UVornVisionSubsystem* Vision = (Team == EVornTeam::West || Team == EVornTeam::East) ? UVornVisionSubsystem::Get(this) : nullptr;

	AVornUnitBase* Best = nullptr;
	double BestDistance = 0.0;
	for (const FOverlapResult& Overlap : Overlaps)
	{
		AVornUnitBase* Candidate = Cast<AVornUnitBase>(Overlap.GetActor());
		if (!Candidate || Candidate == this || Candidate->bIsDead || !IsEnemyOf(Candidate)) continue;
		if (Vision && !Vision->IsUnitVisibleToTeam(Candidate, Team)) continue;
		FVornDamageInfo Probe;
		if (Candidate->IsInvulnerable(Probe) || !Candidate->IsTargetable()) continue;
		const double Distance = FVector::Dist2D(GetActorLocation(), Candidate->GetActorLocation());
		if (!Best || Distance < BestDistance)
		{
			Best = Candidate;
			BestDistance = Distance;
		}
	}
	return Best;
}
