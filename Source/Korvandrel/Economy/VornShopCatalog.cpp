/*
 * Turns the catalog's text into linked item definitions, or into no items and a reason. Text
 * passes through ImportConfigText into plain entries; PostLoad then hands them to BuildItems,
 * which creates the items, links recipes by id and looks for cycles. The order matters: links need
 * every item to exist, and the cycle search needs the links. Errors are carried as text, first in
 * ParseError and then in LoadError, so a caller must check GetLoadError after loading.
 */
#include "Korvandrel/Economy/VornShopCatalog.h"

#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Core/ConfigValue.h"
#include "Engine/Object/Property.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Korvandrel.h"

VORN_IMPLEMENT_CLASS(UVornShopCatalog)

VORN_BEGIN_PROPERTIES(UVornShopCatalog)
	VORN_PROPERTY(Entries);
VORN_END_PROPERTIES()

namespace
{
	// The ItemId written in an entry's text, for messages about an entry that does not parse.
	FString FindEntryItemId(std::string_view EntryText)
	{
		// Splits the entry without parsing its values, so the id can be found even when another
		// field is malformed. An empty result makes the caller name the entry by its index.
		TArray<FString> Chunks;
		if (!ConfigValue::SplitParenthesised(EntryText, Chunks)) return FString();
		for (const FString& Chunk : Chunks)
		{
			FString Key, Value;
			if (ConfigValue::SplitKeyValue(Chunk, Key, Value) && StringUtil::EqualsIgnoreCase(Key, "ItemId")) return StringUtil::Trim(Value);
		}
		return FString();
	}

	template <class T> TSubclassOf<T> FindClassNamed(const FString& Name, bool& bOutKnown)
	{
		// Two cases return a null class, and this flag tells them apart: an empty name is known
		// and means none, while a missing, unrelated or abstract class is unknown and makes
		// BuildItems refuse the catalog.
		bOutKnown = true;
		if (Name.empty()) return TSubclassOf<T>();
		UClass* Class = UClass::FindClass(Name);
		bOutKnown = Class && Class->IsChildOf(T::StaticClass()) && !Class->IsAbstract();
		return bOutKnown ? TSubclassOf<T>(Class) : TSubclassOf<T>();
	}
}

// ---- The entry list of the file ------------------------------------------------------------------------

bool FVornCatalogEntries::ImportConfigText(std::string_view Text, FString& /*Error*/)
{
	Entries.clear();
	ParseError.clear();
	TArray<FString> Chunks;
	if (!ConfigValue::SplitParenthesised(Text, Chunks))
	{
		ParseError = "a lista de itens nao se le (parenteses ou aspas desequilibrados)";
		return true;
	}
	for (size_t Index = 0; Index < Chunks.size(); ++Index)
	{
		FVornCatalogEntry Entry;
		FString Error;
		if (!ConfigValue::Parse(Chunks[Index], Entry, Error))
		{
			const FString Id = FindEntryItemId(Chunks[Index]);
			ParseError = Id.empty() ? Printf("a entrada %d nao se le: %s", static_cast<int32>(Index), Error.c_str())
									: Printf("o item %s nao se le: %s", Id.c_str(), Error.c_str());
			// Drops the entries already read, so a list is held whole or not at all. Returning
			// true keeps the failure out of the field reader; ParseError carries it to PostLoad.
			Entries.clear();
			return true;
		}
		Entries.push_back(std::move(Entry));
	}
	return true;
}

FString FVornCatalogEntries::ExportConfigText() const
{
	return ConfigValue::ToString(Entries);
}

void FVornCatalogEntries::Serialize(FArchive& Ar)
{
	// Archives carry the same text form as the file. ParseError is not written; loading parses the
	// text again and sets it anew.
	FString Text = Ar.IsSaving() ? ExportConfigText() : FString();
	Ar << Text;
	if (Ar.IsLoading())
	{
		FString Ignored;
		ImportConfigText(Text, Ignored);
	}
}

