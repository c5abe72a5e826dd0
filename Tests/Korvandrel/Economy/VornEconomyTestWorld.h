#pragma once
// The ability test world with a game instance (so the economy subsystem exists), a catalog of small test
// items built in code, the three kinds of shop, and commanders-to-be: units carrying an inventory and
// owned by a player with gold.
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Economy/VornShopCatalog.h"
#include "Korvandrel/Abilities/VornAbilityUnitWorld.h"

class AVornPlayerState;
class UGameInstance;
class UVornInventoryComponent;
class UVornItemDefinition;

class FVornEconomyTestWorld : public FVornAbilityUnitWorld
{
protected:
	void SetUp() override;
	void TearDown() override;

	// Where the shops stand: West's main shop, a side shop and the merchant.
	static inline const FVector MainShopAt{0.0, 0.0, 0.0};
	static inline const FVector SideShopAt{3000.0, 0.0, 0.0};
	static inline const FVector SecretShopAt{-3000.0, 0.0, 0.0};
	static inline const FVector AwayFromShops{0.0, 3000.0, 0.0};

	// The test items (ids a, b, c, bb, big, two_a, potion, charges3, secret, prize, upgrade, empty_upgrade,
	// thousand, side, tagged, bandage, health, odd) as the catalog built them.
	UVornItemDefinition* Item(const char* ItemId) const;
	AVornShop* SpawnShop(EVornShopType Type, EVornTeam Team, const FVector& Location);
	// A living unit of Team with an inventory, owned by a player of Team holding Gold reliable gold.
	AVornUnitBase* SpawnHolder(EVornTeam Team, const FVector& Location, int32 Gold = 0);
	UVornInventoryComponent* Inventory(const AVornUnitBase* Unit) const;
	AVornPlayerState* Owner(const AVornUnitBase* Unit) const;
	// Puts a filler item (a plain test item) into every empty slot.
	void FillSlots(UVornInventoryComponent* Inventory, int32 Count);
	void MoveTo(AVornUnitBase* Unit, const FVector& Location);

	UVornShopCatalog* Catalog = nullptr;
	UGameInstance* GameInstance = nullptr;
	AVornShop* MainShop = nullptr;
	AVornShop* SideShop = nullptr;
	AVornShop* SecretShop = nullptr;

private:
	int32 PlayerCount = 0;
};

// The test catalog's entries.
TArray<FVornCatalogEntry> VornTestCatalogEntries();
