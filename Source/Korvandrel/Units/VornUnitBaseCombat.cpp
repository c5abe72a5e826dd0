// The basic attack (entry, shot and its rolls), attack range, and the targets a unit may attack, picks by
// itself or was called to attack.
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitBaseHelpers.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/CollisionShape.h"
#include "Engine/Collision/OverlapResult.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <cmath>

namespace
{
	// The courier class belongs to the drones; found by name so the unit core does not include them.
	bool IsCourierDrone(const AVornUnitBase* Unit)
	{
		// Looked up once, on the first call, and the result is kept even when it is null; from
		// then on a null class makes the answer false for every unit.
		static const UClass* const CourierClass = UClass::FindClass("AVornCourierDrone");
		return CourierClass && Unit && Unit->GetClass()->IsChildOf(CourierClass);
	}

	using VornUnitHelpers::WorldNow;

	// Misses of bullets fired into smoke and up a slope.
	constexpr float SmokeMissChance = 0.2f;
	constexpr float UphillMissChance = 0.25f;
}

// ---------------------------------------------------------------------------------------------------
// Attack state
// ---------------------------------------------------------------------------------------------------

void AVornUnitBase::ClearAttack()
{
	// A windup that never fired costs no cooldown.
	if (AttackPhase == EVornAttackPhase::Windup) NextAttackTime = 0.f;
	// AttackUnit charges the cooldown when a windup begins, so only a reset during the windup
	// gives it back. Cleared in any later phase, the interval keeps running.
	AttackPhase = EVornAttackPhase::Idle;
	AttackTimer = 0.f;
	AttackTarget.Reset();
}

// Starts or keeps up the attack on Target, and is meant to be called repeatedly. True means
// engaged, which covers turning, waiting for the cooldown and an attack already under way, not
// just a new windup. The shot itself is PerformAttack's work.
bool AVornUnitBase::AttackUnit(AVornUnitBase* Target, float DeltaSeconds)
{
	if (!HasAuthority() || bIsDead) return false;
	if (!Target || Target == this || Target->bIsDead || Team == EVornTeam::None) return false;
	if (!CanAttackUnit(Target)) return false;
	if (IsStunned() || IsDisarmed() || !CanAttack())
	{
		// Losing the ability to attack cancels the attack in progress, while the refusals above
		// return without touching it.
		ClearAttack();
		return false;
	}
	if (AttackPhase != EVornAttackPhase::Idle)
	{
		// An attack already running on this target goes on without new range or facing tests.
		// Another target resets it first, and if that cut off a windup, the zeroed cooldown lets
		// the new one start as soon as range and facing allow.
		if (AttackTarget.Get() == Target) return true;
		ClearAttack();
	}
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	if (FVector::Dist2D(GetActorLocation(), Target->GetActorLocation()) > GetAttackRange() + Settings->AttackRangeTolerance) return false;
	// Still turning: the unit is engaging, the windup waits until it faces the target.
	if (!TurnToward(Target->GetActorLocation(), DeltaSeconds, Settings->AttackFacingAngle)) return true;

	// Reached on every call with the unit idle, in range and facing, cooldown included, so the
	// same target can be passed here many times in a row.
	OnAttackTargetChanged(Target);
	const float Now = WorldNow(this);
	if (Now >= NextAttackTime)
	{
		AttackTarget = Target;
		AttackPhase = EVornAttackPhase::Windup;
		AttackTimer = GetWindupSeconds();
		// The interval counts from the start of the windup, so the windup is part of it and not
		// added to it.
		NextAttackTime = Now + GetAttackIntervalSeconds();
		BreakInvisibility();
		MulticastAttackWindupFX(Target);
	}
	return true;
}

