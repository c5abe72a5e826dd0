/*
 * Holds a unit's items in numbered slots and a stash, and ties the items in the active row to the
 * unit's ability system. An item's stats, passive effect, tags and ability are applied after it
 * enters an active slot and must be removed before it leaves, because removal reads the item and
 * handles still in the slot. Purchases, sales, swaps and gifts need authority and announce
 * themselves through OnInventoryChanged; replicated changes raise the same event on clients. The
 * displayed price and the purchase itself share ComputePurchase. A spent consumable stays in its
 * slot until a timer clears it.
 */
#include "Korvandrel/Economy/VornInventoryComponent.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/World/World.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(UVornInventoryComponent)

namespace
{
	// A spent consumable whose ability still runs is looked at again this often.
	constexpr float PurgeRetrySeconds = 0.25f;

	// The result points into the ability system's own list, so use it at once and do not keep it.
	// A raw handle of -1 stands for no ability.
	FGameplayAbilitySpec* FindSpecByRawHandle(UAbilitySystemComponent* AbilitySystem, int32 RawHandle)
	{
		if (!AbilitySystem || RawHandle == -1) return nullptr;
		for (FGameplayAbilitySpec& Spec : AbilitySystem->GetActivatableAbilities())
			if (Spec.Handle.Get() == RawHandle) return &Spec;
		return nullptr;
	}

	// Halves go up: 2.5 gives 3 and 2.4 gives 2.
	int32 RoundHalfUp(double Value) { return static_cast<int32>(std::floor(Value + 0.5)); }
}

// The effect and ability handles are not written: they refer to the ability system they were
// applied on.
void FVornItemSlot::Serialize(FArchive& Ar)
{
	Ar << Item << Charges << PurchaseServerTime;
}

// The loops below index up to SlotCount without checking the size, so Slots must keep that many
// entries. An emptied slot is therefore Reset, not erased.
UVornInventoryComponent::UVornInventoryComponent() : Slots(SlotCount)
{
	SetIsReplicatedByDefault(true);
}

void UVornInventoryComponent::BeginPlay()
{
	Super::BeginPlay();
	// A saved or edited count is corrected.
	if (Slots.size() != SlotCount) Slots.resize(SlotCount);
}

void UVornInventoryComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(UVornInventoryComponent, Slots);
	DOREPLIFETIME(UVornInventoryComponent, Stash);
}

void UVornInventoryComponent::OnRep_Slots() { OnInventoryChanged.Broadcast(); }
void UVornInventoryComponent::OnRep_Stash() { OnInventoryChanged.Broadcast(); }

// ---- Owner and time --------------------------------------------------------------------------------------

AVornUnitBase* UVornInventoryComponent::GetOwnerUnit() const
{
	return Cast<AVornUnitBase>(GetOwner());
}

// Null without authority, so the methods that start with this check change nothing on clients.
AVornUnitBase* UVornInventoryComponent::GetAuthorityUnit() const
{
	AVornUnitBase* Unit = GetOwnerUnit();
	return Unit && Unit->HasAuthority() ? Unit : nullptr;
}

UAbilitySystemComponent* UVornInventoryComponent::GetOwnerAbilitySystem() const
{
	const AVornUnitBase* Unit = GetOwnerUnit();
	return Unit ? Unit->GetAbilitySystemComponent() : nullptr;
}

float UVornInventoryComponent::GetNow() const
{
	return AVornGameState::Get(this) ? static_cast<float>(AVornGameState::GetServerTime(this)) : 0.f;
}

// ---- Queries ------------------------------------------------------------------------------------------------

bool UVornInventoryComponent::CanUseItem(int32 SlotIndex) const
{
	if (!IsActiveSlot(SlotIndex)) return false;
	const FVornItemSlot& Slot = Slots[SlotIndex];
	const UVornItemDefinition* Item = Slot.Item.Get();
	if (!Item || !Item->ActiveAbility) return false;
	// A consumable at 0 charges can still sit in its slot until PurgeSpentConsumables clears it;
	// this keeps it from counting as usable meanwhile.
	return !Item->bConsumable || Slot.Charges > 0;
}

int32 UVornInventoryComponent::CountItem(const UVornItemDefinition* Item) const
{
	if (!Item) return 0;
	int32 Count = 0;
	for (const FVornItemSlot& Slot : Slots)
		if (Slot.Item.Get() == Item) ++Count;
	return Count;
}

