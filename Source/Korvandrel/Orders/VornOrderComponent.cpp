#include "Korvandrel/Orders/VornOrderComponent.h"

#include "Engine/Framework/AIController.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(UVornOrderComponent)

UVornOrderComponent::UVornOrderComponent()
{
	SetIsReplicatedByDefault(false);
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
