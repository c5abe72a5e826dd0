// Buying, selling, swapping, gifts and the courier's hand-over, as the player and the log see them.
#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/VornGameplayTags.h"
#include "VornEconomyTestWorld.h"

namespace
{
	// Exercises the inventory component directly on the server side, with a small catalog and
	// shops supplied by the base fixture. A test spawns a holder at a chosen place, arranges slots
	// and stash, calls the component, and then reads back gold, slots, answer text and log. Slots
	// 0 to 5 are the active row and 6 to 8 the backpack; an active slot's cooldown tag is numbered
	// 10 plus the slot. Table tests destroy their unit after each case, so nothing held carries
	// over to the next.
	class VornInventory : public FVornEconomyTestWorld
	{
	protected:
		// Writes an empty slot as "-", so the whole row can be compared in one check and an item
		// in an unexpected slot shows up.
		TArray<FString> SlotIds(const UVornInventoryComponent* Inv) const
		{
			TArray<FString> Ids;
			for (const FVornItemSlot& Slot : Inv->GetSlots()) Ids.push_back(Slot.Item ? Slot.Item->ItemId.ToString() : "-");
			return Ids;
		}
		// Writes the slot directly, past the rules for gold, shops and room. Only the item and its
		// charges are set, so a test that depends on the purchase time must use GiveItem or
		// BuyItem instead.
		void Put(UVornInventoryComponent* Inv, int32 Slot, const char* ItemId)
		{
			Inv->Slots[Slot].Item = Item(ItemId);
			Inv->Slots[Slot].Charges = Item(ItemId)->MaxCharges;
		}
	};
}

TEST_F(VornInventory, BuyRulesAnswerWithTheirTextsAndTakeGoldOnlyOnSuccess)
{
	struct FCase
	{
		const char* Name;
		const char* ItemId;
		int32 Gold;
		FVector Where;
		// How many slots are filled before the buy.
		int32 Filled;
		bool bDead;
		bool bOk;
		// The expected refusal; a successful buy must leave the caller's text as it was.
		const char* Text;
		int32 GoldAfter;
		// The place named in the purchase log line, or null when no purchase may be logged.
		const char* LogWhere;
	};
	// Starting gold mostly equals the price, so success ends at 0 and 299 for the 300-gold item is
	// one short. A full inventory refuses at the shop but not away from it, since a stash delivery
	// needs no slot. The upgrade costs 200, hence 250 to 50, and goes through with nine slots full
	// and no shop near.
	const FCase Cases[] = {
		{"at the shop", "a", 300, MainShopAt, 0, false, true, "", 0, "na loja"},
		{"exact gold is enough", "thousand", 1000, MainShopAt, 0, false, true, "", 0, "na loja"},
		{"one gold short", "a", 299, MainShopAt, 0, false, false, "Ouro insuficiente (300)", 299, nullptr},
		{"dead commander", "a", 300, MainShopAt, 0, true, false, "Comandante morto", 300, nullptr},
		{"the hangar prize", "prize", 900, MainShopAt, 0, false, false, "Premio nao se compra: e premio do Hangar de Drones", 900, nullptr},
		{"secret item at the main shop", "secret", 900, MainShopAt, 0, false, false, "So no Mercador", 900, nullptr},
		{"secret item away from shops", "secret", 900, AwayFromShops, 0, false, false, "So no Mercador", 900, nullptr},
		{"secret item at the merchant", "secret", 500, SecretShopAt, 0, false, true, "", 0, "na loja"},
		{"all nine slots full at the shop", "a", 300, MainShopAt, 9, false, false, "Inventario cheio", 300, nullptr},
		{"all nine slots full away: the stash", "a", 300, AwayFromShops, 9, false, true, "", 0, "para o Stash"},
		{"six active slots full: the backpack", "a", 300, MainShopAt, 6, false, true, "", 0, "na loja"},
		{"side shop does not sell it: the stash", "b", 200, SideShopAt, 0, false, true, "", 0, "para o Stash"},
		{"side shop item at the side shop", "side", 100, SideShopAt, 0, false, true, "", 0, "na loja"},
		{"an upgrade takes no slot", "upgrade", 250, AwayFromShops, 9, false, true, "", 50, "upgrade"},
		{"an upgrade without tags reads as bought", "empty_upgrade", 250, MainShopAt, 0, false, false, "Ja comprado: Melhoria Vazia", 250, nullptr},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		// Without this, a purchase logged by an earlier case could satisfy or break the log check
		// of a later one.
		Log.Clear();
		AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, C.Where, C.Gold);
		UVornInventoryComponent* Inv = Inventory(Unit);
		FillSlots(Inv, C.Filled);
		if (C.bDead) Unit->bIsDead = true;
		FString Text = "untouched";
		EXPECT_EQ(Inv->BuyItem(Item(C.ItemId), Owner(Unit), Text), C.bOk);
		EXPECT_EQ(Text, C.bOk ? FString("untouched") : FString(C.Text));
		EXPECT_EQ(Owner(Unit)->GetGold(), C.GoldAfter);
		// The logged price is worked out from the gold spent, such as 250 - 50 = 200 for the
		// upgrade. For a refusal only the verb is searched, so a purchase line with any wording
		// after it would fail the case.
		const FString Bought = C.LogWhere ? Printf("%s comprou %s por %d (%s)", Owner(Unit)->GetPlayerName().c_str(),
			Item(C.ItemId)->DisplayName.c_str(), C.Gold - C.GoldAfter, C.LogWhere) : FString("comprou");
		EXPECT_EQ(Log.Contains(Bought), C.LogWhere != nullptr);
		// A refusal must leave the item in neither the slots nor the stash. The filler item
		// differs from the ones refused here, so the count starts at zero.
		if (!C.bOk) { EXPECT_EQ(Inv->CountItem(Item(C.ItemId)) + static_cast<int32>(Inv->GetStash().size()), 0); }
		Unit->Destroy();
	}
}

