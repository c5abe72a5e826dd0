#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Framework/AIController.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornOrderComponent)

UVornOrderComponent::UVornOrderComponent()
{
	SetIsReplicatedByDefault(false);
	PrimaryComponentTick.bCanEverTick = true;
}

AVornUnitBase* UVornOrderComponent::GetUnit() const
{
	return Cast<AVornUnitBase>(GetOwner());
}

bool UVornOrderComponent::IsInstantCast(const FVornOrder& Order) const
{
	if (Order.Type != EVornOrderType::CastAbility) return false;
	const AVornUnitBase* Unit = GetUnit();
	const UVornGameplayAbility* Ability = Unit ? Unit->GetAbilityInSlot(Order.AbilityIndex) : nullptr;
	return Ability && Ability->IsInstantCast();
}

void UVornOrderComponent::IssueOrder(const FVornOrder& Order, bool bQueue)
{
	if (!GetOwnerHasAuthority()) return;
	AVornUnitBase* Unit = GetUnit();
	const bool bStop = Order.Type == EVornOrderType::Stop;
	if (Unit && (bStop || (!bQueue && !IsInstantCast(Order)))) Unit->CancelChanneledAbilities();
	if (bStop || Order.Type == EVornOrderType::None)
	{
		ClearOrders();
		return;
	}
	if (bQueue && CurrentOrder.Type != EVornOrderType::None)
	{
		OrderQueue.push_back(Order);
		return;
	}
	if (Unit) Unit->ClearAttack();
	OrderQueue.clear();
	CurrentOrder = Order;
}

void UVornOrderComponent::ClearOrders()
{
	OrderQueue.clear();
	CurrentOrder = FVornOrder();
	AutoTarget.Reset();
	if (AVornUnitBase* Unit = GetUnit()) Unit->ClearAttack();
	StopMoving();
}

void UVornOrderComponent::StopMoving()
{
	bMoveRequested = false;
	AVornUnitBase* Unit = GetUnit();
	if (AAIController* AI = Unit ? Unit->GetController<AAIController>() : nullptr) AI->StopMovement();
	if (UCharacterMovementComponent* Movement = Unit ? Unit->GetCharacterMovement() : nullptr) Movement->StopMovementImmediately();
}

AVornUnitBase* UVornOrderComponent::GetCurrentTarget() const
{
	if (CurrentOrder.Type == EVornOrderType::Attack) return Cast<AVornUnitBase>(CurrentOrder.TargetActor.Get());
	return AutoTarget.Get();
}

void UVornOrderComponent::SetAutoTarget(AVornUnitBase* Target)
{
	AutoTarget = Target;
}

bool UVornOrderComponent::EngageTarget(AVornUnitBase* Target, float DeltaSeconds, bool bMayChase)
{
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || !Target || !Unit->CanAttackUnit(Target) || !Unit->CanSee(Target)) return false;
	if (Unit->IsInAttackWindup() && Unit->GetAttackTarget() == Target)
	{
		if (bMoveRequested) StopMoving();
		return Unit->AttackUnit(Target, DeltaSeconds);
	}
	if (Unit->IsInAttackRange(Target))
	{
		if (bMoveRequested) StopMoving();
		return Unit->AttackUnit(Target, DeltaSeconds);
	}
	if (Unit->IsAttacking()) Unit->ClearAttack();
	if (!bMayChase || !Unit->UsesNavigation()) return false;
	AAIController* AI = Unit->GetController<AAIController>();
	if (!AI) return false;
	// A walk that ended short of the reach (blocked by other units, or its path gave out) starts again.
	if (!bMoveRequested || AI->GetMoveStatus() == EPathFollowingStatus::Idle)
	{
		// Stop well inside the reach so that the target's own steps do not take it out at once.
		AI->MoveToActor(Target, std::max(Unit->GetAttackRange() * 0.75f, 40.f), true);
		bMoveRequested = true;
	}
	return true;
}

AVornUnitBase* UVornOrderComponent::AcquireTarget(bool bInRangeOnly) const
{
	const AVornUnitBase* Unit = GetUnit();
	if (!Unit) return nullptr;
	const float InRange = Unit->GetAttackRange() + UVornGameSettings::Get()->AttackRangeTolerance;
	const float Radius = bInRangeOnly ? InRange : std::max(Unit->GetAcquisitionRange(), InRange);
	if (AVornUnitBase* Aggro = Unit->GetAggroTarget())
	{
		const double Limit = bInRangeOnly ? Radius : Radius + 300.0;
		if (Unit->CanSee(Aggro) && FVector::Dist2D(Unit->GetActorLocation(), Aggro->GetActorLocation()) <= Limit) return Aggro;
	}
	return Unit->FindBestTarget(Radius);
}

void UVornOrderComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	if (!GetOwnerHasAuthority()) return;
	AVornUnitBase* Unit = GetUnit();
	if (!Unit || Unit->bIsDead) return;
	if (Unit->IsStunned() || Unit->HasStateTag(TAG_State_Channeling))
	{
		if (bMoveRequested) StopMoving();
		return;
	}

	if (CurrentOrder.Type == EVornOrderType::Attack)
	{
		AVornUnitBase* Target = Cast<AVornUnitBase>(CurrentOrder.TargetActor.Get());
		if (!Target || Target->bIsDead || !Unit->CanAttackUnit(Target))
		{
			Unit->ClearAttack();
			CurrentOrder = FVornOrder();
			StopMoving();
			return;
		}
		EngageTarget(Target, DeltaTime, true);
		return;
	}

	// Without an order the unit defends its spot: it fights what is already in reach and never walks.
	if (CurrentOrder.Type != EVornOrderType::None || !bAutoAttack) return;
	AVornUnitBase* Target = AutoTarget.Get();
	if (!Target || Target->bIsDead || !EngageTarget(Target, DeltaTime, false))
	{
		Target = AcquireTarget(true);
		AutoTarget = Target;
		if (!Target || !EngageTarget(Target, DeltaTime, false))
		{
			AutoTarget.Reset();
			if (Unit->IsAttacking() && Unit->GetAttackTarget() != Target) Unit->ClearAttack();
		}
	}
}
