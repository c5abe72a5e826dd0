/*
 * Finds the shop catalog named in the settings and answers item lookups from it. Initialize asks
 * for it early, but FindItem and GetItems go through GetCatalog again, which returns the kept
 * catalog or retries the load, so callers must be ready for null or an empty list.
 * MakeClientItemIdText stands apart and only shapes text.
 */
#include "Korvandrel/Economy/VornEconomySubsystem.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShopCatalog.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(UVornEconomySubsystem)

UVornEconomySubsystem* UVornEconomySubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	const UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
	return GameInstance ? GameInstance->GetSubsystem<UVornEconomySubsystem>() : nullptr;
}

void UVornEconomySubsystem::Initialize(FSubsystemCollectionBase& /*Collection*/)
{
	GetCatalog();
}

UVornShopCatalog* UVornEconomySubsystem::GetCatalog() const
{
	if (UVornShopCatalog* Loaded = Catalog.Get()) return Loaded;

	const FSoftObjectPath& Path = UVornGameSettings::Get()->ShopCatalog;
	const FString PathText = Path.ToString();
	// The asset layer remembers a failed load for the whole run; asking whether the content exists first
	// lets a catalog that was missing load once it is there.
	UVornShopCatalog* Found = FAssetManager::DoesAssetExist(Path) ? FAssetManager::LoadAsset<UVornShopCatalog>(Path) : nullptr;
	// A catalog that loaded with an error is not kept in Catalog, so lookups do not see its items
	// and the next request checks again.
	if (Found && !Found->GetLoadError().empty())
	{
		// The suffix gives a refusal its own entry, so a path first reported as missing is still
		// reported once if its catalog turns up and is refused.
		if (ReportedPaths.insert(PathText + "|refused").second)
			VORN_LOG(LogVorn, Error, "Catalogo da loja recusado em %s: %s", PathText.c_str(), Found->GetLoadError().c_str());
		return nullptr;
	}
	if (!Found)
	{
		if (ReportedPaths.insert(PathText).second)
			VORN_LOG(LogVorn, Warning, "Catalogo da loja nao encontrado em %s (rode Content/Python/build_items.py)", PathText.c_str());
		return nullptr;
	}
	Catalog = Found;
	VORN_LOG(LogVorn, Log, "Catalogo da loja carregado: %s (%d itens)", PathText.c_str(), static_cast<int32>(Found->Items.size()));
	return Found;
}

UVornItemDefinition* UVornEconomySubsystem::FindItem(FName ItemId) const
{
	const UVornShopCatalog* Loaded = GetCatalog();
	return Loaded ? Loaded->FindItem(ItemId) : nullptr;
}

TArray<UVornItemDefinition*> UVornEconomySubsystem::GetItems() const
{
	TArray<UVornItemDefinition*> Result;
	if (const UVornShopCatalog* Loaded = GetCatalog())
		for (const TObjectPtr<UVornItemDefinition>& Entry : Loaded->Items)
			if (UVornItemDefinition* Item = Entry.Get()) Result.push_back(Item);
	return Result;
}

FString UVornEconomySubsystem::MakeClientItemIdText(std::string_view ClientText)
{
	FString Text;
	Text.reserve(std::min<size_t>(ClientText.size(), MaxClientItemIdBytes));
	bool bCut = false;
	for (size_t Index = 0; Index < ClientText.size(); ++Index)
	{
		const unsigned char C = static_cast<unsigned char>(ClientText[Index]);
		if (C < 0x20 || C == 0x7F) continue;
		// Checked after control characters are dropped, so they use up none of the limit, and a
		// text of exactly 64 kept bytes gets no cut mark.
		if (static_cast<int32>(Text.size()) >= MaxClientItemIdBytes)
		{
			bCut = true;
			break;
		}
		Text.push_back(static_cast<char>(C));
	}
	if (bCut)
	{
		// Never leave half of a multi-byte character at the cut.
		size_t Lead = Text.size();
		while (Lead > 0 && (static_cast<unsigned char>(Text[Lead - 1]) & 0xC0) == 0x80) --Lead;
		if (Lead > 0)
		{
			const unsigned char First = static_cast<unsigned char>(Text[Lead - 1]);
			// The lead byte tells how long the character should be. With 63 ASCII bytes and then a
			// two-byte character, the 64th byte is a lead whose second byte is absent: 63 + 2 >
			// 64, so the text shrinks to 63 bytes. The dots come on top of the limit, so the
			// result can reach 67 bytes.
			const size_t Length = First < 0x80 ? 1 : (First & 0xE0) == 0xC0 ? 2 : (First & 0xF0) == 0xE0 ? 3 : 4;
			if (Lead - 1 + Length > Text.size()) Text.resize(Lead - 1);
		}
		Text += "...";
	}
	return Text;
}