TEST_F(VornInventory, UnreliableGoldIsSpentFirstAndUpgradesAreKeptByThePlayer)
{
	// The 100 gold here is reliable and the next line adds 150 unreliable. The price of 200 takes
	// all 150 first and then 50 of the reliable gold, leaving 50.
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt, 100);
	Owner(Unit)->AddGold(150, false);
	FString Text;
	ASSERT_TRUE(Inventory(Unit)->BuyItem(Item("upgrade"), Owner(Unit), Text));
	EXPECT_EQ(Owner(Unit)->GetUnreliableGold(), 0);
	EXPECT_EQ(Owner(Unit)->GetReliableGold(), 50);
	EXPECT_TRUE(Owner(Unit)->HasPurchasedUpgrade(TAG_Item_FlyingCourier));
	// With 550 gold the second refusal can only come from already owning the upgrade.
	Owner(Unit)->AddGold(500, true);
	EXPECT_FALSE(Inventory(Unit)->BuyItem(Item("upgrade"), Owner(Unit), Text));
	EXPECT_EQ(Text, "Ja comprado: Melhoria");
	EXPECT_EQ(Owner(Unit)->GetGold(), 550);
}

TEST_F(VornInventory, RecipesConsumeHeldDirectComponentsAndChargeMissingOnesInFull)
{
	struct FCase
	{
		const char* Name;
		const char* Target;
		// Slot index and item id of what the unit holds before buying.
		TArray<std::pair<int32, const char*>> Held;
		TArray<const char*> Stashed;
		int32 Price;
		TArray<FString> SlotsAfter;
		size_t StashAfter;
	};
	const TArray<FString> Empty(9, "-");
	// Builds the expected row from the filled slots alone; the rest stay "-".
	auto With = [&Empty](std::initializer_list<std::pair<int32, const char*>> Slots) {
		TArray<FString> Ids = Empty;
		for (const auto& [Index, Id] : Slots) Ids[Index] = Id;
		return Ids;
	};
	// "big" costs 650: "a" at 300, "bb" at 250 and a fee of 100. Holding "a" leaves 350, holding
	// "bb" leaves 400, holding both leaves the fee. "two_a" costs 700, two copies of "a" and a fee
	// of 100, so one held copy leaves 400. In the last case the stash keeps only the unrelated
	// "b".
	const FCase Cases[] = {
		{"nothing held: full total cost", "big", {}, {}, 650, With({{0, "big"}}), 0},
		{"both components held", "big", {{0, "a"}, {2, "bb"}}, {}, 100, With({{0, "big"}}), 0},
		{"a component in the backpack", "big", {{7, "a"}}, {}, 350, With({{0, "big"}}), 0},
		{"a component in the stash", "big", {}, {"bb"}, 400, With({{0, "big"}}), 0},
		{"a component's own part is not matched", "big", {{1, "c"}}, {}, 650, With({{0, "big"}, {1, "c"}}), 0},
		{"two copies needed, one held", "two_a", {{3, "a"}}, {}, 400, With({{0, "two_a"}}), 0},
		{"two copies held in slot and stash", "two_a", {{3, "a"}}, {"a", "b"}, 100, With({{0, "two_a"}}), 1},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt, 1000);
		UVornInventoryComponent* Inv = Inventory(Unit);
		for (const auto& [Index, Id] : C.Held) Put(Inv, Index, Id);
		for (const char* Id : C.Stashed) Inv->Stash.push_back(Item(Id));
		// The quoted price is read before the buy, while the components are still held; afterwards
		// the same figure must have left the player's gold.
		EXPECT_EQ(Inv->GetPurchasePrice(Item(C.Target)), C.Price);
		FString Text;
		EXPECT_TRUE(Inv->BuyItem(Item(C.Target), Owner(Unit), Text)) << Text;
		EXPECT_EQ(Owner(Unit)->GetGold(), 1000 - C.Price);
		// The result lands in slot 0 even when the component came from slot 3 or 7: the first
		// empty slot is taken, not the one just freed.
		EXPECT_EQ(SlotIds(Inv), C.SlotsAfter);
		EXPECT_EQ(Inv->Stash.size(), C.StashAfter);
		Unit->Destroy();
	}
}

