/*
 * Sums an item's price through its recipe, resolves passive tag names, and moves item references
 * through archives. A reference is never written as item data: saving writes the path of the
 * catalog that is the item's outer object plus its ItemId, and loading fetches that catalog and
 * asks FindItem for the matching item. This relies on UVornShopCatalog::BuildItems, which creates
 * each item with the catalog as its outer.
 */
#include "Korvandrel/Economy/VornItemDefinition.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Core/Archive.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Economy/VornShopCatalog.h"

VORN_IMPLEMENT_CLASS(UVornItemDefinition)

bool FVornItemStats::IsZero() const
{
	return *this == FVornItemStats();
}

void FVornItemStats::Serialize(FArchive& Ar)
{
	Ar << Health << HealthRegen << Energy << EnergyRegen << Armor << AttackDamage << AttackSpeed << AttackRange << MoveSpeed;
}

UVornItemDefinition::UVornItemDefinition() = default;

namespace
{
	// Recipes deeper than this are not content anyone writes; the walk stops there rather than trusting it.
	constexpr int32 MaxRecipeDepth = 32;

	int32 SumTotalCost(const UVornItemDefinition* Item, const UVornItemDefinition** Path, int32 Depth)
	{
		// Path holds just the items open above this call, so a repeated part still counts each
		// time: Cost 100 with two parts of 50 gives 200.
		for (int32 Index = 0; Index < Depth; ++Index)
			if (Path[Index] == Item) return 0;
		// Also keeps Path[Depth] inside the caller's array; an item met at this depth counts its
		// own Cost without its parts.
		if (Depth >= MaxRecipeDepth) return Item->Cost;
		Path[Depth] = Item;
		int64 Total = Item->Cost;
		for (const TObjectPtr<UVornItemDefinition>& Component : Item->Components)
			if (const UVornItemDefinition* Part = Component.Get()) Total += SumTotalCost(Part, Path, Depth + 1);
		// Clamped at each level, so a huge recipe gives INT32_MAX instead of wrapping to a
		// negative price.
		return static_cast<int32>(std::min<int64>(Total, INT32_MAX));
	}
}

int32 UVornItemDefinition::GetTotalCost() const
{
	const UVornItemDefinition* Path[MaxRecipeDepth];
	return SumTotalCost(this, Path, 0);
}

void UVornItemDefinition::SetPassiveTagsByName(const TArray<FName>& TagNames)
{
	PassiveTags.Reset();
	for (const FName& Name : TagNames)
	{
		const FGameplayTag Tag = FGameplayTag::RequestGameplayTag(Name, false);
		if (Tag.IsValid()) PassiveTags.AddTag(Tag);
	}
	bModified = true;
}

FPrimaryAssetId UVornItemDefinition::GetPrimaryAssetId() const
{
	FPrimaryAssetId Id;
	Id.PrimaryAssetType = FName("VornItem");
	Id.PrimaryAssetName = ItemId.IsValid() ? ItemId : GetFName();
	return Id;
}

FArchive& operator<<(FArchive& Ar, TObjectPtr<UVornItemDefinition>& Item)
{
	FSoftObjectPath CatalogPath;
	FName ItemId;
	if (Ar.IsSaving())
	{
		if (const UVornItemDefinition* Definition = Item.Get())
			if (const UVornShopCatalog* Catalog = Cast<UVornShopCatalog>(Definition->GetOuter()))
			{
				CatalogPath = Catalog->GetAssetPath();
				ItemId = Definition->ItemId;
			}
	}
	// Both fields are written even for a null item, so the reader consumes the same sequence.
	Ar << CatalogPath << ItemId;
	if (Ar.IsLoading())
	{
		const UVornShopCatalog* Catalog = CatalogPath.IsNull() || Ar.IsError() ? nullptr : FAssetManager::LoadAsset<UVornShopCatalog>(CatalogPath);
		Item = Catalog ? Catalog->FindItem(ItemId) : nullptr;
	}
	return Ar;
}
