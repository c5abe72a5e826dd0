#pragma once
// The one place where game code looks items up by id: loads the shop catalog from the setting
// ShopCatalog and keeps it for the life of the game instance (across map changes). Server and clients
// load the same catalog each for themselves.
//
// While the catalog cannot be had, every request tries again, so a catalog that appears later (a content
// fix during development) is picked up by the first request after it; the warning is written once per
// failing path, not on every request.
#include "Engine/World/GameInstanceSubsystem.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Korvandrel/VornTypes.h"

class UVornItemDefinition;
class UVornShopCatalog;

class UVornEconomySubsystem : public UGameInstanceSubsystem
{
	VORN_CLASS(UVornEconomySubsystem, UGameInstanceSubsystem)

public:
	// The subsystem of the context's game instance; null without a world or a game instance.
	static UVornEconomySubsystem* Get(const UObject* WorldContext);

	// Loads the catalog when the game instance starts.
	void Initialize(FSubsystemCollectionBase& Collection) override;

	// The loaded catalog, trying the load again while there is none; null when it is missing or refused.
	UVornShopCatalog* GetCatalog() const;
	// The first non-null item of the catalog with that id; null without a catalog or such an item.
	UVornItemDefinition* FindItem(FName ItemId) const;
	// The catalog's non-null items in catalog order; empty without a catalog.
	TArray<UVornItemDefinition*> GetItems() const;

	// The text of an item id that came from a client, safe for a log line or a shop message: control
	// characters removed and at most MaxClientItemIdBytes bytes of it kept (cut at a character boundary,
	// "..." marking the cut). The catalog's ids are short; anything longer is not an item.
	static constexpr int32 MaxClientItemIdBytes = 64;
	static FString MakeClientItemIdText(std::string_view ClientText);

	// None until the catalog has loaded.
	mutable TObjectPtr<UVornShopCatalog> Catalog;

private:
	// Paths already reported as missing or refused.
	mutable TSet<FString> ReportedPaths;
};
