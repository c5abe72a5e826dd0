#include "Engine/Assets/MapFile.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/JsonText.h"
#include "Engine/Core/Paths.h"

#include <nlohmann/json.hpp>

FMapFile::FMapFile() = default;
FMapFile::~FMapFile() = default;
FMapFile::FMapFile(FMapFile&&) noexcept = default;
FMapFile& FMapFile::operator=(FMapFile&&) noexcept = default;

FString FMapFile::ToPackageName(std::string_view Name)
{
	FString Package = StringUtil::Trim(Name);
	if (Package.empty()) return FString();
	if (Package.front() != '/') Package = "/Game/Maps/" + Package;
	// "/Game/Maps/L_X.L_X": the object part must repeat the package's own name.
	const size_t Dot = Package.find('.');
	if (Dot != FString::npos)
	{
		const FString Object = Package.substr(Dot + 1);
		Package.resize(Dot);
		if (Object != FPaths::GetCleanFilename(Package)) return FString();
	}
	if (!Package.starts_with("/Game/") || !FAssetManager::IsValidLongPackageName(Package)) return FString();
	return Package;
}

FString FMapFile::GetFilenameForPackage(const FString& Package)
{
	return FAssetManager::GetContentFilename(Package, "json");
}

bool FMapFile::DoesMapExist(std::string_view Name)
{
	const FString Package = ToPackageName(Name);
	return !Package.empty() && FPaths::FileExists(GetFilenameForPackage(Package));
}

bool FMapFile::Load(std::string_view Name)
{
	if (!SetName(Name)) return false;
	auto Parsed = std::make_unique<nlohmann::json>();
	FString Error;
	if (!JsonText::LoadFile(Filename, *Parsed, Error))
	{
		VORN_LOG(LogAssets, Warning, "Map %s not loaded from %s: %s", MapName.c_str(), Filename.c_str(), Error.c_str());
		return false;
	}
	return TakeRoot(std::move(Parsed));
}

bool FMapFile::LoadFromText(std::string_view Name, std::string_view Text)
{
	if (!SetName(Name)) return false;
	auto Parsed = std::make_unique<nlohmann::json>();
	FString Error;
	if (!JsonText::Parse(Text, *Parsed, Error))
	{
		VORN_LOG(LogAssets, Warning, "Map %s not loaded from text: %s", MapName.c_str(), Error.c_str());
		return false;
	}
	return TakeRoot(std::move(Parsed));
}

bool FMapFile::SetName(std::string_view Name)
{
	Root.reset();
	PackageName = ToPackageName(Name);
	if (PackageName.empty())
	{
		MapName = FString(Name);
		Filename.clear();
		VORN_LOG(LogAssets, Warning, "Map '%s' refused: not a map name (letters, digits, '_' and '-' under /Game/)", MapName.c_str());
		return false;
	}
	MapName = FPaths::GetCleanFilename(PackageName);
	Filename = GetFilenameForPackage(PackageName);
	return true;
}

bool FMapFile::TakeRoot(std::unique_ptr<nlohmann::json> Parsed)
{
	if (!Parsed->is_object())
	{
		VORN_LOG(LogAssets, Warning, "Map %s not loaded from %s: the file holds %s, not an object", MapName.c_str(), Filename.c_str(),
			JsonText::DescribeType(*Parsed));
		return false;
	}
	Root = std::move(Parsed);
	return true;
}

FString FMapFile::GetGameModeName() const
{
	if (!Root || !Root->contains("GameMode") || !Root->at("GameMode").is_string()) return FString();
	return StringUtil::Trim(Root->at("GameMode").get<FString>());
}