UVornItemDefinition* UVornInventoryComponent::GetItem(int32 SlotIndex) const
{
	return IsValidSlot(SlotIndex) ? Slots[SlotIndex].Item.Get() : nullptr;
}

int32 UVornInventoryComponent::GetCharges(int32 SlotIndex) const
{
	return IsValidSlot(SlotIndex) ? Slots[SlotIndex].Charges : 0;
}

// Runs the same rule as BuyItem and throws the lists away, so the price shown is the price charged
// as long as the inventory has not changed in between.
int32 UVornInventoryComponent::GetPurchasePrice(const UVornItemDefinition* Item) const
{
	TArray<int32> SlotsToConsume, StashToConsume;
	return ComputePurchase(Item, SlotsToConsume, StashToConsume);
}

TArray<UVornItemDefinition*> UVornInventoryComponent::GetStash() const
{
	TArray<UVornItemDefinition*> Result;
	for (const TObjectPtr<UVornItemDefinition>& Entry : Stash)
		if (UVornItemDefinition* Item = Entry.Get()) Result.push_back(Item);
	return Result;
}

int32 UVornInventoryComponent::GetTotalValue() const
{
	// Added up in 64 bits and capped, so a very large sum does not wrap to a negative value.
	int64 Total = 0;
	for (const FVornItemSlot& Slot : Slots)
		if (const UVornItemDefinition* Item = Slot.Item.Get()) Total += Item->GetTotalCost();
	for (const TObjectPtr<UVornItemDefinition>& Entry : Stash)
		if (const UVornItemDefinition* Item = Entry.Get()) Total += Item->GetTotalCost();
	return static_cast<int32>(std::min<int64>(Total, INT32_MAX));
}

const UVornGameplayAbility* UVornInventoryComponent::GetItemAbility(int32 SlotIndex) const
{
	if (!IsActiveSlot(SlotIndex)) return nullptr;
	const UVornItemDefinition* Item = Slots[SlotIndex].Item.Get();
	return Item && Item->ActiveAbility ? Item->ActiveAbility.GetDefaultObject() : nullptr;
}

int32 UVornInventoryComponent::GetSlotAbilityHandle(int32 SlotIndex) const
{
	return IsValidSlot(SlotIndex) ? Slots[SlotIndex].AbilityHandle : -1;
}

int32 UVornInventoryComponent::GetSellRefund(int32 SlotIndex) const
{
	if (!IsValidSlot(SlotIndex)) return 0;
	const FVornItemSlot& Slot = Slots[SlotIndex];
	const UVornItemDefinition* Item = Slot.Item.Get();
	if (!Item) return 0;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const double Total = Item->GetTotalCost();
	const bool bFresh = GetNow() - Slot.PurchaseServerTime <= Settings->FullRefundSeconds;
	const double Fraction = Settings->SellRefundFraction;
	if (Item->bConsumable && Item->MaxCharges > 0)
	{
		// Each charge is worth its share; while fresh up to one purchase of charges comes back in full and
		// charges stacked beyond it at the fraction.
		const int32 Charges = std::max(Slot.Charges, 0);
		// For a total cost of 100, 2 charges per purchase, 5 charges held and a fraction of 0.5:
		// while fresh, 2 charges count in full and 3 at half, (1.5 + 2) * 50 = 175. Later all 5
		// count at half, 125.
		const int32 Full = bFresh ? std::min(Charges, Item->MaxCharges) : 0;
		return RoundHalfUp(((Charges - Full) * Fraction + Full) * (Total / Item->MaxCharges));
	}
	return RoundHalfUp(Total * (bFresh ? 1.0 : Fraction));
}

// ---- Slots ------------------------------------------------------------------------------------------------------

int32 UVornInventoryComponent::FindFreeSlot() const
{
	for (int32 Index = 0; Index < SlotCount; ++Index)
		if (!Slots[Index].Item) return Index;
	return -1;
}

// Also used for items that do not stack: ComputePurchase passes the slots it has already claimed
// as Excluded, so two equal components need two different slots.
int32 UVornInventoryComponent::FindStackSlot(const UVornItemDefinition* Item, const TArray<int32>& Excluded) const
{
	for (int32 Index = 0; Index < SlotCount; ++Index)
		if (Slots[Index].Item.Get() == Item && std::find(Excluded.begin(), Excluded.end(), Index) == Excluded.end()) return Index;
	return -1;
}

