// The server tick of the order component: the step of each order type, engaging a target, casting with
// range walk, facing, cast point and telegraph, digging, picking up, and lane waypoints already passed.
#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/AIController.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
	// Adds the lifetime of the scope to MeasuredTickSeconds while measuring is on.
	class FScopedTickCost
	{
	public:
		FScopedTickCost() : bOn(UVornOrderComponent::bMeasureTickCost)
		{
			if (bOn) Start = std::chrono::steady_clock::now();
		}
		~FScopedTickCost()
		{
			if (bOn) UVornOrderComponent::MeasuredTickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		}

	private:
		bool bOn;
		std::chrono::steady_clock::time_point Start;
	};

	// Every unit state's tag lies under one parent, which counts while any of them is there: a unit in no
	// state at all, nearly every unit in a fight, is told in one look-up that it is neither stunned nor
	// channeling.
	bool IsStunnedOrChanneling(const AVornUnitBase& Unit)
	{
		static const FGameplayTag AnyState = TAG_State_Stunned.GetTag().RequestDirectParent();
		return Unit.HasStateTag(AnyState) && (Unit.IsStunned() || Unit.IsChanneling());
	}
}

void UVornOrderComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	const FScopedTickCost Cost;
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || !GetOwnerHasAuthority() || Unit->bIsDead) return;

	ApplyAvoidanceGroups();
	if (IsStunnedOrChanneling(*Unit))
	{
		// The order stays; a cast point or pickup that had begun starts again from its full length.
		StopMovingIfMoving();
		bActionStarted = false;
		CloseTelegraph();
		bGivingWay = false;
	}
	else
	{
		bool bStep = true;
		if (bGivingWay)
		{
			GiveWayStep();
			bStep = !bGivingWay;
		}
		if (bStep)
		{
			switch (CurrentOrder.Type)
			{
			case EVornOrderType::Move:
			case EVornOrderType::MoveNoAttack: MoveStep(); break;
			case EVornOrderType::Attack: AttackStep(DeltaTime); break;
			case EVornOrderType::AttackMove: AttackMoveStep(DeltaTime); break;
			case EVornOrderType::HoldPosition: HoldStep(DeltaTime); break;
			case EVornOrderType::Stop: FinishOrder(); break;
			case EVornOrderType::CastAbility: CastStep(DeltaTime); break;
			case EVornOrderType::Dig: DigStep(DeltaTime); break;
			case EVornOrderType::PickUp: PickUpStep(DeltaTime); break;
			default: IdleStep(DeltaTime); break;
			}
			// Passages and stall statistics are a commander's alone: the other units are not called for them.
			if (Unit->IsCommander()) CheckPassage();
		}
	}
	if (Unit->IsCommander()) UpdateStallStats(DeltaTime);
}

void UVornOrderComponent::MoveStep()
{
	if (GetUnit()->IsRooted())
	{
		StopMovingIfMoving();
		return;
	}
	MoveOrGiveUp(CurrentOrder.TargetLocation, 40.f);
}

void UVornOrderComponent::AttackStep(float DeltaSeconds)
{
	AVornUnitBase* Unit = GetUnit();
	AVornUnitBase* Target = Cast<AVornUnitBase>(CurrentOrder.TargetActor.Get());
	if (!EngageTarget(Target, DeltaSeconds, true))
	{
		// No shot goes on at a target that can no longer be attacked.
		if (Target && Unit->GetAttackTarget() == Target) Unit->ClearAttack();
		FinishOrder();
		return;
	}
	// The range is measured only when the refusals could end the order.
	if (IsOutOfPaths() && !Unit->IsInAttackRange(Target)) GiveUpIfNoPath();
}

void UVornOrderComponent::AttackMoveStep(float DeltaSeconds)
{
	AVornUnitBase* Unit = GetUnit();
	if (AVornUnitBase* Target = ApplyAggroPull(AutoTarget.Get()))
	{
		if (EngageTarget(Target, DeltaSeconds, true)) return;
		AutoTarget.Reset();
		bAutoTargetFromAggro = false;
	}
	AcquireTimer += DeltaSeconds;
	if (AcquireTimer >= 0.2f)
	{
		AcquireTimer = 0.f;
		if (AVornUnitBase* Found = AcquireTarget(false))
		{
			AutoTarget = Found;
			StopMovingIfMoving();
			return;
		}
	}
	if (Unit->IsRooted())
	{
		StopMovingIfMoving();
		return;
	}
	if (SkipPassedWaypoint()) return;
	MoveOrGiveUp(CurrentOrder.TargetLocation, 40.f);
}