TEST_F(VornInventory, ARecipeIsBoughtWithEveryOtherSlotFullWhenItConsumesAHeldComponent)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt, 1000);
	UVornInventoryComponent* Inv = Inventory(Unit);
	// The component goes in before the filler, which leaves occupied slots alone. Room must
	// therefore be judged after the component is consumed: 700 less the held 300 is 400, leaving
	// 600.
	Put(Inv, 4, "a");
	FillSlots(Inv, 8);
	FString Text;
	EXPECT_TRUE(Inv->BuyItem(Item("two_a"), Owner(Unit), Text)) << Text;
	EXPECT_EQ(Inv->GetItem(4)->ItemId, FName("two_a")) << "the component's freed slot";
	EXPECT_EQ(Owner(Unit)->GetGold(), 600) << "the second copy is charged";
}

TEST_F(VornInventory, StackablesAddChargesAtTheShopAndStackOnDeliveryAway)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt, 1000);
	UVornInventoryComponent* Inv = Inventory(Unit);
	FString Text;
	ASSERT_TRUE(Inv->BuyItem(Item("potion"), Owner(Unit), Text));
	// Time must pass between the two buys, or the old and new purchase stamps would be equal and
	// the restart could not be seen.
	Advance(5.0);
	FillSlots(Inv, 8);
	ASSERT_TRUE(Inv->BuyItem(Item("potion"), Owner(Unit), Text)) << "stacking needs no free slot";
	EXPECT_EQ(Inv->GetCharges(0), 2);
	EXPECT_FLOAT_EQ(Inv->GetSlots()[0].PurchaseServerTime, static_cast<float>(Now())) << "restacking restarts the refund window";
	EXPECT_TRUE(Log.Contains("(cargas)"));

	MoveTo(Unit, AwayFromShops);
	const float Stamp = Inv->GetSlots()[0].PurchaseServerTime;
	Advance(1.0);
	// Away from a shop the potion goes to the stash even though a stack is held; it joins the
	// stack only on delivery.
	ASSERT_TRUE(Inv->BuyItem(Item("potion"), Owner(Unit), Text));
	ASSERT_EQ(Inv->GetStash().size(), 1u);
	// Taking the stash empties it and hands the entries to the caller, who must deliver or keep
	// them.
	TArray<UVornItemDefinition*> Cargo = Inv->TakeStash();
	EXPECT_FALSE(Inv->HasStash());
	// The array is changed in place: what was placed is removed, and what remains is still the
	// caller's to carry.
	Inv->ReceiveItems(Cargo);
	EXPECT_TRUE(Cargo.empty());
	EXPECT_EQ(Inv->GetCharges(0), 3);
	EXPECT_FLOAT_EQ(Inv->GetSlots()[0].PurchaseServerTime, Stamp) << "a delivered stack keeps its time";
}

