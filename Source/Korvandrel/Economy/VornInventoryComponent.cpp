#include "Korvandrel/Economy/VornInventoryComponent.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/AbilitySystemInterface.h"
#include "Engine/World/Actor.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Economy/VornItemDefinition.h"

VORN_IMPLEMENT_CLASS(UVornInventoryComponent)

UVornInventoryComponent::UVornInventoryComponent() : Slots(SlotCount)
{
	SetIsReplicatedByDefault(true);
}

bool UVornInventoryComponent::CanUseItem(int32 SlotIndex) const
{
	if (SlotIndex < 0 || SlotIndex >= ActiveSlotCount) return false;
	const FVornItemSlot& Slot = Slots[SlotIndex];
	const UVornItemDefinition* Item = Slot.Item.Get();
	if (!Item || !Item->ActiveAbility) return false;
	return !Item->bConsumable || Slot.Charges > 0;
}

UVornItemDefinition* UVornInventoryComponent::GetItem(int32 SlotIndex) const
{
	if (SlotIndex < 0 || SlotIndex >= SlotCount) return nullptr;
	return Slots[SlotIndex].Item.Get();
}

int32 UVornInventoryComponent::GetCharges(int32 SlotIndex) const
{
	if (SlotIndex < 0 || SlotIndex >= SlotCount) return 0;
	return Slots[SlotIndex].Charges;
}

const UVornGameplayAbility* UVornInventoryComponent::GetItemAbility(int32 SlotIndex) const
{
	if (SlotIndex < 0 || SlotIndex >= ActiveSlotCount) return nullptr;
	const UVornItemDefinition* Item = Slots[SlotIndex].Item.Get();
	if (!Item || !Item->ActiveAbility) return nullptr;
	return Item->ActiveAbility.GetDefaultObject();
}

int32 UVornInventoryComponent::GetSlotAbilityHandle(int32 SlotIndex) const
{
	if (SlotIndex < 0 || SlotIndex >= SlotCount) return -1;
	return Slots[SlotIndex].AbilityHandle;
}

bool UVornInventoryComponent::GiveItem(UVornItemDefinition* Item)
{
	if (!Item || !GetOwnerHasAuthority()) return false;
	for (int32 Index = 0; Index < SlotCount; ++Index)
	{
		FVornItemSlot& Slot = Slots[Index];
		if (Slot.Item) continue;
		Slot.Item = Item;
		Slot.Charges = Item->MaxCharges;
		const IAbilitySystemInterface* Holder = dynamic_cast<const IAbilitySystemInterface*>(GetOwner());
		UAbilitySystemComponent* AbilitySystem = Holder ? Holder->GetAbilitySystemComponent() : nullptr;
		if (Index < ActiveSlotCount && Item->ActiveAbility && AbilitySystem)
		{
			const FGameplayAbilitySpecHandle Handle =
				AbilitySystem->GiveAbility(FGameplayAbilitySpec(TSubclassOf<UGameplayAbility>(Item->ActiveAbility.Get()), 1, 10 + Index, GetOwner()));
			Slot.AbilityHandle = Handle.IsValid() ? Handle.Get() : -1;
		}
		return true;
	}
	return false;
}

void UVornInventoryComponent::ConsumeCharge(int32 SlotIndex)
{
	if (!GetOwnerHasAuthority() || SlotIndex < 0 || SlotIndex >= SlotCount) return;
	FVornItemSlot& Slot = Slots[SlotIndex];
	if (Slot.Item && Slot.Charges > 0) --Slot.Charges;
}