void UVornOrderComponent::HoldStep(float DeltaSeconds)
{
	AVornUnitBase* Unit = GetUnit();
	StopMovingIfMoving();
	AVornUnitBase* Aggro = Unit->GetAggroTarget();
	if (Aggro && Aggro != AutoTarget.Get() && Unit->CanSee(Aggro) && Unit->IsInAttackRange(Aggro)) AutoTarget = Aggro;
	if (AVornUnitBase* Target = AutoTarget.Get())
	{
		if (EngageTarget(Target, DeltaSeconds, false)) return;
		AutoTarget.Reset();
	}
	AcquireTimer += DeltaSeconds;
	if (AcquireTimer >= 0.25f)
	{
		AcquireTimer = 0.f;
		AutoTarget = AcquireTarget(true);
	}
}

// Here, beside the step that measures the places every tick and reads them in line.
[[gnu::always_inline]] inline UVornOrderComponent::FEngagePlaces UVornOrderComponent::MeasurePlacesInLine(const AVornUnitBase& Unit, const AVornUnitBase& Target)
{
	FEngagePlaces Places;
	Places.Unit = Unit.GetActorLocation();
	Places.Target = Target.GetActorLocation();
	Places.Distance = FVector::Dist2D(Places.Unit, Places.Target);
	return Places;
}

UVornOrderComponent::FEngagePlaces UVornOrderComponent::MeasurePlaces(const AVornUnitBase& Unit, const AVornUnitBase& Target)
{
	return MeasurePlacesInLine(Unit, Target);
}

bool UVornOrderComponent::EngageTarget(AVornUnitBase* Target, float DeltaSeconds, bool bChase)
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || !Target || !Unit->CanAttackUnit(Target) || !Unit->CanSee(Target)) return false;
	if (Unit->IsInAttackWindup() && Unit->GetAttackTarget() == Target)
	{
		StopMovingIfMoving();
		Unit->AttackUnit(Target, DeltaSeconds);
		return true;
	}
	// Nothing below moves either unit before the spacing steps or the approach slot read their places.
	const FEngagePlaces Places = MeasurePlacesInLine(*Unit, *Target);
	if (Unit->IsInAttackRangeAt(Places.Distance))
	{
		ArrivalSlotTarget.Reset();
		if (BackOffStep(Target, Places) || SidestepStep(Target, Places)) return true;
		StopMovingIfMoving();
		const bool bWasWindup = Unit->IsInAttackWindup();
		Unit->AttackUnit(Target, DeltaSeconds);
		if (!bWasWindup && Unit->IsInAttackWindup()) ++SpacingCounts.Shots;
		return true;
	}
	if (Unit->IsAttacking()) Unit->ClearAttack();
	if (!bChase) return false;
	if (Unit->IsRooted())
	{
		StopMovingIfMoving();
		return true;
	}
	FVector Slot;
	if (ComputeApproachSlot(Target, Places, Slot))
		RequestMoveToPoint(Slot, 30.f);
	else
		RequestMoveToActor(Target, std::max(0.75f * Unit->GetAttackRange(), 40.f));
	return true;
}

