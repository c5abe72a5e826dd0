#pragma once
// The items of one commander: nine slots, the first six active (their abilities run as ability slots
// 10 to 15) and the last three a backpack, plus a stash of items paid for away from a shop, which the
// courier drone fetches from the base. Buying (recipes, stacking, shop rules), selling (the refund rule),
// moving items between slots, gifts, the courier's hand-over and the spending of charges all happen here,
// on the server; slots and stash replicate to every client.
//
// An item gives its stats, passive tags, passive effect and active ability only while it sits in an
// active slot: from ApplySlotEffects to RemoveSlotEffects.
//
// Refusals with a text (BuyItem six, SellItem one, SwapSlots two) write it to the out parameter; every
// other failure returns false silently and leaves the text untouched. A refused purchase changes nothing:
// gold is tested before anything is taken.
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerState;
class AVornUnitBase;
class UAbilitySystemComponent;
class UVornGameplayAbility;
class UVornItemDefinition;
struct FVornItemStats;

using FVornInventoryChangedSignature = TMulticastDelegate<void()>;

// One inventory slot. Item, Charges and PurchaseServerTime replicate; the handles stay on the server.
struct FVornItemSlot
{
	TObjectPtr<UVornItemDefinition> Item;
	// Remaining charges (consumables) or stack count.
	int32 Charges = 0;
	// Server time the item entered the slot or was last restacked by a purchase: starts the full refund.
	float PurchaseServerTime = 0.f;
	// Server only.
	FActiveGameplayEffectHandle StatsEffectHandle;
	FActiveGameplayEffectHandle PassiveEffectHandle;
	// The grant of the item's ability; -1 none.
	int32 AbilityHandle = -1;

	void Reset() { *this = FVornItemSlot(); }
	void Serialize(FArchive& Ar);
};

class UVornInventoryComponent : public UActorComponent
{
	VORN_CLASS(UVornInventoryComponent, UActorComponent)

public:
	UVornInventoryComponent();

	static constexpr int32 SlotCount = 9;
	static constexpr int32 ActiveSlotCount = 6;
	static constexpr int32 FirstBackpackSlot = 6;

	// Fired after every change on the server and on every replication of Slots or Stash on clients.
	FVornInventoryChangedSignature OnInventoryChanged;

	// ---- Queries ------------------------------------------------------------------------------------------
	// An active slot holding an item with an ability that is not a spent consumable.
	bool CanUseItem(int32 SlotIndex) const;
	// How many of the nine slots hold Item.
	int32 CountItem(const UVornItemDefinition* Item) const;
	// 0 for an index outside the slots.
	int32 GetCharges(int32 SlotIndex) const;
	// None for an index outside the slots.
	UVornItemDefinition* GetItem(int32 SlotIndex) const;
	// What BuyItem would charge now.
	int32 GetPurchasePrice(const UVornItemDefinition* Item) const;
	// The non-null stash entries, in order.
	TArray<UVornItemDefinition*> GetStash() const;
	// Total cost of every item in the nine slots and the stash.
	int32 GetTotalValue() const;
	bool HasStash() const { return !Stash.empty(); }
	// The ability definition of the item in an active slot, or none.
	const UVornGameplayAbility* GetItemAbility(int32 SlotIndex) const;
	// The ability grant of a slot; -1 none.
	int32 GetSlotAbilityHandle(int32 SlotIndex) const;
	// What selling the slot would refund now (the HUD's tooltip shows the same); 0 for an empty slot.
	int32 GetSellRefund(int32 SlotIndex) const;
	const TArray<FVornItemSlot>& GetSlots() const { return Slots; }

	// ---- Server operations ----------------------------------------------------------------------------------
	bool BuyItem(UVornItemDefinition* Item, AVornPlayerState* PlayerState, FString& OutText);
	bool SellItem(int32 SlotIndex, AVornPlayerState* PlayerState, FString& OutText);
	// To -1 asks for a place in the active row for a backpack item.
	bool SwapSlots(int32 From, int32 To, FString& OutText);
	// Free: the game's prize. Takes an active slot, moving the highest idle active item to the backpack
	// when the row is full.
	bool GiveItem(UVornItemDefinition* Item);
	// An active slot is free, or Item stacks onto an active copy (stricter than GiveItem).
	bool HasRoomFor(const UVornItemDefinition* Item) const;
	// The courier picks the stash up.
	TArray<UVornItemDefinition*> TakeStash();
	// The courier hands its cargo over: Items keeps what did not fit, in its order.
	void ReceiveItems(TArray<UVornItemDefinition*>& Items);
	// The courier could not deliver.
	void AddToStash(const TArray<UVornItemDefinition*>& Items);
	// An item ability committed: a consumable loses one charge and goes once spent and idle.
	void ConsumeCharge(int32 SlotIndex);

	// The item stats as one infinite effect on AbilitySystem; invalid handle when all are 0.
	static FActiveGameplayEffectHandle ApplyStatsEffect(UAbilitySystemComponent* AbilitySystem, const FVornItemStats& Stats);

	// ---- The purchase rule, exposed for the HUD, bots and tests ---------------------------------------------
	// The price of Item now, with the slots and stash entries whose items would pay for recipe components.
	// Only direct components are matched; a missing one is charged at its full total cost.
	int32 ComputePurchase(const UVornItemDefinition* Item, TArray<int32>& OutSlotsToConsume, TArray<int32>& OutStashToConsume) const;

	// ---- Engine overrides ---------------------------------------------------------------------------------
	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void OnRep_Slots();
	void OnRep_Stash();

	// Replicated to every connection. Always exactly nine entries.
	TArray<FVornItemSlot> Slots;
	// Items paid for and not yet delivered, in the order they were added.
	TArray<TObjectPtr<UVornItemDefinition>> Stash;

protected:
	int32 FindFreeSlot() const;
	int32 FindStackSlot(const UVornItemDefinition* Item, const TArray<int32>& Excluded) const;
	bool PlaceItem(UVornItemDefinition* Item, float Time);
	void ApplySlotEffects(int32 SlotIndex);
	void RemoveSlotEffects(int32 SlotIndex);
	bool ExchangeSlots(int32 A, int32 B);
	// The slot's ability runs or its slot cooldown runs; never for the backpack or a bad index.
	bool IsSlotBusy(int32 SlotIndex) const;
	void PurgeSpentConsumables();

private:
	AVornUnitBase* GetOwnerUnit() const;
	// The owner is a unit and this machine has authority over it.
	AVornUnitBase* GetAuthorityUnit() const;
	UAbilitySystemComponent* GetOwnerAbilitySystem() const;
	float GetNow() const;
	static bool IsValidSlot(int32 SlotIndex) { return SlotIndex >= 0 && SlotIndex < SlotCount; }
	static bool IsActiveSlot(int32 SlotIndex) { return SlotIndex >= 0 && SlotIndex < ActiveSlotCount; }
	// The highest active slot (5 down) that is not busy; -1 when all are.
	int32 FindIdleActiveSlotFromTop() const;
	int32 FindEmptyActiveSlot() const;

	FTimerHandle PurgeTimer;
};
