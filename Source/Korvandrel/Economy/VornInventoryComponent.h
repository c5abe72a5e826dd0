#pragma once
// The items of one commander: nine slots, the first six active (their abilities run as ability slots
// 10 to 15), the last three a backpack.
#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Engine/World/ActorComponent.h"
#include "Korvandrel/VornTypes.h"

class UVornGameplayAbility;
class UVornItemDefinition;

// One inventory slot.
struct FVornItemSlot
{
	TObjectPtr<UVornItemDefinition> Item;
	// Remaining charges (consumables) or stack count.
	int32 Charges = 0;
	float PurchaseServerTime = 0.f;
	// Server only: the grant of the item's ability; -1 none.
	int32 AbilityHandle = -1;

	void Reset() { *this = FVornItemSlot(); }
};

class UVornInventoryComponent : public UActorComponent
{
	VORN_CLASS(UVornInventoryComponent, UActorComponent)

public:
	UVornInventoryComponent();

	static constexpr int32 SlotCount = 9;
	static constexpr int32 ActiveSlotCount = 6;

	// An active slot holding an item with an ability that is not a spent consumable.
	bool CanUseItem(int32 SlotIndex) const;
	UVornItemDefinition* GetItem(int32 SlotIndex) const;
	int32 GetCharges(int32 SlotIndex) const;
	// The ability definition of the item in an active slot, or none.
	const UVornGameplayAbility* GetItemAbility(int32 SlotIndex) const;
	// The ability grant of a slot; -1 none.
	int32 GetSlotAbilityHandle(int32 SlotIndex) const;

	// Server: puts the item into the first free slot (granting its ability in an active slot); false
	// when every slot is taken.
	bool GiveItem(UVornItemDefinition* Item);
	// Server: one charge of a consumable is spent.
	void ConsumeCharge(int32 SlotIndex);

	const TArray<FVornItemSlot>& GetSlots() const { return Slots; }

protected:
	TArray<FVornItemSlot> Slots;
};
