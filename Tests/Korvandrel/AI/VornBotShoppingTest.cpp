// Bot shopping on the game's catalog: a wish-list entry refused for a full inventory while items wait in
// the stash is tried again later; a permanent refusal moves the list on; too little gold waits; a
// bandage waiting in the stash counts as held.
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornEconomyTestWorld.h"

namespace
{
	class VornBotShopping : public FVornEconomyTestWorld
	{
	protected:
		UVornItemDefinition* GameItem(const char* ItemId) const
		{
			const UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(World);
			return Economy ? Economy->FindItem(FName(ItemId)) : nullptr;
		}

		int32 CountInStash(const UVornInventoryComponent* Inv, const char* ItemId) const
		{
			int32 Count = 0;
			for (const UVornItemDefinition* Item : Inv->GetStash()) Count += Item && Item->ItemId == FName(ItemId) ? 1 : 0;
			return Count;
		}
	};
}

TEST_F(VornBotShopping, RetriesAnEntryRefusedForAFullInventoryWhileTheStashHoldsItems)
{
	ASSERT_NE(GameItem("bandagem"), nullptr);
	ASSERT_NE(GameItem("botas_lama"), nullptr);
	struct FCase
	{
		const char* Name;
		bool bStashItem; // an item bought away from the shop waits in the stash
		int32 Gold;
		int32 ExpectedIndex;
	};
	const FCase Cases[] = {
		{"full inventory, stash waiting: retried later", true, 5000, 0},
		{"full inventory, nothing on its way: both entries skipped", false, 5000, 2},
		{"too little gold: waits", false, 0, 0},
	};
	for (const FCase& Case : Cases)
	{
		AVornUnitBase* Holder = SpawnHolder(EVornTeam::West, AwayFromShops, Case.Gold + 1000);
		UVornInventoryComponent* Inv = Inventory(Holder);
		AVornPlayerState* State = Owner(Holder);
		if (Case.bStashItem)
		{
			FString Reason;
			ASSERT_TRUE(Inv->BuyItem(GameItem("bandagem"), State, Reason)) << Reason;
			ASSERT_EQ(Inv->GetStash().size(), 1u);
		}
		State->SpendGold(State->GetGold() - Case.Gold);
		FillSlots(Inv, 9);
		MoveTo(Holder, MainShopAt);
		AVornBotController* Bot = World->SpawnActor<AVornBotController>();
		ASSERT_NE(Bot, nullptr);
		Bot->ShopList = {FName("botas_lama"), FName("colete_leve")};
		Bot->UpdateShopping(State, Holder);
		EXPECT_EQ(Bot->ShopListIndex, Case.ExpectedIndex) << Case.Name;
	}
}

TEST_F(VornBotShopping, ABandageWaitingInTheStashIsNotBoughtAgain)
{
	ASSERT_NE(GameItem("bandagem"), nullptr);
	AVornUnitBase* Holder = SpawnHolder(EVornTeam::West, AwayFromShops, 5000);
	UVornInventoryComponent* Inv = Inventory(Holder);
	AVornBotController* Bot = World->SpawnActor<AVornBotController>();
	ASSERT_NE(Bot, nullptr);
	Bot->UpdateShopping(Owner(Holder), Holder);
	EXPECT_EQ(Bot->BandagesBought, 1);
	EXPECT_EQ(CountInStash(Inv, "bandagem"), 1) << "bought away from the shop: it waits in the stash";
	Bot->NextShopTime = 0.f;
	Bot->UpdateShopping(Owner(Holder), Holder);
	EXPECT_EQ(Bot->BandagesBought, 1);
	EXPECT_EQ(CountInStash(Inv, "bandagem"), 1);
}