// ---- The catalog ------------------------------------------------------------------------------------------

UVornShopCatalog::UVornShopCatalog() = default;

UVornItemDefinition* UVornShopCatalog::FindItem(FName ItemId) const
{
	for (const TObjectPtr<UVornItemDefinition>& Entry : Items)
		if (UVornItemDefinition* Item = Entry.Get(); Item && Item->ItemId == ItemId) return Item;
	return nullptr;
}

FPrimaryAssetId UVornShopCatalog::GetPrimaryAssetId() const
{
	FPrimaryAssetId Id;
	Id.PrimaryAssetType = FName("VornShopCatalog");
	Id.PrimaryAssetName = GetAssetPath().IsNull() ? GetFName() : FName(GetAssetPath().GetAssetName());
	return Id;
}

void UVornShopCatalog::PostLoad()
{
	// Must come before BuildItems: a failed parse leaves Entries empty, and BuildItems would then
	// report an empty list instead of the real cause.
	if (!Entries.ParseError.empty())
	{
		LoadError = Entries.ParseError;
		Items.clear();
		return;
	}
	BuildItems(Entries.Entries);
}

const UVornItemDefinition* UVornShopCatalog::FindRecipeCycle(const TArray<TObjectPtr<UVornItemDefinition>>& InItems)
{
	// Depth-first walk over the recipes: an item met again while its own recipe is open closes a cycle.
	enum class EMark : uint8 { Open, Done };
	// An item without a mark has not been visited. Done marks one whose whole recipe was walked
	// without a cycle, so a part shared by two recipes is neither walked again nor mistaken for a
	// cycle.
	TMap<const UVornItemDefinition*, EMark> Marks;
	const UVornItemDefinition* Found = nullptr;
	std::function<bool(const UVornItemDefinition*)> Visit = [&](const UVornItemDefinition* Item) -> bool {
		const auto It = Marks.find(Item);
		if (It != Marks.end())
		{
			// The item met again is on the cycle; the item the walk started from may only lead into it.
			if (It->second == EMark::Open) Found = Item;
			// If A needs B, B needs C and C needs B, the walk from A meets B while it is open and
			// reports B, not A.
			return It->second == EMark::Open;
		}
		Marks[Item] = EMark::Open;
		for (const TObjectPtr<UVornItemDefinition>& Component : Item->Components)
			if (const UVornItemDefinition* Part = Component.Get(); Part && Visit(Part)) return true;
		Marks[Item] = EMark::Done;
		return false;
	};
	// Starts from every item, since one recipe need not reach the others; items already Done
	// return at once.
	for (const TObjectPtr<UVornItemDefinition>& Entry : InItems)
		if (const UVornItemDefinition* Item = Entry.Get(); Item && Visit(Item)) break;
	return Found;
}