int32 UVornInventoryComponent::FindEmptyActiveSlot() const
{
	for (int32 Index = 0; Index < ActiveSlotCount; ++Index)
		if (!Slots[Index].Item) return Index;
	return -1;
}

// Both callers look for an empty active slot first, so a slot found here holds an item that can be
// moved away.
int32 UVornInventoryComponent::FindIdleActiveSlotFromTop() const
{
	for (int32 Index = ActiveSlotCount - 1; Index >= 0; --Index)
		if (!IsSlotBusy(Index)) return Index;
	return -1;
}

// Tops up an existing stack first, then takes the lowest free slot, which may be in the backpack,
// where no effects are applied. A topped-up stack keeps its old purchase time; Time is used only
// for a newly filled slot. Item must not be null.
bool UVornInventoryComponent::PlaceItem(UVornItemDefinition* Item, float Time)
{
	if (Item->bStackable)
		if (const int32 Stack = FindStackSlot(Item, {}); Stack != -1)
		{
			Slots[Stack].Charges += Item->MaxCharges;
			return true;
		}
	const int32 Free = FindFreeSlot();
	if (Free == -1) return false;
	FVornItemSlot& Slot = Slots[Free];
	Slot.Item = Item;
	Slot.Charges = Item->MaxCharges;
	Slot.PurchaseServerTime = Time;
	ApplySlotEffects(Free);
	return true;
}

FActiveGameplayEffectHandle UVornInventoryComponent::ApplyStatsEffect(UAbilitySystemComponent* AbilitySystem, const FVornItemStats& Stats)
{
	return VornGameplayEffects::ApplyStatsEffect(AbilitySystem, Stats);
}

// Call once after the slot has been filled, and not again before RemoveSlotEffects: a second call
// would apply everything twice and overwrite the handles needed to remove the first set. Backpack
// slots and empty slots are left alone.
void UVornInventoryComponent::ApplySlotEffects(int32 SlotIndex)
{
	AVornUnitBase* Unit = GetOwnerUnit();
	UAbilitySystemComponent* AbilitySystem = GetOwnerAbilitySystem();
	if (!Unit || !AbilitySystem || !IsActiveSlot(SlotIndex)) return;
	FVornItemSlot& Slot = Slots[SlotIndex];
	const UVornItemDefinition* Item = Slot.Item.Get();
	if (!Item) return;

	// Read before any effect is applied, so that the difference below is only what this item adds.
	const float OldMax = Unit->GetMaxHealth();
	if (!Item->Stats.IsZero()) Slot.StatsEffectHandle = ApplyStatsEffect(AbilitySystem, Item->Stats);
	if (const UGameplayEffect* Passive = Item->PassiveEffect.GetDefaultObject())
		Slot.PassiveEffectHandle = AbilitySystem->ApplyGameplayEffectToSelf(Passive, 1.f, AbilitySystem->MakeEffectContext());
	// Loose counts add up, so a tag two held items give stays until both have left the active row.
	for (const FGameplayTag& Tag : Item->PassiveTags) AbilitySystem->AddLooseGameplayTag(Tag);
	if (Item->ActiveAbility)
	{
		// The ability is bound to the slot's position rather than to the item. IsSlotBusy builds
		// the cooldown tag from the same number.
		const FGameplayAbilitySpecHandle Handle = AbilitySystem->GiveAbility(
			FGameplayAbilitySpec(TSubclassOf<UGameplayAbility>(Item->ActiveAbility.Get()), 1, AVornUnitBase::FirstItemAbilitySlot + SlotIndex));
		Slot.AbilityHandle = Handle.IsValid() ? Handle.Get() : -1;
	}
	// Buying health tops the current health up by the same amount.
	const float NewMax = Unit->GetMaxHealth();
	if (NewMax > OldMax) Unit->Heal(NewMax - OldMax, nullptr);
}

