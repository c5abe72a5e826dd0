// AVornBotController: shopping. A bot buys wherever its commander stands, from a wish list chosen by
// its commander's class, and keeps a few consumables in reserve beside it.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornCommanderDroneOperator.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/Units/VornCourierDrone.h"

#include <algorithm>

namespace
{
	const FName Bandage("bandagem");

	// Null entries are passed over, so a list of slots with empty places can be handed in as it
	// is.
	bool HasItemId(const TArray<UVornItemDefinition*>& Items, FName ItemId)
	{
		return std::any_of(Items.begin(), Items.end(), [&](const UVornItemDefinition* Item) { return Item && Item->ItemId == ItemId; });
	}

	// Items bought but not yet in the commander's slots: the stash and what the courier carries over.
	TArray<UVornItemDefinition*> GetPendingItems(const AVornPlayerState* State, const UVornInventoryComponent* Inventory)
	{
		// Inventory is used unchecked, so callers must pass a valid one. A missing State or
		// courier only leaves the cargo out.
		TArray<UVornItemDefinition*> Items = Inventory->GetStash();
		if (const AVornCourierDrone* Courier = State ? Cast<AVornCourierDrone>(State->GetCourier()) : nullptr)
		{
			const TArray<UVornItemDefinition*> Cargo = Courier->GetCargo();
			Items.insert(Items.end(), Cargo.begin(), Cargo.end());
		}
		return Items;
	}
}

// The order of a list is the order of purchase, walked by ShopListIndex. The walk goes by
// position, so an id listed twice, such as fuzil_barato for the sniper, is tried twice. ThinkTick
// calls this as long as ShopList is empty.
void AVornBotController::InitShopList(const AVornUnitBase* Commander)
{
	static const char* const Sniper[] = {"bandagem", "fuzil_barato", "botas_lama", "mira_optica", "botas_taticas", "fuzil_barato", "fuzil_batalha",
		"placa_ceramica", "colete_leve", "blindagem_emp", "bateria_extra", "uplink_satelite", "supressor"};
	static const char* const Drones[] = {"bandagem", "bateria_extra", "botas_lama", "botas_taticas", "kit_jammer", "placa_ceramica", "colete_leve",
		"colete_refletor", "kit_sobrevivencia", "coturnos_assalto", "fuzil_barato", "uplink_satelite", "blindagem_emp"};
	static const char* const Engineer[] = {"bandagem", "colete_leve", "botas_lama", "placa_ceramica", "colete_refletor", "botas_taticas",
		"fuzil_barato", "armamento_pesado", "bateria_extra", "kit_jammer", "placa_ceramica", "blindagem_emp"};
	static const char* const Medic[] = {"bandagem", "bateria_extra", "botas_lama", "kit_sobrevivencia", "botas_taticas", "coturnos_assalto",
		"placa_ceramica", "colete_leve", "colete_refletor", "fuzil_barato", "blindagem_emp"};
	static const char* const Assault[] = {"bandagem", "botas_lama", "colete_leve", "placa_ceramica", "colete_refletor", "botas_taticas",
		"fuzil_barato", "armamento_pesado", "placa_ceramica", "blindagem_emp", "fuzil_barato", "fuzil_batalha"};
	// The list comes in as a reference to an array, which keeps its length for the range loop; a
	// plain pointer would lose it.
	auto Fill = [this](const auto& Ids) {
		ShopList.clear();
		for (const char* Id : Ids) ShopList.push_back(FName(Id));
	};
	// The first matching class decides, and a commander of none of these classes gets the Assault
	// list.
	if (Cast<AVornCommanderSniper>(Commander)) Fill(Sniper);
	else if (Cast<AVornCommanderDroneOperator>(Commander)) Fill(Drones);
	else if (Cast<AVornCommanderEngineer>(Commander)) Fill(Engineer);
	else if (Cast<AVornCommanderMedic>(Commander)) Fill(Medic);
	else Fill(Assault);
}

// Tells UpdateShopping whether to wait at an entry or give it up. It compares the text that
// BuyItem left in Reason, so a change in that wording must be repeated here; the gold refusal is
// matched by its beginning only.
bool AVornBotController::IsTransientShopRefusal(const AVornPlayerState* State, const UVornInventoryComponent* Inventory, const FString& Reason)
{
	// A full inventory clears once the stash and the courier's cargo are delivered; a dead commander
	// revives and gold comes in. Every other refusal stays for the match.
	if (Reason == "Comandante morto" || Reason.rfind("Ouro insuficiente", 0) == 0) return true;
	// With nothing on its way, a full inventory counts as lasting and the list moves on.
	return Reason == "Inventario cheio" && !GetPendingItems(State, Inventory).empty();
}