bool UVornShopCatalog::BuildItems(const TArray<FVornCatalogEntry>& InEntries)
{
	LoadError.clear();
	// Discards only items this catalog owns; one put into Items from elsewhere is dropped from the
	// list but not destroyed.
	for (const TObjectPtr<UVornItemDefinition>& Old : Items)
		if (UVornItemDefinition* Item = Old.Get(); Item && Item->GetOuter() == this) Item->MarkAsGarbage();
	Items.clear();

	// Needs no owner check, because Items was emptied above and holds only what this call has
	// built. Every failure below leaves through here, so no partial list remains.
	auto Refuse = [this](FString Why) {
		LoadError = std::move(Why);
		for (const TObjectPtr<UVornItemDefinition>& Built : Items)
			if (UVornItemDefinition* Item = Built.Get()) Item->MarkAsGarbage();
		Items.clear();
		return false;
	};
	if (InEntries.empty()) return Refuse("nenhum item");

	// First every definition, so that recipes can name items listed after them.
	TMap<FName, UVornItemDefinition*> ById;
	for (size_t Index = 0; Index < InEntries.size(); ++Index)
	{
		const FVornCatalogEntry& Entry = InEntries[Index];
		if (!Entry.ItemId.IsValid()) return Refuse(Printf("a entrada %d nao tem ItemId", static_cast<int32>(Index)));
		const FString Id = Entry.ItemId.ToString();
		if (Entry.Cost < 0) return Refuse(Printf("o item %s tem preco negativo (%d)", Id.c_str(), Entry.Cost));
		if (Entry.MaxCharges < 1) return Refuse(Printf("o item %s tem MaxCharges %d (minimo 1)", Id.c_str(), Entry.MaxCharges));

		// The catalog must be the outer: the archive operator for items finds the catalog through
		// it, and an item without one is saved as none.
		UVornItemDefinition* Item = NewObject<UVornItemDefinition>(this);
		// Added before the class checks, so Refuse can discard it too. One push per entry also
		// keeps Items and InEntries at matching indexes, which the recipe pass relies on.
		Items.push_back(Item);
		Item->ItemId = Entry.ItemId;
		Item->DisplayName = Entry.DisplayName;
		Item->Description = Entry.Description;
		Item->Icon = TSoftObjectPtr<UTexture2D>(Entry.Icon);
		Item->Category = Entry.Category;
		Item->Cost = Entry.Cost;
		Item->Stats = Entry.Stats;
		Item->SetPassiveTagsByName(Entry.PassiveTags);
		// A misspelt tag would leave the item silently without its effect.
		for (const FName& TagName : Entry.PassiveTags)
			if (!FGameplayTag::RequestGameplayTag(TagName, false).IsValid())
				VORN_LOG(LogVorn, Warning, "Catalogo da loja: o item %s cita a tag desconhecida %s (ignorada)", Id.c_str(), TagName.ToString().c_str());
		bool bKnown = true;
		Item->PassiveEffect = FindClassNamed<UGameplayEffect>(Entry.PassiveEffect, bKnown);
		if (!bKnown) return Refuse(Printf("o item %s usa o efeito desconhecido %s", Id.c_str(), Entry.PassiveEffect.c_str()));
		Item->ActiveAbility = FindClassNamed<UVornGameplayAbility>(Entry.ActiveAbility, bKnown);
		if (!bKnown) return Refuse(Printf("o item %s usa a habilidade desconhecida %s", Id.c_str(), Entry.ActiveAbility.c_str()));
		Item->bConsumable = Entry.bConsumable;
		Item->MaxCharges = Entry.MaxCharges;
		Item->bStackable = Entry.bStackable;
		Item->bAppliesOnPurchase = Entry.bAppliesOnPurchase;
		Item->bSideShop = Entry.bSideShop;
		Item->bSecretShop = Entry.bSecretShop;
		Item->bNotForSale = Entry.bNotForSale;
		ById.emplace(Entry.ItemId, Item); // the first of two equal ids wins, as FindItem answers
	}
	for (size_t Index = 0; Index < InEntries.size(); ++Index)
	{
		UVornItemDefinition* Item = Items[Index].Get();
		// An id listed twice adds the same pointer twice, and GetTotalCost then charges for both
		// copies.
		for (const FName& ComponentId : InEntries[Index].Components)
		{
			const auto Found = ById.find(ComponentId);
			if (Found == ById.end())
				return Refuse(Printf("a receita de %s usa o item desconhecido %s", Item->ItemId.ToString().c_str(), ComponentId.ToString().c_str()));
			Item->Components.push_back(Found->second);
		}
	}
	// Without this check a cycle would go unnoticed, since GetTotalCost counts a repeated ancestor
	// as 0 and returns a price that is too low.
	if (const UVornItemDefinition* Cycle = FindRecipeCycle(Items))
		return Refuse(Printf("a receita de %s contem o proprio item", Cycle->ItemId.ToString().c_str()));
	return true;
}
