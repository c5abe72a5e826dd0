/*
 * Builds the world the economy tests run in: a catalog of small items, three shops at fixed
 * places, and units whose players carry gold. The base world is set up first, then the game
 * instance and the catalog, and the shops last; teardown runs the base part before it releases the
 * other two. A holder ties a player, a unit and an inventory together, so a test can buy with the
 * player's gold through the unit's inventory.
 */
#include "VornEconomyTestWorld.h"

#include "Engine/World/GameInstance.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"

TArray<FVornCatalogEntry> VornTestCatalogEntries()
{
	auto Make = [](const char* Id, const char* Name, int32 Cost) {
		FVornCatalogEntry E;
		E.ItemId = FName(Id);
		E.DisplayName = Name;
		E.Cost = Cost;
		return E;
	};
	TArray<FVornCatalogEntry> Entries;
	FVornCatalogEntry A = Make("a", "Peca A", 300);
	A.bSideShop = true;
	Entries.push_back(A);
	Entries.push_back(Make("b", "Peca B", 200));
	Entries.push_back(Make("c", "Peca C", 200));
	// bb has a cost of 50 while its component c has 200, so the cost entered here cannot cover the
	// parts.
	FVornCatalogEntry BB = Make("bb", "Montado B", 50);
	BB.Components = {FName("c")};
	Entries.push_back(BB);
	// big needs bb, which is itself made from c, so the recipe is two levels deep.
	FVornCatalogEntry Big = Make("big", "Grande", 100);
	Big.Components = {FName("a"), FName("bb")};
	Entries.push_back(Big);
	// The same component appears twice, so a recipe check has to count copies and not just
	// presence.
	FVornCatalogEntry TwoA = Make("two_a", "Dois A", 100);
	TwoA.Components = {FName("a"), FName("a")};
	Entries.push_back(TwoA);
	FVornCatalogEntry Potion = Make("potion", "Pocao", 50);
	Potion.bConsumable = Potion.bStackable = Potion.bSideShop = true;
	Entries.push_back(Potion);
	FVornCatalogEntry Charges3 = Make("charges3", "Tres Cargas", 150);
	Charges3.bConsumable = true;
	Charges3.MaxCharges = 3;
	Entries.push_back(Charges3);
	FVornCatalogEntry Secret = Make("secret", "Segredo", 500);
	Secret.bSecretShop = true;
	Entries.push_back(Secret);
	FVornCatalogEntry Prize = Make("prize", "Premio", 400);
	Prize.bNotForSale = true;
	Entries.push_back(Prize);
	FVornCatalogEntry Upgrade = Make("upgrade", "Melhoria", 200);
	Upgrade.bAppliesOnPurchase = true;
	Upgrade.PassiveTags = {FName("Item.FlyingCourier")};
	Entries.push_back(Upgrade);
	FVornCatalogEntry EmptyUpgrade = Make("empty_upgrade", "Melhoria Vazia", 100);
	EmptyUpgrade.bAppliesOnPurchase = true;
	Entries.push_back(EmptyUpgrade);
	Entries.push_back(Make("thousand", "Mil", 1000));
	FVornCatalogEntry Side = Make("side", "Lateral", 100);
	Side.bSideShop = true;
	Entries.push_back(Side);
	FVornCatalogEntry Tagged = Make("tagged", "Refletor", 100);
	Tagged.PassiveTags = {FName("Item.Reflect")};
	Entries.push_back(Tagged);
	FVornCatalogEntry Bandage = Make("bandage", "Bandagem", 60);
	Bandage.bConsumable = Bandage.bStackable = true;
	Bandage.ActiveAbility = "GA_ItemBandage";
	Entries.push_back(Bandage);
	FVornCatalogEntry Health = Make("health", "Colete", 300);
	Health.Stats.Health = 100.f;
	Entries.push_back(Health);
	Entries.push_back(Make("odd", "Impar", 125));
	return Entries;
}