// One shopping step: bandages, then reserve items, then the wish list. All three draw on the same
// gold, so the earlier ones can delay a wish-list purchase.
void AVornBotController::UpdateShopping(AVornPlayerState* State, AVornUnitBase* Commander)
{
	const float Time = Now();
	if (Time < NextShopTime) return;
	// Set before the checks below, so a step that cannot buy also waits four seconds.
	NextShopTime = Time + 4.f;
	const UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(this);
	UVornInventoryComponent* Inventory = Commander ? Commander->GetInventory() : nullptr;
	if (!State || !Economy || !Inventory) return;

	// Bandages early on, counting those already bought but still on their way.
	if (BandagesBought < 3 && State->GetPlayerLevel() < 10 && FindItemSlot(Commander, Bandage) == -1
		&& !HasItemId(GetPendingItems(State, Inventory), Bandage) && State->GetGold() >= 50)
	{
		// The counter grows only when the purchase succeeds. A refused bandage can be tried again
		// on a later step and does not use up one of the three.
		FString Reason;
		if (UVornItemDefinition* Item = Economy->FindItem(Bandage); Item && Inventory->BuyItem(Item, State, Reason)) ++BandagesBought;
	}
	// The list opens with the bandage entry, which the loop below skips, so an index of 2 means
	// one real entry has been dealt with.
	if (ShopListIndex >= 2) TryBuyReserveItem(State, Commander, FName("ordem_retorno"));
	if (Cast<AVornCommanderDroneOperator>(Commander) || Cast<AVornCommanderMedic>(Commander)) TryBuyReserveItem(State, Commander, FName("racao_energia"));
	if (Difficulty == EVornBotDifficulty::Hard && Time >= NextObserverDroneTime) TryBuyReserveItem(State, Commander, FName("drone_observador"));

	// A step handles at most three entries, skipped ones included: on the first step the bandage
	// takes one turn and leaves two for purchases.
	for (int32 Entry = 0; Entry < 3 && ShopListIndex < static_cast<int32>(ShopList.size()); ++Entry)
	{
		UVornItemDefinition* Item = Economy->FindItem(ShopList[ShopListIndex]);
		// An id the economy does not know is stepped over, or it would block everything behind it.
		// Bandages have their own rule above.
		if (!Item || Item->ItemId == Bandage)
		{
			++ShopListIndex;
			continue;
		}
		// The bot saves for this entry and does not jump ahead to a cheaper one, which keeps the
		// list's order.
		if (State->GetGold() < Inventory->GetPurchasePrice(Item)) return;
		FString Reason;
		if (Inventory->BuyItem(Item, State, Reason))
		{
			VORN_LOG(LogVorn, Verbose, "Bot %d comprou %s (ouro restante %d)", BotIndex, Item->ItemId.ToString().c_str(), State->GetGold());
		}
		else
		{
			VORN_LOG(LogVorn, Verbose, "Bot %d nao comprou %s: %s", BotIndex, Item->ItemId.ToString().c_str(), Reason.c_str());
			// The same entry is tried again on a later step.
			if (IsTransientShopRefusal(State, Inventory, Reason)) return;
		}
		// Reached after a purchase and after a lasting refusal alike, so a refused entry is not
		// tried again.
		++ShopListIndex;
	}
}

// Buys one ItemId when none is held or stashed and there is room to spare. False covers every
// other outcome, from a missing inventory to a refused purchase.
bool AVornBotController::TryBuyReserveItem(AVornPlayerState* State, AVornUnitBase* Commander, FName ItemId)
{
	UVornInventoryComponent* Inventory = Commander ? Commander->GetInventory() : nullptr;
	const UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(this);
	if (!State || !Inventory || !Economy) return false;
	TArray<UVornItemDefinition*> Held;
	// The item is looked for in nine slots, while free room is counted in the first six only.
	for (int32 Slot = 0; Slot < 9; ++Slot) Held.push_back(Inventory->GetItem(Slot));
	const TArray<UVornItemDefinition*> Stash = Inventory->GetStash();
	if (HasItemId(Held, ItemId) || HasItemId(Stash, ItemId)) return false;
	int32 Free = 0;
	for (int32 Slot = 0; Slot < 6; ++Slot) Free += Inventory->GetItem(Slot) ? 0 : 1;
	// Stashed items will claim free slots, so they are subtracted first. Four free and two stashed
	// leave 2 and the purchase goes on; three free and two stashed leave 1 and it stops. One slot
	// thus stays open for the wish list.
	if (std::max(Free - static_cast<int32>(Stash.size()), 0) <= 1) return false;
	UVornItemDefinition* Item = Economy->FindItem(ItemId);
	if (!Item || State->GetGold() < Inventory->GetPurchasePrice(Item)) return false;
	FString Reason;
	if (!Inventory->BuyItem(Item, State, Reason))
	{
		VORN_LOG(LogVorn, Verbose, "Bot %d nao comprou %s: %s", BotIndex, ItemId.ToString().c_str(), Reason.c_str());
		return false;
	}
	VORN_LOG(LogVorn, Verbose, "Bot %d comprou %s de reserva (ouro restante %d)", BotIndex, ItemId.ToString().c_str(), State->GetGold());
	return true;
}

// Returns the first of the six slots holding ItemId. A missing commander or inventory gives -1
// too, the same as an absent item.
int32 AVornBotController::FindItemSlot(const AVornUnitBase* Commander, FName ItemId) const
{
	const UVornInventoryComponent* Inventory = Commander ? Commander->GetInventory() : nullptr;
	if (!Inventory) return -1;
	for (int32 Slot = 0; Slot < 6; ++Slot)
	{
		const UVornItemDefinition* Item = Inventory->GetItem(Slot);
		if (Item && Item->ItemId == ItemId) return Slot;
	}
	return -1;
}