// Resolves one shot at AttackTarget: damage roll, precision, critical, modifiers, misses, effects,
// then damage. Range is not tested again, and a target that is gone or dead ends it with no shot
// and no refund of the cooldown.
void AVornUnitBase::PerformAttack()
{
	AVornUnitBase* Target = AttackTarget.Get();
	if (!Target || Target->bIsDead) return;

	const float U1 = FVornRand::Roll();
	// The roll is mapped onto plus or minus the variance: damage 50 with variance 5 and a roll of
	// 0.25 gives 50 + 5 * -0.5 = 47.5. The floor stops a variance larger than the damage from
	// going negative.
	const float Rolled = std::max(0.f, GetAttackDamage() + Stats.AttackDamageVariance * (2.f * U1 - 1.f));

	bool bInSmoke = false;
	bool bUphill = false;
	GetMissFactorsAgainst(Target, bInSmoke, bUphill);

	// Settled before the critical and miss rolls because a precise shot skips both.
	const bool bPrecise = TryPrecisionShot(Target, bInSmoke || bUphill);
	const bool bCanCrit = HasStateTag(TAG_Item_Critical);
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	bool bCritical = false;
	bool bMissed = false;
	float Damage = Rolled;
	if (bPrecise)
	{
		// A precision shot never misses and rolls no critical chance; it takes the stronger multiplier.
		Damage = Rolled * std::max(Stats.PrecisionMultiplier, bCanCrit ? Settings->CriticalMultiplier : 1.f);
		// The multipliers do not stack: precision 1.5 and critical 2 give 2, not 3, and bCritical
		// goes in as false even when the critical multiplier was the one used.
		Damage = ModifyAttackDamage(Target, Damage, bCritical);
	}
	else
	{
		if (bCanCrit && FVornRand::Roll() < Settings->CriticalChance)
		{
			bCritical = true;
			Damage *= Settings->CriticalMultiplier;
		}
		// Runs before the miss rolls, so it is also called for shots that then miss.
		Damage = ModifyAttackDamage(Target, Damage, bCritical);
		// Two separate rolls, the second only if the first did not miss. With smoke and slope
		// together the chance to miss is 0.2 + 0.8 * 0.25 = 0.4.
		if (bInSmoke && FVornRand::Roll() < SmokeMissChance) bMissed = true;
		if (!bMissed && bUphill && FVornRand::Roll() < UphillMissChance) bMissed = true;
	}

	// A critical that misses is not shown as one: its flags are 1, not 3.
	const bool bShowCritical = bCritical && !bMissed;
	const FVector Start = GetActorLocation() + GetActorForwardVector() * 30.0 + FVector(0.0, 0.0, 40.0);
	const FVector End = Target->GetActorLocation() + FVector(0.0, 0.0, 30.0);
	const uint8 Flags = static_cast<uint8>((bMissed ? 1 : 0) | (bShowCritical ? 2 : 0) | (bPrecise ? 4 : 0));
	// Sent before the miss returns, so missed shots are drawn too.
	MulticastAttackFX(Start, End, Target, Flags, GetShotFX(Target));

	VORN_LOG(LogVorn, VeryVerbose, "Tiro: %s kind=%d alvo_kind=%d dist=%.0f alcance=%.0f%s%s%s", GetName().c_str(),
		static_cast<int32>(UnitKind), static_cast<int32>(Target->UnitKind), FVector::Dist2D(GetActorLocation(), Target->GetActorLocation()),
		GetAttackRange(), bMissed ? " errou" : "", bShowCritical ? " critico" : "", bPrecise ? " certeiro" : "");

	if (bMissed)
	{
		AVornPlayerController::ReportMissHit(this, Target);
		return;
	}

	FVornDamageInfo Info;
	Info.Amount = Damage;
	Info.Type = Stats.AttackDamageType;
	Info.Source = this;
	Info.bCritical = bCritical;
	Info.bPrecise = bPrecise;
	Info.SourceSlot = -1;
	Info.Origin = GetActorLocation();
	Info.Hint = EVornHitHint::None;
	Info.AreaRadius = 0.f;
	Target->ReceiveDamage(Info);
	// Counts hits only, and is raised before OnAttackHit so that the hook sees this hit included.
	// The hook gets the damage sent, not what the target lost.
	++AttackCount;
	OnAttackHit(Target, Damage);
}

float AVornUnitBase::GetAttackCooldownRemaining() const
{
	return std::max(NextAttackTime - WorldNow(this), 0.f);
}

float AVornUnitBase::GetEffectiveAttackSpeed() const
{
	// 100 is the speed at which the attack times in Stats apply unchanged. The floor of 20 keeps
	// the divisions below finite and limits slowing to five times the base duration.
	if (!Attributes) return 100.f;
	return std::max(Attributes->GetAttackSpeed(), 20.f);
}

// The three times scale alike, so the windup keeps its share of the interval. A BaseAttackTime of
// 1.5 at speed 150 gives an interval of 1 second.
float AVornUnitBase::GetWindupSeconds() const { return Stats.AttackPoint * 100.f / GetEffectiveAttackSpeed(); }
float AVornUnitBase::GetAttackIntervalSeconds() const { return Stats.BaseAttackTime * 100.f / GetEffectiveAttackSpeed(); }
float AVornUnitBase::GetBackswingSeconds() const { return Stats.AttackBackswing * 100.f / GetEffectiveAttackSpeed(); }

// ---------------------------------------------------------------------------------------------------
// Range and attackable targets
// ---------------------------------------------------------------------------------------------------

