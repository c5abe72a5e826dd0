// Targets the component picks by itself: the search, the aggro pull onto an attacker, the switch to a
// more urgent target, and the idle unit that fights on a leash and walks back.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
	FString NameOf(const AVornUnitBase* Unit)
	{
		return Unit ? Unit->GetName() : FString("None");
	}

	// The kinds IdleStep calls back once they stray too far from LeashAnchor. LaneCreep is not
	// among them, so that check never ends its pursuit.
	bool IsLeashedKind(EVornUnitKind Kind)
	{
		return Kind == EVornUnitKind::Commander || Kind == EVornUnitKind::SquadSoldier || Kind == EVornUnitKind::Neutral;
	}
}

// A visible aggro target in reach wins over whatever FindBestTarget would choose. Changes no
// state, so the caller has to store the result in AutoTarget itself.
AVornUnitBase* UVornOrderComponent::AcquireTarget(bool bInRangeOnly) const
{
	const AVornUnitBase* Unit = GetUnit();
	if (!Unit) return nullptr;
	const float InRange = Unit->GetAttackRange() + UVornGameSettings::Get()->AttackRangeTolerance;
	// The wider radius never falls below the attack reach, so a unit that shoots farther than it
	// looks for targets still finds what it can already hit.
	const float Radius = bInRangeOnly ? InRange : std::max(Unit->GetAcquisitionRange(), InRange);
	if (AVornUnitBase* Aggro = Unit->GetAggroTarget())
	{
		// An attacker may stand 300 beyond the search radius, but not in the in-range search,
		// where it has to be hittable from the spot.
		const double Limit = bInRangeOnly ? Radius : Radius + 300.0;
		if (Unit->CanSee(Aggro) && FVector::Dist2D(Unit->GetActorLocation(), Aggro->GetActorLocation()) <= Limit) return Aggro;
	}
	return Unit->FindBestTarget(Radius);
}

// Returns the target to fight this tick. AutoTarget and bAutoTargetFromAggro are updated along
// with it; nullptr tells the caller to search again.
AVornUnitBase* UVornOrderComponent::ApplyAggroPull(AVornUnitBase* Current)
{
	const AVornUnitBase* Unit = GetUnit();
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const bool bPulled = Unit && (Unit->UnitKind == EVornUnitKind::LaneCreep ||
		(Unit->UnitKind == EVornUnitKind::SquadSoldier && Settings->bSquadSoldiersPreferUnits));
	if (!bPulled) return Current;

	if (AVornUnitBase* Aggro = Unit->GetAggroTarget())
	{
		if (Aggro == Current)
		{
			// The flag is set even though the target stays the same, so that this target too is
			// dropped when the aggro ends.
			bAutoTargetFromAggro = true;
			return Current;
		}
		const float Reach = std::max(Unit->GetAcquisitionRange(), Unit->GetAttackRange() + Settings->AttackRangeTolerance) + 300.f;
		if (Unit->CanSee(Aggro) && FVector::Dist2D(Unit->GetActorLocation(), Aggro->GetActorLocation()) <= Reach)
		{
			VORN_LOG(LogVorn, VeryVerbose, "%s: aggro puxado de %s para %s", Unit->GetName().c_str(), NameOf(Current).c_str(), Aggro->GetName().c_str());
			AutoTarget = Aggro;
			bAutoTargetFromAggro = true;
			return Aggro;
		}
	}
	else if (bAutoTargetFromAggro)
	{
		// The call for help is over: search anew in this very tick.
		bAutoTargetFromAggro = false;
		AutoTarget.Reset();
		// Far above the 0.25 s search interval, so the timer check in IdleStep passes at once
		// instead of waiting.
		AcquireTimer = 1000.f;
		return nullptr;
	}
	// Also reached while an aggro target exists but is unseen or out of reach.
	return ApplyPrioritySwitch(Current);
}

// A lower number is more urgent. A lane creep looks for something better from priority 3 up, other
// units from 6 up; a windup in progress is never interrupted.
AVornUnitBase* UVornOrderComponent::ApplyPrioritySwitch(AVornUnitBase* Current)
{
	const AVornUnitBase* Unit = GetUnit();
	if (!Unit || !Current || !Unit->PrefersUnitTargets() || Unit->IsInAttackWindup()) return Current;
	const int32 CurrentPriority = Unit->GetTargetPriority(Current);
	const bool bLaneCreep = Unit->UnitKind == EVornUnitKind::LaneCreep;
	// Soldiers switch only away from commanders and couriers.
	if (CurrentPriority <= 2 || (!bLaneCreep && CurrentPriority < 6)) return Current;

	const float Now = WorldNow();
	if (Now < NextPrioritySwitchTime) return Current;
	// Stamped before the search, so a fruitless search waits as long as a successful one: 0.25 s
	// from priority 6 up, 0.5 s below.
	NextPrioritySwitchTime = Now + (CurrentPriority >= 6 ? 0.25f : 0.5f);
	AVornUnitBase* Found = AcquireTarget(false);
	if (!Found || Found == Current) return Current;
	const int32 FoundPriority = Unit->GetTargetPriority(Found);
	// Equal priority keeps the current target, which stops a unit from flipping between two
	// equals. From 4, a find of 3 switches and another 4 does not.
	if (FoundPriority >= CurrentPriority) return Current;
	VORN_LOG(LogVorn, VeryVerbose, "Alvo de %s: %s troca %s (prioridade %d) por %s (prioridade %d)", bLaneCreep ? "tropa" : "soldado",
		Unit->GetName().c_str(), Current->GetName().c_str(), CurrentPriority, Found->GetName().c_str(), FoundPriority);
	AutoTarget = Found;
	bAutoTargetFromAggro = false;
	return Found;
}