bool UVornOrderComponent::SkipPassedWaypoint()
{
	const AVornUnitBase* Unit = GetUnit();
	if (!Unit || Unit->UnitKind != EVornUnitKind::LaneCreep || OrderQueue.empty() || OrderQueue.front().Type != EVornOrderType::AttackMove)
		return false;
	const FVector A = CurrentOrder.TargetLocation;
	const FVector B = OrderQueue.front().TargetLocation;
	const FVector S(B.X - A.X, B.Y - A.Y, 0.0);
	const double Length2 = S.X * S.X + S.Y * S.Y;
	if (Length2 < 1.0) return false;
	const FVector Location = Unit->GetActorLocation();
	const double H = ((Location.X - A.X) * S.X + (Location.Y - A.Y) * S.Y) / Length2;
	if (std::sqrt(Length2) * H < 150.0) return false;
	const double Along = std::min(H, 1.0);
	const FVector Closest(A.X + Along * S.X, A.Y + Along * S.Y, A.Z);
	if (FVector::Dist2D(Location, Closest) >= 600.0) return false;
	VORN_LOG(LogVorn, VeryVerbose, "%s: waypoint %s ja ficou para tras, segue para %s", Unit->GetName().c_str(), A.ToString().c_str(),
		B.ToString().c_str());
	FinishOrder();
	return true;
}

void UVornOrderComponent::CastStep(float DeltaSeconds)
{
	AVornUnitBase* Unit = GetUnit();
	const int32 Slot = CurrentOrder.AbilityIndex;
	const UVornGameplayAbility* Ability = Unit->GetAbilityInSlot(Slot);
	const int32 Level = Unit->GetAbilityLevel(Slot);
	if (!Ability || Level < 1 || Unit->IsSilenced())
	{
		FinishOrder();
		return;
	}
	AActor* TargetActor = CurrentOrder.TargetActor.Get();
	if (Ability->Targeting == EVornTargeting::Unit && (!TargetActor || TargetActor->IsActorBeingDestroyed()))
	{
		FinishOrder();
		return;
	}
	AVornUnitBase* TargetUnit = Cast<AVornUnitBase>(TargetActor);
	if (TargetUnit && Unit->IsEnemyOf(TargetUnit) && Ability->Targeting != EVornTargeting::NoTarget)
	{
		if (Unit->CanSee(TargetUnit))
		{
			CurrentOrder.TargetLocation = TargetUnit->GetActorLocation();
		}
		else if (Ability->Targeting == EVornTargeting::Unit)
		{
			VORN_LOG(LogVorn, Verbose, "%s: habilidade %d cancelada, %s sumiu da visao", Unit->GetName().c_str(), Slot, TargetUnit->GetName().c_str());
			FinishOrder();
			return;
		}
		else
		{
			// A point cast goes to where the target was last seen.
			CurrentOrder.TargetActor = nullptr;
			TargetActor = nullptr;
		}
	}
	const FVector Aim = TargetActor ? TargetActor->GetActorLocation() : CurrentOrder.TargetLocation;
	const bool bHasAim = Ability->Targeting != EVornTargeting::NoTarget;

	if (bHasAim && !bActionStarted && !Ability->bDirectional)
	{
		const float Range = Ability->GetCastRangeFor(Unit, Level);
		if (FVector::Dist2D(Unit->GetActorLocation(), Aim) > Range)
		{
			if (Unit->IsRooted())
			{
				StopMovingIfMoving();
				return;
			}
			if (TargetActor)
			{
				RequestMoveToActor(TargetActor, std::max(0.9f * Range, 40.f));
				GiveUpIfNoPath();
				return;
			}
			RequestMoveToPoint(Aim, std::max(0.9f * Range - 1.1f * GetCapsuleRadius(Unit), 40.f));
			const bool bDone = bMoveRequested ? HasArrived() : FailedMoveRequests == 0;
			if (GoalDiffersFrom(Aim) || !bDone)
			{
				GiveUpIfNoPath();
				return;
			}
			VORN_LOG(LogVorn, Verbose, "%s: habilidade %d cancelada, ponto %s fora de alcance e sem caminho mais perto", Unit->GetName().c_str(), Slot,
				Aim.ToString().c_str());
			FinishOrder();
			return;
		}
	}

	if (!bActionStarted)
	{
		if (Ability->IsInstantCast())
		{
			Unit->TryActivateAbilitySlot(Slot, CurrentOrder);
			FinishOrder();
			return;
		}
		StopMoving();
		Unit->ClearAttack();
		bActionStarted = true;
		ActionTimeLeft = Ability->CastPoint;
	}
	if (bHasAim && !Unit->TurnToward(Aim, DeltaSeconds, UVornGameSettings::Get()->AttackFacingAngle)) return;
	if (Ability->bDirectional && TargetActor && ActionTimeLeft >= Ability->CastPoint)
	{
		// A directional cast keeps the direction it was aimed in when the caster finished turning.
		CurrentOrder.TargetActor = nullptr;
		CurrentOrder.TargetLocation = Aim;
	}
	if (!bTelegraphOpen && Ability->bTelegraphCast && ActionTimeLeft > 0.f)
	{
		Unit->BeginCastTelegraphAtPoint(Slot, Aim, ActionTimeLeft);
		bTelegraphOpen = true;
	}
	ActionTimeLeft -= DeltaSeconds;
	if (ActionTimeLeft > 0.f) return;
	bTelegraphOpen = false;
	if (!Unit->TryActivateAbilitySlot(Slot, CurrentOrder))
	{
		VORN_LOG(LogVorn, Verbose, "%s: habilidade %d nao ativou (custo, recarga ou bloqueio)", Unit->GetName().c_str(), Slot);
		Unit->CancelTelegraphReaction();
	}
	FinishOrder();
}

