#pragma once
// What the commander ability tests share: a cast order on a slot, handed to the unit as the order
// component would after walking into range.
#include "Korvandrel/Units/VornUnitBase.h"

inline bool VornCastSlot(AVornUnitBase* Unit, int32 Slot, const FVector& Point, AActor* Target = nullptr)
{
	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.AbilityIndex = Slot;
	Order.TargetLocation = Point;
	Order.TargetActor = Target;
	Unit->CurrentCastOrder = Order;
	return Unit->TryActivateAbilitySlot(Slot, Order);
}
