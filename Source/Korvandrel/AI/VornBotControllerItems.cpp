// AVornBotController: using the commander's items.
#include "Korvandrel/AI/VornBotController.h"

#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

bool AVornBotController::UseItemSlot(AVornUnitBase* Commander, int32 Slot, AActor* Target, const FVector& Point)
{
	const UVornInventoryComponent* Inventory = Commander ? Commander->GetInventory() : nullptr;
	if (!Inventory || !Inventory->CanUseItem(Slot)) return false;
	if (const UVornAbilitySystemComponent* Abilities = Cast<UVornAbilitySystemComponent>(Commander->GetAbilitySystemComponent()))
		if (Abilities->GetCooldownRemaining(UVornGameplayAbility::GetCooldownTagForSlot(Slot + 10)) > 0.f) return false;
	FVornOrder Order;
	Order.Type = EVornOrderType::CastAbility;
	Order.TargetActor = Target;
	Order.TargetLocation = Target ? Target->GetActorLocation() : Point;
	Order.AbilityIndex = Slot + 10;
	IssueBotOrder(Commander, Order);
	LastCastTime = Now();
	VORN_LOG(LogVorn, Verbose, "Bot %d usa o item do slot %d", BotIndex, Slot);
	return true;
}
