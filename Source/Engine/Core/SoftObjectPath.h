#pragma once
// An asset path "/Game/Folder/Package.Object", resolved only when a reader loads it, so that content can
// be missing without stopping the program.
#include "Engine/Core/CoreTypes.h"

class FSoftObjectPath
{
public:
	FSoftObjectPath() = default;
	FSoftObjectPath(const char* Path) : FSoftObjectPath(std::string_view(Path)) {}
	FSoftObjectPath(std::string_view Path);
	FSoftObjectPath(const FString& Path) : FSoftObjectPath(std::string_view(Path)) {}

	bool IsNull() const { return PackageName.empty(); }
	bool IsValid() const { return !IsNull(); }
	// "/Game/Items/DA_ShopCatalog.DA_ShopCatalog"; "" when null.
	FString ToString() const;
	FString GetAssetPathString() const { return ToString(); }
	const FString& GetLongPackageName() const { return PackageName; } // "/Game/Items/DA_ShopCatalog"
	const FString& GetAssetName() const { return AssetName; }          // "DA_ShopCatalog"
	void Reset() { PackageName.clear(); AssetName.clear(); }

	bool operator==(const FSoftObjectPath& O) const { return PackageName == O.PackageName && AssetName == O.AssetName; }
	bool operator!=(const FSoftObjectPath& O) const { return !(*this == O); }

	// Accepts "/Game/A/B.B", "/Game/A/B" (object name taken from the package), quoted forms, the class
	// prefixed form Class'/Game/A/B.B', and "None" or "" for the null path. Anything else is an error.
	bool ImportConfigText(std::string_view Text, FString& Error);
	FString ExportConfigText() const { return ToString(); }

private:
	FString PackageName;
	FString AssetName;
};