TEST_F(VornInventory, DeliveryPlacesLaterEntriesFirstAndKeepsWhatDoesNotFitInOrder)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	UVornInventoryComponent* Inv = Inventory(Unit);
	FillSlots(Inv, 7);
	// Slots 7 and 8 are free. Reading from the back, "thousand" takes 7 and "side" takes 8; then
	// "c" and "a" find no room and stay in their original order, with the null entry between them.
	TArray<UVornItemDefinition*> Cargo{Item("a"), nullptr, Item("c"), Item("side"), Item("thousand")};
	Inv->ReceiveItems(Cargo);
	EXPECT_EQ(Inv->GetItem(7)->ItemId, FName("thousand"));
	EXPECT_EQ(Inv->GetItem(8)->ItemId, FName("side"));
	ASSERT_EQ(Cargo.size(), 3u);
	EXPECT_EQ(Cargo[0], Item("a"));
	EXPECT_EQ(Cargo[1], nullptr);
	EXPECT_EQ(Cargo[2], Item("c"));
	// Unlike ReceiveItems, which leaves a null entry in the cargo, AddToStash drops it.
	Inv->AddToStash({Item("a"), nullptr, Item("c")});
	EXPECT_EQ(Inv->GetStash(), (TArray<UVornItemDefinition*>{Item("a"), Item("c")}));
	// Slots and stash both count: seven fillers at 200, then 1000 and 100 in the slots, 300 and
	// 200 in the stash, 3000 in total.
	EXPECT_EQ(Inv->GetTotalValue(), 7 * 200 + 1000 + 100 + 300 + 200);
}

TEST_F(VornInventory, SellingRefundsInFullForTenSecondsThenTheFraction)
{
	struct FCase
	{
		const char* Name;
		const char* ItemId;
		int32 Charges;
		double Wait;
		int32 Refund;
	};
	// The late fraction is one half, and 10.0 s still counts as fresh. "charges3" costs 150: two
	// of three charges give 100 fresh and 50 late. "odd" costs 125, and its half of 62.5 becomes
	// 63. Waits such as 10.125 are exact in binary, so rounding cannot push a case over the limit.
	const FCase Cases[] = {
		{"fresh at exactly 10 s", "thousand", 1, 10.0, 1000},
		{"just after 10 s", "thousand", 1, 10.125, 500},
		{"12 s after", "thousand", 1, 12.0, 500},
		{"two of three charges, fresh", "charges3", 2, 1.0, 100},
		{"two of three charges, late", "charges3", 2, 20.0, 50},
		{"a stack of three single charges, fresh", "potion", 3, 0.0, 100},
		{"62.5 rounds up", "odd", 1, 11.0, 63},
		{"the hangar prize sells from its total cost", "prize", 1, 11.0, 200},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		Log.Clear();
		AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt);
		UVornInventoryComponent* Inv = Inventory(Unit);
		// GiveItem stamps the purchase time, which the refund window is counted from; Put would
		// not.
		ASSERT_TRUE(Inv->GiveItem(Item(C.ItemId)));
		Inv->Slots[0].Charges = C.Charges;
		Advance(C.Wait);
		// The quoted refund must match what the sale then pays, and it is paid as reliable gold.
		EXPECT_EQ(Inv->GetSellRefund(0), C.Refund);
		FString Text;
		ASSERT_TRUE(Inv->SellItem(0, Owner(Unit), Text));
		EXPECT_EQ(Owner(Unit)->GetReliableGold(), C.Refund);
		EXPECT_EQ(Inv->GetItem(0), nullptr);
		EXPECT_TRUE(Log.Contains(Printf("%s vendeu %s por %d", Owner(Unit)->GetPlayerName().c_str(), Item(C.ItemId)->DisplayName.c_str(), C.Refund)));
		Unit->Destroy();
	}
}

TEST_F(VornInventory, SellingNeedsAShopThatServesTheTeamNotOneThatSellsTheItem)
{
	struct FCase
	{
		const char* Name;
		EVornTeam Team;
		FVector Where;
		bool bOk;
	};
	const FCase Cases[] = {
		{"own main shop", EVornTeam::West, MainShopAt, true},
		{"side shop, item it does not sell", EVornTeam::West, SideShopAt, true},
		{"merchant", EVornTeam::East, SecretShopAt, true},
		{"the other team's main shop", EVornTeam::East, MainShopAt, false},
		{"away from every shop", EVornTeam::West, AwayFromShops, false},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Name);
		AVornUnitBase* Unit = SpawnHolder(C.Team, C.Where);
		UVornInventoryComponent* Inv = Inventory(Unit);
		// Slot 8 is in the backpack, so the passing cases also show that an item can be sold from
		// there.
		Put(Inv, 8, "b");
		FString Text;
		EXPECT_EQ(Inv->SellItem(8, Owner(Unit), Text), C.bOk);
		EXPECT_EQ(Text, C.bOk ? FString() : FString("Botao direito vende o item: so perto de uma loja"));
		EXPECT_EQ(Owner(Unit)->GetGold(), C.bOk ? 200 : 0);
		Unit->Destroy();
	}
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt);
	FString Text = "untouched";
	// The unit stands at its own shop, so the place cannot be the reason. Slot 0 is a valid index
	// but empty. These refusals are silent, as is the one for a null player: Text stays untouched.
	for (const int32 Bad : {-1, 0, 9, 1000}) EXPECT_FALSE(Inventory(Unit)->SellItem(Bad, Owner(Unit), Text));
	EXPECT_FALSE(Inventory(Unit)->SellItem(0, nullptr, Text));
	EXPECT_EQ(Text, "untouched");
}

