// Thousands of random purchases, sales, swaps, gifts and deliveries compared with a plain model of the
// nine slots, the stash and the gold.
#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "VornEconomyTestWorld.h"

namespace
{
	class VornInventoryModel : public FVornEconomyTestWorld
	{
	};

	// What the rules say for items without recipes, all sold within the full-refund window.
	struct FModel
	{
		struct FSlot
		{
			const UVornItemDefinition* Item = nullptr;
			int32 Charges = 0;
		};
		std::array<FSlot, 9> Slots;
		TArray<const UVornItemDefinition*> Stash;
		int32 Gold = 0;

		int32 FirstFree() const
		{
			for (int32 I = 0; I < 9; ++I)
				if (!Slots[I].Item) return I;
			return -1;
		}
		int32 Find(const UVornItemDefinition* Item) const
		{
			for (int32 I = 0; I < 9; ++I)
				if (Slots[I].Item == Item) return I;
			return -1;
		}
		bool Place(const UVornItemDefinition* Item)
		{
			// A stackable item already held gains charges and needs no free slot. For other items
			// the index stays -1 and a free slot is sought.
			if (const int32 Held = Item->bStackable ? Find(Item) : -1; Held != -1)
			{
				Slots[Held].Charges += Item->MaxCharges;
				return true;
			}
			const int32 Free = FirstFree();
			if (Free == -1) return false;
			Slots[Free] = {Item, Item->MaxCharges};
			return true;
		}
		bool Buy(const UVornItemDefinition* Item, bool bAtShop)
		{
			// Room is checked before gold is taken, so the Place below cannot fail after payment.
			// Away from the shop the slots do not matter, since the item goes to the stash.
			if (bAtShop && !(Item->bStackable && Find(Item) != -1) && FirstFree() == -1) return false;
			if (Gold < Item->Cost) return false;
			Gold -= Item->Cost;
			if (bAtShop)
				Place(Item);
			else
				Stash.push_back(Item);
			return true;
		}
		bool Sell(int32 Index)
		{
			FSlot& Slot = Slots[Index];
			if (!Slot.Item) return false;
			const double Total = Slot.Item->GetTotalCost();
			if (Slot.Item->bConsumable)
			{
				// Charges up to one purchase's worth are refunded in full, the rest at half. For
				// an item of 50 with MaxCharges 1, 3 charges give (2 * 0.5 + 1) * 50 = 100. Adding
				// 0.5 before floor rounds halves up, so 187.5 becomes 188.
				const int32 Full = std::min(Slot.Charges, Slot.Item->MaxCharges);
				Gold += static_cast<int32>(std::floor(((Slot.Charges - Full) * 0.5 + Full) * (Total / Slot.Item->MaxCharges) + 0.5));
			}
			else
				Gold += static_cast<int32>(Total);
			Slot = FSlot();
			return true;
		}
		void Deliver()
		{
			TArray<const UVornItemDefinition*> Cargo = Stash;
			Stash.clear();
			// The last item is placed first: with a, b, c in the stash and two free slots, c takes
			// the first, b the second and a stays. Going backwards keeps the remaining indexes
			// valid after an erase.
			for (int32 I = static_cast<int32>(Cargo.size()) - 1; I >= 0; --I)
				if (Place(Cargo[I])) Cargo.erase(Cargo.begin() + I);
			Stash = Cargo;
		}
	};
}

TEST_F(VornInventoryModel, RandomOperationsMatchTheModel)
{
	AVornUnitBase* Unit = SpawnHolder(EVornTeam::West, MainShopAt, 5000);
	UVornInventoryComponent* Inv = Inventory(Unit);
	AVornPlayerState* Player = Owner(Unit);
	// None of these has components, since the model knows nothing of recipes.
	const TArray<UVornItemDefinition*> Pool{Item("a"), Item("b"), Item("c"), Item("potion"), Item("charges3"), Item("thousand"), Item("side")};
	FModel Model;
	Model.Gold = 5000;
	FRandomStream Random(20261219);
	bool bAtShop = true;

	for (int32 Step = 0; Step < 4000; ++Step)
	{
		// Both ends are included, so four values in ten buy, two sell, and 6 to 9 stand for one
		// operation each.
		const int32 Op = Random.RandRange(0, 9);
		FString Text;
		if (Op <= 3)
		{
			UVornItemDefinition* Bought = Pool[Random.RandRange(0, static_cast<int32>(Pool.size()) - 1)];
			EXPECT_EQ(Inv->BuyItem(Bought, Player, Text), Model.Buy(Bought, bAtShop)) << Step;
		}
		else if (Op <= 5)
		{
			const int32 Slot = Random.RandRange(0, 8);
			if (bAtShop) { EXPECT_EQ(Inv->SellItem(Slot, Player, Text), Model.Sell(Slot)) << Step; }
		}
		else if (Op == 6)
		{
			const int32 From = Random.RandRange(0, 8), To = Random.RandRange(0, 8);
			// Swapping a slot with itself must be refused, while two different slots must be
			// accepted even when both are empty.
			EXPECT_EQ(Inv->SwapSlots(From, To, Text), From != To) << Step;
			if (From != To) std::swap(Model.Slots[From], Model.Slots[To]);
		}
		else if (Op == 7)
		{
			TArray<UVornItemDefinition*> Cargo = Inv->TakeStash();
			// ReceiveItems has to leave in Cargo just what found no place, or AddToStash would
			// store items that are already in slots.
			Inv->ReceiveItems(Cargo);
			Inv->AddToStash(Cargo);
			Model.Deliver();
		}
		else if (Op == 8)
		{
			bAtShop = !bAtShop;
			MoveTo(Unit, bAtShop ? MainShopAt : AwayFromShops);
		}
		else
		{
			const int32 Income = Random.RandRange(0, 400);
			Player->AddGold(Income, true);
			Model.Gold += Income;
		}

		// The state is compared after each step, and these checks stop the run at the first
		// difference, before later steps can build on it.
		ASSERT_EQ(Inv->GetSlots().size(), 9u);
		for (int32 I = 0; I < 9; ++I)
		{
			ASSERT_EQ(Inv->GetItem(I), Model.Slots[I].Item) << "step " << Step << " slot " << I;
			ASSERT_EQ(Inv->GetCharges(I), Model.Slots[I].Charges) << "step " << Step << " slot " << I;
		}
		const TArray<UVornItemDefinition*> Stash = Inv->GetStash();
		// The form with four iterators also compares the lengths, and it copes with one list
		// holding pointers to const and the other not.
		ASSERT_TRUE(std::equal(Stash.begin(), Stash.end(), Model.Stash.begin(), Model.Stash.end())) << "stash at step " << Step;
		ASSERT_EQ(Player->GetGold(), Model.Gold) << Step;
	}
}