bool AVornUnitBase::CanAttackUnit(const AVornUnitBase* Target) const
{
	// A target without a team is refused as well: it fails the enemy test, and it cannot match
	// Team, which is not None past this line.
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
	// The attribute is returned as it stands; the combat scale is applied here only to the
	// fallback from Stats.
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
	return IsInAttackRangeAt(FVector::Dist2D(GetActorLocation(), Target->GetActorLocation()));
}

bool AVornUnitBase::IsInAttackRangeAt(double Distance2D) const
{
	// The same limit as the range test in AttackUnit. Change both together, or units will count as
	// in range and still be refused the attack.
	return Distance2D <= GetAttackRange() + UVornGameSettings::Get()->AttackRangeTolerance;
}

bool AVornUnitBase::IsInPrecisionBand(const AVornUnitBase* Target) const
{
	if (!Target) return false;
	const double Distance = FVector::Dist2D(GetActorLocation(), Target->GetActorLocation());
	if (Distance < Stats.PrecisionMinDistance) return false;
	// Both ends are inclusive, and a maximum of zero or less means no upper limit.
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
	// A new call replaces both target and expiry, even if the old aggro had longer to run.
	AggroTarget = Unit;
	AggroExpiryTime = WorldNow(this) + Seconds;
}

AVornUnitBase* AVornUnitBase::GetAggroTarget() const
{
	AVornUnitBase* Target = AggroTarget.Get();
	// Judged at each read, since the stored unit may have died or stopped being an enemy in the
	// meantime.
	if (!Target || Target->bIsDead || Target == this || !IsEnemyOf(Target)) return nullptr;
	return Target;
}

namespace
{
	bool IsTroop(const AVornUnitBase* Unit)
	{
		return Unit && (Unit->UnitKind == EVornUnitKind::LaneCreep || Unit->UnitKind == EVornUnitKind::SquadSoldier);
	}

	// Whom Other is shooting at: its attack, else the target its orders engage.
	AVornUnitBase* GetVictimOf(const AVornUnitBase* Other)
	{
		if (AVornUnitBase* Victim = Other->GetAttackTarget()) return Victim;
		const UVornOrderComponent* Orders = Other->GetOrderComponent();
		return Orders ? Orders->GetCurrentTarget() : nullptr;
	}

	// Other is fighting Chooser or a unit of Chooser's side.
	bool IsFightingSideOf(const AVornUnitBase* Other, const AVornUnitBase* Chooser)
	{
		// Looks only at the actual attack, unlike GetVictimOf: a target that is merely ordered
		// does not count as starting a fight.
		const AVornUnitBase* Victim = Other->GetAttackTarget();
		return Victim && (Victim == Chooser || (Chooser->Team != EVornTeam::None && Victim->Team == Chooser->Team));
	}

	// Units around Center, without Center itself, in no promised order. The dead and allies are
	// included, so callers must filter.
	TArray<AVornUnitBase*> OverlapUnits(const AVornUnitBase* Center, float Radius)
	{
		TArray<AVornUnitBase*> Units;
		UWorld* World = Center->GetWorld();
		if (!World || !(Radius > 0.f)) return Units;
		TArray<FOverlapResult> Overlaps;
		FCollisionQueryParams Params;
		Params.AddIgnoredActor(Center);
		World->OverlapMultiByObjectType(Overlaps, Center->GetActorLocation(), FQuat::Identity, FCollisionObjectQueryParams(ECC_Pawn),
			FCollisionShape::MakeSphere(Radius), Params);
		for (const FOverlapResult& Overlap : Overlaps)
		{
			AVornUnitBase* Unit = Cast<AVornUnitBase>(Overlap.GetActor());
			// An actor can overlap with several components; each unit is kept once.
			if (Unit && std::find(Units.begin(), Units.end(), Unit) == Units.end()) Units.push_back(Unit);
		}
		return Units;
	}
}

// Lower is better, and FindBestTarget uses distance only between equal codes. For a lane creep, an
// enemy 600 away attacking its commander (2) beats one 200 away attacking a fellow creep (3).
// Units that do not prefer unit targets give 5 to everything, so the nearest wins.
int32 AVornUnitBase::GetTargetPriority(const AVornUnitBase* Other) const
{
	if (!Other || !PrefersUnitTargets()) return 5;
	// Commanders and couriers come last for troops that prefer units.
	if (Other->IsCommander() || IsCourierDrone(Other)) return 6;
	// Squad soldiers stop here: they know only 5 and 6.
	if (UnitKind != EVornUnitKind::LaneCreep) return 5;
	const AVornUnitBase* Victim = GetVictimOf(Other);
	if (!Victim || Victim->bIsDead) return 5;
	// Only a victim that is this unit or on its team raises the priority.
	if (Victim != this && (Team == EVornTeam::None || Victim->Team != Team)) return 5;
	// Structures rank below units doing the same, and one attacking a commander gets no raise at
	// all.
	if (Other->IsStructure()) return IsTroop(Victim) ? 4 : 5;
	if (Victim->IsCommander()) return 2;
	return IsTroop(Victim) ? 3 : 5;
}

