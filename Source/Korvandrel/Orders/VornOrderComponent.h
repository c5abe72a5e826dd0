#pragma once
// The current order of a unit and the queue behind it. Only the server copy changes them; orders are
// carried out by the component's tick on the server.
#include "Engine/World/ActorComponent.h"
#include "Korvandrel/VornTypes.h"

class UVornOrderComponent : public UActorComponent
{
	VORN_CLASS(UVornOrderComponent, UActorComponent)

public:
	UVornOrderComponent();

	// A unit without an order picks targets by itself.
	bool bAutoAttack = true;

	// Replaces the current order (or queues it with bQueue). A Stop order, and any new order that is
	// neither queued nor an instant cast, first ends the unit's channelled abilities.
	void IssueOrder(const FVornOrder& Order, bool bQueue);
	// Empties the queue and ends the current order at once.
	void ClearOrders();
	// Stops the unit's path following, keeping the order.
	void StopMoving();
	FVornOrder GetCurrentOrder() const { return CurrentOrder; }
	EVornOrderType GetCurrentOrderType() const { return CurrentOrder.Type; }
	const TArray<FVornOrder>& GetOrderQueue() const { return OrderQueue; }
	// The unit of an Attack order; for other orders the enemy the component engaged by itself.
	AVornUnitBase* GetCurrentTarget() const;
	// The target the component chose by itself (attack-move, hold, idle).
	void SetAutoTarget(AVornUnitBase* Target);
	// Attacks Target when it is attackable, visible and in attack range; true while engaging it. A unit
	// that may chase walks toward a target out of range.
	bool EngageTarget(AVornUnitBase* Target, float DeltaSeconds, bool bMayChase);
	// The aggro target, else the unit's own best choice, within reach (attack range only, or the
	// acquisition range as well).
	AVornUnitBase* AcquireTarget(bool bInRangeOnly) const;

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;

protected:
	FVornOrder CurrentOrder;
	TArray<FVornOrder> OrderQueue;
	TWeakObjectPtr<AVornUnitBase> AutoTarget;
	bool bMoveRequested = false;

private:
	AVornUnitBase* GetUnit() const;
	bool IsInstantCast(const FVornOrder& Order) const;
};