// Must run while the slot still holds its item, because the tags to take back come from the item's
// definition. The handles are cleared too, so a repeated call does not remove an effect or ability
// twice, but the tags would be taken off again.
void UVornInventoryComponent::RemoveSlotEffects(int32 SlotIndex)
{
	AVornUnitBase* Unit = GetOwnerUnit();
	UAbilitySystemComponent* AbilitySystem = GetOwnerAbilitySystem();
	if (!Unit || !IsValidSlot(SlotIndex) || !AbilitySystem) return;
	FVornItemSlot& Slot = Slots[SlotIndex];
	const UVornItemDefinition* Item = Slot.Item.Get();
	if (!Item) return;

	if (Slot.StatsEffectHandle.IsValid()) AbilitySystem->RemoveActiveGameplayEffect(Slot.StatsEffectHandle);
	Slot.StatsEffectHandle = FActiveGameplayEffectHandle();
	if (Slot.PassiveEffectHandle.IsValid()) AbilitySystem->RemoveActiveGameplayEffect(Slot.PassiveEffectHandle);
	Slot.PassiveEffectHandle = FActiveGameplayEffectHandle();
	if (const FGameplayAbilitySpec* Spec = FindSpecByRawHandle(AbilitySystem, Slot.AbilityHandle))
	{
		// Copied first, because clearing the ability may destroy the spec that holds the handle.
		const FGameplayAbilitySpecHandle Handle = Spec->Handle;
		AbilitySystem->ClearAbility(Handle);
	}
	Slot.AbilityHandle = -1;
	// Only the active row was given tags. Taking them for a backpack item would lower the count
	// that another, active item with the same tag still needs.
	if (IsActiveSlot(SlotIndex))
		for (const FGameplayTag& Tag : Item->PassiveTags) AbilitySystem->RemoveLooseGameplayTag(Tag);
	// Selling health lowers current health only as far as the new maximum; energy is left as it is.
	if (Unit->GetHealth() > Unit->GetMaxHealth())
		AbilitySystem->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), Unit->GetMaxHealth());
}

// Busy means that the slot's ability is running or its cooldown tag is still present. A backpack
// slot is never busy.
bool UVornInventoryComponent::IsSlotBusy(int32 SlotIndex) const
{
	if (!IsActiveSlot(SlotIndex) || !GetOwnerUnit()) return false;
	UAbilitySystemComponent* AbilitySystem = GetOwnerAbilitySystem();
	if (!AbilitySystem) return false;
	if (const FGameplayAbilitySpec* Spec = FindSpecByRawHandle(AbilitySystem, Slots[SlotIndex].AbilityHandle); Spec && Spec->IsActive())
		return true;
	return AbilitySystem->HasMatchingGameplayTag(UVornGameplayAbility::GetCooldownTagForSlot(AVornUnitBase::FirstItemAbilitySlot + SlotIndex));
}

// Both slots give up their effects before the swap, while each still holds the item its handles
// belong to; afterwards each item gets what its new position allows, which is nothing in the
// backpack. Busy slots are not checked here: callers must do that, since clearing an ability would
// cut off a running use.
bool UVornInventoryComponent::ExchangeSlots(int32 A, int32 B)
{
	if (!GetAuthorityUnit() || !IsValidSlot(A) || !IsValidSlot(B) || A == B) return false;
	RemoveSlotEffects(A);
	RemoveSlotEffects(B);
	std::swap(Slots[A], Slots[B]);
	ApplySlotEffects(A);
	ApplySlotEffects(B);
	OnInventoryChanged.Broadcast();
	return true;
}

// ---- The purchase rule ---------------------------------------------------------------------------------------------

int32 UVornInventoryComponent::ComputePurchase(const UVornItemDefinition* Item, TArray<int32>& OutSlotsToConsume,
	TArray<int32>& OutStashToConsume) const
{
	// The lists receive indexes into Slots and Stash, valid only until either changes. Nothing is
	// consumed here.
	OutSlotsToConsume.clear();
	OutStashToConsume.clear();
	if (!Item) return 0;
	// With a Cost of 500 and two equal components of total cost 300, holding one gives 500 + 300 =
	// 800 and lists the held one; holding both gives 500.
	int64 Price = Item->Cost;
	for (const TObjectPtr<UVornItemDefinition>& Entry : Item->Components)
	{
		const UVornItemDefinition* Component = Entry.Get();
		if (!Component) continue;
		// A held component pays for itself: first from the slots, then from the stash.
		if (const int32 Slot = FindStackSlot(Component, OutSlotsToConsume); Slot != -1)
		{
			OutSlotsToConsume.push_back(Slot);
			continue;
		}
		bool bFromStash = false;
		for (int32 Index = 0; Index < static_cast<int32>(Stash.size()); ++Index)
			if (Stash[Index].Get() == Component &&
				std::find(OutStashToConsume.begin(), OutStashToConsume.end(), Index) == OutStashToConsume.end())
			{
				OutStashToConsume.push_back(Index);
				bFromStash = true;
				break;
			}
		// Only direct components are matched. A missing one adds its whole total cost, even if
		// some of its own parts are held.
		if (!bFromStash) Price += Component->GetTotalCost();
	}
	return static_cast<int32>(std::min<int64>(Price, INT32_MAX));
}