bool AVornUnitBase::IsScreenedByLaneCreep(const AVornUnitBase* Structure, const AVornUnitBase* Soldier)
{
	// A structure that deals no damage needs no screen.
	if (!Structure || !Soldier || Structure->Stats.AttackDamage <= 0.f) return true;
	// The creep must be closer to the structure than the soldier is, and within three quarters of
	// the soldier's range. With range 600 the limit is 450 for a soldier 500 away, but 300 for one
	// 300 away.
	const double Limit = std::min(0.75 * Soldier->GetAttackRange(), FVector::Dist2D(Soldier->GetActorLocation(), Structure->GetActorLocation()));
	const float Radius = Structure->GetAttackRange() + UVornGameSettings::Get()->AttackRangeTolerance;
	for (const AVornUnitBase* Unit : OverlapUnits(Structure, Radius))
	{
		if (Unit == Soldier || Unit->bIsDead || Unit->UnitKind != EVornUnitKind::LaneCreep || Unit->Team != Soldier->Team) continue;
		if (FVector::Dist2D(Unit->GetActorLocation(), Structure->GetActorLocation()) < Limit) return true;
	}
	return false;
}

AVornUnitBase* AVornUnitBase::FindBestTarget(float Radius) const
{
	if (Team == EVornTeam::None) return nullptr;
	// Fog applies only to the two playing teams; for others, or without a vision subsystem, the
	// visibility test is skipped.
	const UVornVisionSubsystem* Vision = (Team == EVornTeam::West || Team == EVornTeam::East) ? UVornVisionSubsystem::Get(this) : nullptr;

	AVornUnitBase* Best = nullptr;
	int32 BestCode = 0;
	double BestDistance = 0.0;
	const AVornUnitBase* NearestLast = nullptr;
	double NearestLastDistance = 0.0;
	for (AVornUnitBase* Candidate : OverlapUnits(this, Radius))
	{
		if (Candidate == this || Candidate->bIsDead || !IsEnemyOf(Candidate)) continue;
		if (Vision && !Vision->IsUnitVisibleToTeam(Candidate, Team)) continue;
		// Carries only the source, enough to ask whether the candidate is invulnerable to this
		// attacker.
		FVornDamageInfo Probe;
		Probe.Source = const_cast<AVornUnitBase*>(this);
		if (Candidate->IsInvulnerable(Probe) || !Candidate->IsTargetable()) continue;

		// Neutral camps and lane creeps leave each other alone unless one of them starts the fight.
		if (UnitKind == EVornUnitKind::LaneCreep && Candidate->Team == EVornTeam::Neutral && !IsFightingSideOf(Candidate, this)) continue;
		if (UnitKind == EVornUnitKind::Neutral && Candidate->UnitKind == EVornUnitKind::LaneCreep && !IsFightingSideOf(Candidate, this)) continue;
		if (UnitKind == EVornUnitKind::Neutral && Candidate->IsStructure()) continue;
		// Soldiers do not pick an armed structure by themselves until an allied lane creep stands
		// in front.
		if (UnitKind == EVornUnitKind::SquadSoldier && Candidate->IsStructure() && !IsScreenedByLaneCreep(Candidate, this)) continue;

		const int32 Code = GetTargetPriority(Candidate);
		const double Distance = FVector::Dist2D(GetActorLocation(), Candidate->GetActorLocation());
		// On an exact tie the earlier candidate stays. Code 6 is still a valid pick when nothing
		// better is around.
		if (!Best || Code < BestCode || (Code == BestCode && Distance < BestDistance))
		{
			Best = Candidate;
			BestCode = Code;
			BestDistance = Distance;
		}
		// Tracked only for the log line below; it has no influence on the choice.
		if (Code == 6 && (!NearestLast || Distance < NearestLastDistance))
		{
			NearestLast = Candidate;
			NearestLastDistance = Distance;
		}
	}

	if (Best && NearestLast && Best != NearestLast && NearestLastDistance < BestDistance && LogVorn.IsActive(ELogVerbosity::VeryVerbose))
	{
		VORN_LOG(LogVorn, VeryVerbose, "Alvo de %s: %s prefere %s (%.0f) ao Comandante %s (%.0f)",
			UnitKind == EVornUnitKind::LaneCreep ? "tropa" : "soldado", GetName().c_str(), Best->GetName().c_str(), BestDistance,
			NearestLast->GetName().c_str(), NearestLastDistance);
	}
	return Best;
}