void UVornOrderComponent::DigStep(float DeltaSeconds)
{
	AVornUnitBase* Unit = GetUnit();
	AVornTrenchSegment* Segment = Cast<AVornTrenchSegment>(CurrentOrder.TargetActor.Get());
	const bool bDigger = Unit->UnitKind != EVornUnitKind::Drone && !Unit->IsStructure();
	if (!Segment || Segment->IsActorBeingDestroyed() || Segment->IsReady() || !bDigger)
	{
		VORN_LOG(LogVorn, Verbose, "%s: ordem Dig encerrada (segmento %s, pronto %d)", Unit->GetName().c_str(),
			Segment ? Segment->GetName().c_str() : "None", Segment ? (Segment->IsReady() ? 1 : 0) : -1);
		FinishOrder();
		return;
	}
	// The diggers stand beside the segment, on the side they came from.
	const FVector Right = Segment->GetActorRightVector();
	const FVector Offset = Unit->GetActorLocation() - Segment->GetActorLocation();
	const double Side = Offset.X * Right.X + Offset.Y * Right.Y >= 0.0 ? 1.0 : -1.0;
	const FVector Spot = Segment->GetActorLocation() + Right * (140.0 * Side);
	const bool bWalkDone = bMoveRequested && !GoalDiffersFrom(Spot) && HasArrived();
	if (FVector::Dist2D(Unit->GetActorLocation(), Spot) > 160.0 && !bWalkDone)
	{
		if (Unit->IsRooted())
		{
			StopMovingIfMoving();
			return;
		}
		RequestMoveToPoint(Spot, 40.f);
		GiveUpIfNoPath();
		return;
	}
	StopMovingIfMoving();
	Unit->TurnToward(Segment->GetActorLocation(), DeltaSeconds, 30.f);
	// The segment counts the diggers at work on it; the order lasts until it is Ready or gone.
	Segment->SetDigger(Unit, Unit->GetDigRate());
}

void UVornOrderComponent::PickUpStep(float DeltaSeconds)
{
	// Only a living commander takes an enemy case, or returns his own side's case from the ground.
	AVornUnitBase* Unit = GetUnit();
	AVornIntelCase* Case = Cast<AVornIntelCase>(CurrentOrder.TargetActor.Get());
	if (!Case || Case->IsActorBeingDestroyed() || !Case->CanInteract(Unit))
	{
		FinishOrder();
		return;
	}
	if (!bActionStarted)
	{
		if (FVector::Dist2D(Unit->GetActorLocation(), Case->GetActorLocation()) > 200.0)
		{
			if (Unit->IsRooted())
			{
				StopMovingIfMoving();
				return;
			}
			RequestMoveToPoint(Case->GetActorLocation(), 120.f);
			GiveUpIfNoPath();
			return;
		}
		StopMovingIfMoving();
		bActionStarted = true;
		ActionTimeLeft = 2.f;
	}
	Unit->TurnToward(Case->GetActorLocation(), DeltaSeconds, 30.f);
	ActionTimeLeft -= DeltaSeconds;
	if (ActionTimeLeft > 0.f) return;
	Case->HandleTouch(Unit);
	FinishOrder();
}
