#pragma once
// Every item of the game in one data asset. Content writes it as one JSON file (Content/Items/
// DA_ShopCatalog.json) whose "Entries" list describes the items inline, recipes naming components by
// ItemId; loading builds one UVornItemDefinition per entry, owned by the catalog, and checks the whole
// list. A catalog with a problem (an entry that does not parse, an item without an id, a recipe naming
// an unknown item or containing itself, an unknown ability or effect class) keeps no items and says why
// in GetLoadError, naming the item; the economy subsystem then refuses it.
#include "Engine/Assets/PrimaryDataAsset.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Korvandrel/Economy/VornItemDefinition.h"

// One item as the catalog file writes it.
struct FVornCatalogEntry
{
	FName ItemId;
	FString DisplayName;
	FString Description;
	FSoftObjectPath Icon;
	EVornItemCategory Category = EVornItemCategory::Component;
	int32 Cost = 0;
	// Recipe by ItemId, repeated for several copies.
	TArray<FName> Components;
	FVornItemStats Stats;
	TArray<FName> PassiveTags;
	// Class names ("GA_ItemBandage"); empty for none.
	FString PassiveEffect;
	FString ActiveAbility;
	bool bConsumable = false;
	int32 MaxCharges = 1;
	bool bStackable = false;
	bool bAppliesOnPurchase = false;
	bool bSideShop = false;
	bool bSecretShop = false;
	bool bNotForSale = false;

	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("ItemId", ItemId);
		Visit("DisplayName", DisplayName);
		Visit("Description", Description);
		Visit("Icon", Icon);
		Visit("Category", Category);
		Visit("Cost", Cost);
		Visit("Components", Components);
		Visit("Stats", Stats);
		Visit("PassiveTags", PassiveTags);
		Visit("PassiveEffect", PassiveEffect);
		Visit("ActiveAbility", ActiveAbility);
		Visit("bConsumable", bConsumable);
		Visit("MaxCharges", MaxCharges);
		Visit("bStackable", bStackable);
		Visit("bAppliesOnPurchase", bAppliesOnPurchase);
		Visit("bSideShop", bSideShop);
		Visit("bSecretShop", bSecretShop);
		Visit("bNotForSale", bNotForSale);
	}
};

// The entry list of the file. Reading never fails as a field: the first entry that does not parse is
// kept as ParseError (naming the entry's item), so the catalog reports one clear error of its own.
struct FVornCatalogEntries
{
	TArray<FVornCatalogEntry> Entries;
	FString ParseError;

	bool ImportConfigText(std::string_view Text, FString& Error);
	FString ExportConfigText() const;
	void Serialize(FArchive& Ar);
};

class UVornShopCatalog : public UPrimaryDataAsset
{
	VORN_CLASS(UVornShopCatalog, UPrimaryDataAsset)

public:
	UVornShopCatalog();

	// In the order the content gives them; entries may be null in a catalog made in code.
	TArray<TObjectPtr<UVornItemDefinition>> Items;
	// As read from the file; Items is built from it on load.
	FVornCatalogEntries Entries;

	// The first non-null item whose ItemId equals ItemId, or null.
	UVornItemDefinition* FindItem(FName ItemId) const;
	// Type "VornShopCatalog", name the asset's object name.
	FPrimaryAssetId GetPrimaryAssetId() const override;
	// Builds Items from Entries and checks them.
	void PostLoad() override;

	// Empty for a usable catalog; otherwise why it was refused, naming the item.
	const FString& GetLoadError() const { return LoadError; }
	// Builds Items from a list of entries (what loading does); false, with LoadError set and no items,
	// when the list has a problem.
	bool BuildItems(const TArray<FVornCatalogEntry>& InEntries);
	// A recipe that leads back to its own item, directly or through components: the first such item in
	// catalog order, or null.
	static const UVornItemDefinition* FindRecipeCycle(const TArray<TObjectPtr<UVornItemDefinition>>& InItems);

private:
	FString LoadError;
};