// All refusals come before the first change: gold is spent only after the checks, and components
// are taken only once SpendGold has succeeded. OutText is not filled when an argument or authority
// is missing or when SpendGold itself fails.
bool UVornInventoryComponent::BuyItem(UVornItemDefinition* Item, AVornPlayerState* PlayerState, FString& OutText)
{
	AVornUnitBase* Unit = GetAuthorityUnit();
	if (!Unit || !Item || !PlayerState) return false;
	if (!Unit->IsAlive())
	{
		OutText = "Comandante morto";
		return false;
	}
	if (Item->bNotForSale)
	{
		OutText = Printf("%s nao se compra: e premio do Hangar de Drones", Item->DisplayName.c_str());
		return false;
	}
	if (Item->bAppliesOnPurchase && PlayerState->GetPurchasedUpgradeTags().HasAll(Item->PassiveTags))
	{
		// An upgrade without tags therefore always reads as bought.
		OutText = Printf("Ja comprado: %s", Item->DisplayName.c_str());
		return false;
	}

	TArray<int32> SlotsToConsume, StashToConsume;
	const int32 Price = ComputePurchase(Item, SlotsToConsume, StashToConsume);
	const AVornShop* Shop = AVornShop::FindShopForPurchase(GetWorld(), Unit->GetActorLocation(), Unit->GetTeam(), Item);
	if (!Shop && Item->bSecretShop)
	{
		OutText = "So no Mercador";
		return false;
	}
	// Charges are added to a stack only at a shop. Elsewhere even a stackable item goes to the
	// stash as a new entry.
	const int32 StackSlot = Item->bStackable && Shop ? FindStackSlot(Item, {}) : -1;
	// Away from a shop the inventory is never full: the item goes to the stash.
	if (!Item->bAppliesOnPurchase && StackSlot == -1 && Shop && SlotsToConsume.empty() && FindFreeSlot() == -1)
	{
		OutText = "Inventario cheio";
		return false;
	}
	if (PlayerState->GetGold() < Price)
	{
		OutText = Printf("Ouro insuficiente (%d)", Price);
		return false;
	}
	if (!PlayerState->SpendGold(Price)) return false;

	// Components leave before the new item is placed, so a full inventory can still take it: the
	// check above lets a purchase through when it consumes at least one slot.
	for (const int32 Slot : SlotsToConsume)
	{
		RemoveSlotEffects(Slot);
		Slots[Slot].Reset();
	}
	// Highest index first, so that erasing does not shift the entries still to go. For indexes 1
	// and 3, erasing 1 first would make 3 point at the entry that used to be 4.
	std::sort(StashToConsume.begin(), StashToConsume.end(), std::greater<int32>());
	for (const int32 Index : StashToConsume) Stash.erase(Stash.begin() + Index);

	const float Now = GetNow();
	const char* Where = "para o Stash";
	if (Item->bAppliesOnPurchase)
	{
		PlayerState->AddPurchasedUpgradeTags(Item->PassiveTags);
		Where = "upgrade";
	}
	else if (StackSlot != -1)
	{
		Slots[StackSlot].Charges += Item->MaxCharges;
		// The new stamp makes the whole stack fresh again, but GetSellRefund still pays in full
		// for at most one purchase of charges.
		Slots[StackSlot].PurchaseServerTime = Now;
		Where = "cargas";
	}
	else if (Shop)
	{
		// The gold is already spent, so an item that finds no slot is kept in the stash instead of
		// being lost.
		if (!PlaceItem(Item, Now)) Stash.push_back(Item);
		Where = "na loja";
	}
	else
		Stash.push_back(Item);

	VORN_LOG(LogVorn, Log, "%s comprou %s por %d (%s)", PlayerState->GetPlayerName().c_str(), Item->DisplayName.c_str(), Price, Where);
	OnInventoryChanged.Broadcast();
	return true;
}