TEST_F(VornInventory, SwapsRefuseBusySlotsAndBadIndexes)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt);
	UVornInventoryComponent* Inv = Inventory(Unit);
	UAbilitySystemComponent* AbilitySystem = Unit->GetAbilitySystemComponent();
	Put(Inv, 0, "a");
	Put(Inv, 7, "c");
	FString Text = "untouched";
	// The last two pairs ask for an automatic target from empty slots, one active and one in the
	// backpack. Like a bad index, an empty source is refused without a text.
	for (const auto& [From, To] : TArray<std::pair<int32, int32>>{{-1, 2}, {9, 0}, {2, 2}, {0, 9}, {0, -2}, {3, -1}, {6, -1}})
		EXPECT_FALSE(Inv->SwapSlots(From, To, Text)) << From << " -> " << To;
	EXPECT_EQ(Text, "untouched");

	EXPECT_TRUE(Inv->SwapSlots(0, 7, Text));
	EXPECT_EQ(SlotIds(Inv), (TArray<FString>{"c", "-", "-", "-", "-", "-", "-", "a", "-"}));

	// Tag 12 belongs to slot 2, which holds nothing; the cooldown stays with the slot and not with
	// an item.
	AbilitySystem->AddLooseGameplayTag(UVornGameplayAbility::GetCooldownTagForSlot(12));
	EXPECT_FALSE(Inv->SwapSlots(7, 2, Text)) << "an empty active slot cooling down is busy";
	EXPECT_EQ(Text, "Item em uso ou em recarga: espere para trocar");
	// Slot 0 holds "c", so the search from the front stops at slot 1.
	EXPECT_TRUE(Inv->SwapSlots(7, -1, Text)) << "the first empty active slot";
	EXPECT_EQ(Inv->GetItem(1)->ItemId, FName("a"));

	Put(Inv, 8, "side");
	// With slots 0 to 5 all cooling down and then filled, an automatic target has neither an empty
	// slot nor an idle one to trade with.
	for (int32 Slot = 10; Slot <= 15; ++Slot) AbilitySystem->AddLooseGameplayTag(UVornGameplayAbility::GetCooldownTagForSlot(Slot));
	FillSlots(Inv, 6);
	EXPECT_FALSE(Inv->SwapSlots(8, -1, Text));
	EXPECT_EQ(Text, "Sem espaco: todos os itens estao em uso ou em recarga");
	// Tag 13 frees slot 3 alone. "side" moves there and the filler it displaces goes back to slot
	// 8.
	AbilitySystem->RemoveLooseGameplayTag(UVornGameplayAbility::GetCooldownTagForSlot(13));
	EXPECT_TRUE(Inv->SwapSlots(8, -1, Text)) << "the highest idle active slot";
	EXPECT_EQ(Inv->GetItem(3)->ItemId, FName("side"));
	EXPECT_EQ(Inv->GetItem(8)->ItemId, FName("b"));
}