void FVornEconomyTestWorld::SetUp()
{
	FVornAbilityUnitWorld::SetUp();
	GameInstance = NewObject<UGameInstance>();
	GameInstance->Init();
	World->SetGameInstance(GameInstance);
	Catalog = NewObject<UVornShopCatalog>();
	// A fatal failure here ends SetUp before the shops exist. GoogleTest then skips the test body
	// but still runs TearDown.
	ASSERT_TRUE(Catalog->BuildItems(VornTestCatalogEntries())) << Catalog->GetLoadError();
	MainShop = SpawnShop(EVornShopType::Main, EVornTeam::West, MainShopAt);
	SideShop = SpawnShop(EVornShopType::Side, EVornTeam::None, SideShopAt);
	SecretShop = SpawnShop(EVornShopType::Secret, EVornTeam::None, SecretShopAt);
}

void FVornEconomyTestWorld::TearDown()
{
	FVornAbilityUnitWorld::TearDown();
	// Checked for null because TearDown also runs after a SetUp that stopped early.
	if (Catalog) Catalog->MarkAsGarbage();
	if (GameInstance)
	{
		GameInstance->Shutdown();
		GameInstance->MarkAsGarbage();
	}
	Catalog = nullptr;
	GameInstance = nullptr;
}

UVornItemDefinition* FVornEconomyTestWorld::Item(const char* ItemId) const
{
	UVornItemDefinition* Found = Catalog->FindItem(FName(ItemId));
	// The check is not fatal: an unknown id marks the test as failed and null is still returned.
	EXPECT_NE(Found, nullptr) << ItemId;
	return Found;
}

AVornShop* FVornEconomyTestWorld::SpawnShop(EVornShopType Type, EVornTeam Team, const FVector& Location)
{
	FActorSpawnParameters Deferred;
	// Construction is deferred so that type and team are set before FinishSpawning completes the
	// shop.
	Deferred.bDeferConstruction = true;
	AVornShop* Shop = World->SpawnActor<AVornShop>(FTransform(Location), Deferred);
	Shop->ShopType = Type;
	Shop->Team = Team;
	Shop->FinishSpawning(FTransform(Location));
	return Shop;
}

AVornUnitBase* FVornEconomyTestWorld::SpawnHolder(EVornTeam Team, const FVector& Location, int32 Gold)
{
	const FString Name = "Jogador" + std::to_string(++PlayerCount);
	AVornPlayerController* Player = AddPlayer(Name.c_str(), Team);
	AVornPlayerState* PlayerState = Player->GetVornPlayerState();
	// The unit is placed 90 above the given point, and MoveTo adds the same offset. The qualified
	// call picks FVornTestWorld's SpawnUnit even if a class in between declares its own.
	AVornUnitBase* Unit = FVornTestWorld::SpawnUnit(Team, EVornUnitKind::Commander, Location + FVector(0.0, 0.0, 90.0), PlayerState);
	UVornInventoryComponent* Inventory = NewObject<UVornInventoryComponent>(Unit, nullptr, "Inventory");
	Inventory->RegisterComponent();
	Unit->InventoryComponent = Inventory;
	PlayerState->AddGold(Gold, true);
	return Unit;
}

UVornInventoryComponent* FVornEconomyTestWorld::Inventory(const AVornUnitBase* Unit) const
{
	return Unit->GetInventory();
}

AVornPlayerState* FVornEconomyTestWorld::Owner(const AVornUnitBase* Unit) const
{
	return Unit->GetOwningPlayerState();
}

void FVornEconomyTestWorld::FillSlots(UVornInventoryComponent* InInventory, int32 Count)
{
	// Occupied slots are skipped and not counted: with Count 3 and only slot 0 taken, slots 1 to 3
	// are filled. The loop ends early when the slots run out, and no gold is spent.
	for (int32 Index = 0; Index < UVornInventoryComponent::SlotCount && Count > 0; ++Index)
	{
		FVornItemSlot& Slot = InInventory->Slots[Index];
		if (Slot.Item) continue;
		Slot.Item = Item("b");
		Slot.Charges = 1;
		--Count;
	}
}

void FVornEconomyTestWorld::MoveTo(AVornUnitBase* Unit, const FVector& Location)
{
	Unit->SetActorLocation(Location + FVector(0.0, 0.0, 90.0), false, nullptr, ETeleportType::TeleportPhysics);
}