bool UVornInventoryComponent::SellItem(int32 SlotIndex, AVornPlayerState* PlayerState, FString& OutText)
{
	AVornUnitBase* Unit = GetAuthorityUnit();
	if (!Unit || !PlayerState || !IsValidSlot(SlotIndex) || !Slots[SlotIndex].Item) return false;
	if (!AVornShop::FindServingShopInRange(GetWorld(), Unit->GetActorLocation(), Unit->GetTeam()))
	{
		OutText = "Botao direito vende o item: so perto de uma loja";
		return false;
	}
	// The refund and the log line both read the slot, so they come before it is emptied.
	const int32 Refund = GetSellRefund(SlotIndex);
	VORN_LOG(LogVorn, Log, "%s vendeu %s por %d", PlayerState->GetPlayerName().c_str(), Slots[SlotIndex].Item->DisplayName.c_str(), Refund);
	RemoveSlotEffects(SlotIndex);
	Slots[SlotIndex].Reset();
	PlayerState->AddGold(Refund, true);
	OnInventoryChanged.Broadcast();
	return true;
}

bool UVornInventoryComponent::SwapSlots(int32 From, int32 To, FString& OutText)
{
	if (!IsValidSlot(From)) return false;
	// A To of -1 asks for a place in the active row for a backpack item: an empty slot if there is
	// one, otherwise the highest idle one, whose item then goes to the backpack in exchange.
	if (To == -1)
	{
		if (From < FirstBackpackSlot || !Slots[From].Item) return false;
		To = FindEmptyActiveSlot();
		if (To == -1) To = FindIdleActiveSlotFromTop();
		if (To == -1)
		{
			OutText = "Sem espaco: todos os itens estao em uso ou em recarga";
			return false;
		}
	}
	else if (!IsValidSlot(To) || To == From)
		return false;
	// Cooldown tags belong to the slot position, so a swap during a cooldown would part the item
	// from it. An empty target slot whose cooldown still runs is refused as well.
	if (IsSlotBusy(From) || IsSlotBusy(To))
	{
		OutText = "Item em uso ou em recarga: espere para trocar";
		return false;
	}
	return ExchangeSlots(From, To);
}

// ---- Gifts, the courier and charges --------------------------------------------------------------------------------

bool UVornInventoryComponent::GiveItem(UVornItemDefinition* Item)
{
	const AVornUnitBase* Unit = GetAuthorityUnit();
	if (!Unit || !Item) return false;
	// Only stacks in the active row are topped up; one in the backpack is passed over and the gift
	// takes an active slot of its own. The stack keeps its purchase time.
	if (Item->bStackable)
		for (int32 Index = 0; Index < ActiveSlotCount; ++Index)
			if (Slots[Index].Item.Get() == Item)
			{
				Slots[Index].Charges += Item->MaxCharges;
				OnInventoryChanged.Broadcast();
				return true;
			}
	int32 Target = FindEmptyActiveSlot();
	if (Target == -1)
	{
		// The highest idle active item makes room by moving to the backpack.
		int32 Backpack = -1;
		for (int32 Index = FirstBackpackSlot; Index < SlotCount && Backpack == -1; ++Index)
			if (!Slots[Index].Item) Backpack = Index;
		const int32 Active = FindIdleActiveSlotFromTop();
		// Needs both a free backpack slot and an idle active item, otherwise the gift is refused
		// with nothing changed. After the exchange the active slot is empty and ready for the new
		// item. The exchange broadcasts too, so listeners hear of two changes.
		if (Backpack == -1 || Active == -1 || !ExchangeSlots(Active, Backpack)) return false;
		Target = Active;
	}
	FVornItemSlot& Slot = Slots[Target];
	Slot.Item = Item;
	Slot.Charges = Item->MaxCharges;
	Slot.PurchaseServerTime = GetNow();
	ApplySlotEffects(Target);
	VORN_LOG(LogVorn, Log, "%s recebeu %s no slot %d", Unit->GetName().c_str(), Item->DisplayName.c_str(), Target);
	OnInventoryChanged.Broadcast();
	return true;
}