TEST_F(VornInventory, StatsTagsAndHealthFollowTheActiveRow)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt, 1000);
	UVornInventoryComponent* Inv = Inventory(Unit);
	const float BaseMax = Unit->GetMaxHealth();
	FString Text;
	ASSERT_TRUE(Inv->BuyItem(Item("health"), Owner(Unit), Text));
	EXPECT_FLOAT_EQ(Unit->GetMaxHealth(), BaseMax + 100.f);
	EXPECT_FLOAT_EQ(Unit->GetHealth(), BaseMax + 100.f) << "buying health tops current health up";
	// Slot 6 is the first of the backpack, so the bonus is withdrawn and current health is cut
	// down to the lower maximum.
	ASSERT_TRUE(Inv->SwapSlots(0, 6, Text));
	EXPECT_FLOAT_EQ(Unit->GetMaxHealth(), BaseMax) << "the backpack gives nothing";
	EXPECT_FLOAT_EQ(Unit->GetHealth(), BaseMax);
	ASSERT_TRUE(Inv->SwapSlots(6, 0, Text));
	ASSERT_TRUE(Inv->SellItem(0, Owner(Unit), Text));
	EXPECT_FLOAT_EQ(Unit->GetHealth(), BaseMax) << "selling lowers health only to the new maximum";

	// The sale emptied slot 0, so the two copies sit in slots 0 and 1. The tag has to last until
	// the second one is sold.
	ASSERT_TRUE(Inv->GiveItem(Item("tagged")));
	ASSERT_TRUE(Inv->GiveItem(Item("tagged")));
	EXPECT_TRUE(Unit->HasStateTag(TAG_Item_Reflect));
	ASSERT_TRUE(Inv->SellItem(0, Owner(Unit), Text));
	EXPECT_TRUE(Unit->HasStateTag(TAG_Item_Reflect)) << "the second copy still gives it";
	ASSERT_TRUE(Inv->SellItem(1, Owner(Unit), Text));
	EXPECT_FALSE(Unit->HasStateTag(TAG_Item_Reflect));
}

TEST_F(VornInventory, GiftsMakeRoomInTheBackpackAndHasRoomForIgnoresIt)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	UVornInventoryComponent* Inv = Inventory(Unit);
	// Slots 0 to 4 get "b" and slot 5 gets "thousand", which fills the active row but leaves the
	// backpack empty.
	for (int32 Slot = 0; Slot < 6; ++Slot) ASSERT_TRUE(Inv->GiveItem(Item(Slot == 5 ? "thousand" : "b")));
	EXPECT_FALSE(Inv->HasRoomFor(Item("prize")));
	Unit->GetAbilitySystemComponent()->AddLooseGameplayTag(UVornGameplayAbility::GetCooldownTagForSlot(15));
	// The gift takes the active slot and the item it displaces moves to the backpack, here "b"
	// from slot 4 to slot 6. HasRoomFor said no just before because it does not count that move.
	ASSERT_TRUE(Inv->GiveItem(Item("prize")));
	EXPECT_EQ(Inv->GetItem(4)->ItemId, FName("prize")) << "slot 5 is busy: the highest idle is 4";
	EXPECT_EQ(Inv->GetItem(6)->ItemId, FName("b"));
	EXPECT_TRUE(Log.Contains(Unit->GetName() + " recebeu Premio no slot 4"));

	// Only the item is replaced. The one charge left from "b" stays, which is why the next gift
	// makes two.
	Inv->Slots[0].Item = Item("potion");
	EXPECT_TRUE(Inv->HasRoomFor(Item("potion"))) << "a stackable held in the active row";
	ASSERT_TRUE(Inv->GiveItem(Item("potion")));
	EXPECT_EQ(Inv->GetCharges(0), 2);
	FillSlots(Inv, 9);
	EXPECT_FALSE(Inv->GiveItem(Item("thousand"))) << "no backpack slot left";
	EXPECT_FALSE(Inv->GiveItem(nullptr));
}

TEST_F(VornInventory, ASpentConsumableLeavesItsSlotTheNextFrame)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, AwayFromShops);
	UVornInventoryComponent* Inv = Inventory(Unit);
	ASSERT_TRUE(Inv->GiveItem(Item("bandage")));
	EXPECT_TRUE(Inv->CanUseItem(0));
	EXPECT_NE(Inv->GetSlotAbilityHandle(0), -1);
	// The charge falls to 0 at once, which already blocks another use, while the item and its
	// grant stay until the next frame.
	Inv->ConsumeCharge(0);
	EXPECT_FALSE(Inv->CanUseItem(0));
	EXPECT_NE(Inv->GetItem(0), nullptr) << "the slot empties only after the use";
	Advance(0.125);
	EXPECT_EQ(Inv->GetItem(0), nullptr);
	EXPECT_EQ(Inv->GetSlotAbilityHandle(0), -1);
	EXPECT_EQ(Unit->GetAbilitySystemComponent()->GetActivatableAbilities().size(), 0u) << "the grant went with it";

	ASSERT_TRUE(Inv->GiveItem(Item("b")));
	Inv->ConsumeCharge(0);
	EXPECT_EQ(Inv->GetCharges(0), 1) << "not a consumable";
}