void UVornOrderComponent::IdleStep(float DeltaSeconds)
{
	if (!bAutoAttack) return;
	AVornUnitBase* Unit = GetUnit();
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const bool bStationary = Unit->IsStructure();

	if (bReturning)
	{
		const bool bFar = FVector::Dist2D(Unit->GetActorLocation(), LeashAnchor) > 150.0;
		// The walk can end more than 150 from the anchor. Having arrived with the anchor still as
		// goal counts as back, or the unit would go on asking for the same move.
		const bool bWalkOver = !GoalDiffersFrom(LeashAnchor) && HasArrived();
		if (bFar && !bWalkOver && !Unit->IsRooted() && WorldNow() < ReturnDeadline)
		{
			RequestMoveToPoint(LeashAnchor, 60.f);
			return;
		}
		// Dropping the anchor lets the next target found set a fresh one.
		bHasLeashAnchor = false;
		bReturning = false;
		StopMovingIfMoving();
	}

	if (AVornUnitBase* Target = ApplyAggroPull(AutoTarget.Get()))
	{
		if (IsLeashedKind(Unit->UnitKind) && bHasLeashAnchor &&
			FVector::Dist2D(Unit->GetActorLocation(), LeashAnchor) > Settings->AutoAttackLeashRange * Unit->GetCombatRangeScale())
		{
			ReturnToPoint("limite de perseguicao");
			return;
		}
		if (bStationary)
		{
			AcquireTimer += DeltaSeconds;
			if (AcquireTimer >= 0.25f)
			{
				AcquireTimer = 0.f;
				AVornUnitBase* Replacement = Unit->FindReplacementTarget();
				if (Replacement && Replacement != Target)
				{
					VORN_LOG(LogVorn, VeryVerbose, "%s: troca de %s para %s (ataca Comandante aliado)", Unit->GetName().c_str(),
						Target->GetName().c_str(), Replacement->GetName().c_str());
					AutoTarget = Replacement;
					Target = Replacement;
				}
			}
		}
		// When the engagement fails the target is released, and control falls through to the timed
		// search below.
		if (EngageTarget(Target, DeltaSeconds, !bStationary)) return;
		AutoTarget.Reset();
		bAutoTargetFromAggro = false;
	}

	AcquireTimer += DeltaSeconds;
	if (AcquireTimer < 0.25f) return;
	AcquireTimer = 0.f;
	if (AVornUnitBase* Found = AcquireTarget(bStationary))
	{
		AutoTarget = Found;
		if (!bHasLeashAnchor)
		{
			// The leash is measured from home if there is one, otherwise from where the unit stood
			// on finding its target. An existing anchor stays, so a chain of targets cannot drag
			// the unit ever farther away.
			LeashAnchor = bHasHome ? HomeLocation : Unit->GetActorLocation();
			bHasLeashAnchor = true;
		}
		return;
	}
	if (Unit->UnitKind != EVornUnitKind::Neutral || Unit->IsRooted() || !(bHasHome || bHasLeashAnchor)) return;
	const FVector Home = bHasHome ? HomeLocation : LeashAnchor;
	// Covers a walk whose destination lies off Home: a unit near that destination is left alone
	// instead of being sent back again and again.
	const bool bWalkingThere = !GoalDiffersFrom(Home) && FVector::Dist2D(Unit->GetActorLocation(), MoveDestination) <= 150.0;
	if (bWalkingThere || FVector::Dist2D(Unit->GetActorLocation(), Home) <= 150.0) return;
	LeashAnchor = Home;
	bHasLeashAnchor = true;
	ReturnToPoint("neutro sem alvo");
}

// Starts the walk that IdleStep then carries on through bReturning. LeashAnchor must be set before
// the call.
void UVornOrderComponent::ReturnToPoint(const FString& Reason)
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit) return;
	AutoTarget.Reset();
	bAutoTargetFromAggro = false;
	Unit->ClearAttack();
	bReturning = true;
	const double Distance = FVector::Dist2D(Unit->GetActorLocation(), LeashAnchor);
	// Travel time plus 1 s, at most 8 s: 900 at speed 300 gives 4 s, 3000 gives 11 and is cut to
	// 8. The floor of 100 on the speed avoids a division by zero for a unit that cannot move.
	ReturnDeadline = WorldNow() + std::clamp(static_cast<float>(Distance) / std::max(Unit->GetMoveSpeed(), 100.f) + 1.f, 1.f, 8.f);
	MoveToPoint(LeashAnchor, 60.f);
	VORN_LOG(LogVorn, VeryVerbose, "%s: %s, voltando %.0f ate %s", Unit->GetName().c_str(), Reason.c_str(), Distance, LeashAnchor.ToString().c_str());
}