// Stricter than GiveItem, which can also make room by moving an item to the backpack, so false
// here does not mean that a gift would fail. With a null Item only an empty active slot counts.
bool UVornInventoryComponent::HasRoomFor(const UVornItemDefinition* Item) const
{
	for (int32 Index = 0; Index < ActiveSlotCount; ++Index)
	{
		const UVornItemDefinition* Held = Slots[Index].Item.Get();
		if (!Held || (Item && Item->bStackable && Held == Item)) return true;
	}
	return false;
}

// Empties the stash and hands its non-null items over; the caller now holds the only list of them
// and must deliver them or return them with AddToStash.
TArray<UVornItemDefinition*> UVornInventoryComponent::TakeStash()
{
	TArray<UVornItemDefinition*> Result = GetStash();
	Stash.clear();
	OnInventoryChanged.Broadcast();
	return Result;
}

void UVornInventoryComponent::AddToStash(const TArray<UVornItemDefinition*>& Items)
{
	for (UVornItemDefinition* Item : Items)
		if (Item) Stash.push_back(Item);
	OnInventoryChanged.Broadcast();
}

// Items is changed in place: what was placed is erased and what remains had no room. With A, B, C
// and two free slots, and no stacking, C and then B are placed and A is left. Going backwards also
// keeps the indexes still to visit valid while entries are erased.
void UVornInventoryComponent::ReceiveItems(TArray<UVornItemDefinition*>& Items)
{
	const float Now = GetNow();
	// From the last entry to the first: later entries are placed first, and what does not fit keeps its order.
	for (int32 Index = static_cast<int32>(Items.size()) - 1; Index >= 0; --Index)
		if (UVornItemDefinition* Item = Items[Index]; Item && PlaceItem(Item, Now)) Items.erase(Items.begin() + Index);
	OnInventoryChanged.Broadcast();
}

void UVornInventoryComponent::ConsumeCharge(int32 SlotIndex)
{
	if (!GetAuthorityUnit() || !IsValidSlot(SlotIndex)) return;
	FVornItemSlot& Slot = Slots[SlotIndex];
	const UVornItemDefinition* Item = Slot.Item.Get();
	if (!Item || !Item->bConsumable) return;
	Slot.Charges = std::max(Slot.Charges - 1, 0);
	// The slot is emptied on the next tick and not here, because RemoveSlotEffects clears the
	// slot's ability, which may be the very one spending this charge.
	if (Slot.Charges == 0)
		if (UWorld* World = GetWorld())
			PurgeTimer = World->GetTimerManager().SetTimerForNextTick(FTimerDelegate::CreateUObject(this, &UVornInventoryComponent::PurgeSpentConsumables));
	OnInventoryChanged.Broadcast();
}

// Goes through all slots, so one run clears every consumable that has reached 0 by then. One that
// was topped up before the timer fired has charges again and stays.
void UVornInventoryComponent::PurgeSpentConsumables()
{
	UAbilitySystemComponent* AbilitySystem = GetOwnerAbilitySystem();
	bool bKept = false;
	for (int32 Index = 0; Index < SlotCount; ++Index)
	{
		FVornItemSlot& Slot = Slots[Index];
		const UVornItemDefinition* Item = Slot.Item.Get();
		if (!Item || !Item->bConsumable || Slot.Charges >= 1) continue;
		// A channelled or running last use completes before the slot empties.
		if (const FGameplayAbilitySpec* Spec = FindSpecByRawHandle(AbilitySystem, Slot.AbilityHandle); Spec && Spec->IsActive())
		{
			bKept = true;
			continue;
		}
		RemoveSlotEffects(Index);
		Slot.Reset();
	}
	// One retry covers all slots still in use. It does not loop by itself; each run sets the next
	// one, until no spent item has a running ability.
	if (bKept)
		if (UWorld* World = GetWorld())
			World->GetTimerManager().SetTimer(PurgeTimer, FTimerDelegate::CreateUObject(this, &UVornInventoryComponent::PurgeSpentConsumables),
				PurgeRetrySeconds, false);
	OnInventoryChanged.Broadcast();
}
