/*
 * Turns a map name into a package name and a JSON path, parses that file or a given text, and
 * keeps the result only if it is an object that places nothing outside the world. Load and
 * LoadFromText take the same path: SetName clears the old map and sets the names, JsonText parses
 * into a local value, and TakeRoot checks it before it becomes Root. Root is thus null after a
 * failed load, while MapName stays set for messages. GetGameModeName reads from Root.
 */
#include "Engine/Assets/MapFile.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/HeightField.h"
#include "Engine/Assets/JsonText.h"
#include "Engine/Core/Math.h"
#include "Engine/Core/Paths.h"

#include <nlohmann/json.hpp>

#include <cmath>

// Defaulted here and not in the header, where nlohmann::json is only declared: destroying or
// replacing what Root owns needs the complete type.
FMapFile::FMapFile() = default;
FMapFile::~FMapFile() = default;
FMapFile::FMapFile(FMapFile&&) noexcept = default;
FMapFile& FMapFile::operator=(FMapFile&&) noexcept = default;

// A bare name goes under /Game/Maps/, so "Caves/L_X" becomes "/Game/Maps/Caves/L_X"; a text that
// starts with '/' is taken as a full package name and must lie under /Game/.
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
	// Parsed apart from Root, so a text that fails to parse or is refused by TakeRoot leaves the
	// map not loaded.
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
	// Dropped before anything can fail, so a failed reload cannot leave the previous map's content
	// under the new name.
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
	// Checked before Root is set, so content found beyond the limits does not reach the loader:
	// IsLoaded() stays false and SpawnMapContents does nothing.
	const FString OutOfWorld = FindOutOfWorld(*Parsed);
	if (!OutOfWorld.empty())
	{
		VORN_LOG(LogAssets, Error, "Map %s refused from %s: %s, outside the world (coordinates within %.0f, scales within %.0f)", MapName.c_str(),
			Filename.c_str(), OutOfWorld.c_str(), WorldHalfExtent, MaxScale);
		return false;
	}
	Root = std::move(Parsed);
	return true;
}

namespace
{
	using FJson = nlohmann::json;

	// 17 digits tell a double just past the limit from the limit: 1048576.0000000002 is not
	// printed as 1048576.
	FString NumberText(double Value)
	{
		return Printf("%.17g", Value);
	}

	// The first number of a vector (as [X, Y, Z], {"X": ..} or a lone number) beyond Limit; what is no
	// number is left to the loader's own warnings.
	FString FindBeyond(const FJson& Value, const char* Field, double Limit)
	{
		static const char* const Axes[] = {"X", "Y", "Z"};
		auto Check = [&](const FJson& Number, const FString& Name) -> FString {
			if (!Number.is_number()) return FString();
			const double V = Number.get<double>();
			// The limit itself is inside; NaN fails the comparison and counts as beyond.
			return std::fabs(V) <= Limit ? FString() : Printf("%s is %s", Name.c_str(), NumberText(V).c_str());
		};
		if (Value.is_number()) return Check(Value, Field);
		if (Value.is_array())
			for (size_t I = 0; I < Value.size() && I < 3; ++I)
			{
				const FString Found = Check(Value.at(I), Printf("%s %s", Field, Axes[I]));
				if (!Found.empty()) return Found;
			}
		if (Value.is_object())
			for (auto It = Value.begin(); It != Value.end(); ++It)
			{
				const FString Found = Check(It.value(), Printf("%s %s", Field, It.key().c_str()));
				if (!Found.empty()) return Found;
			}
		return FString();
	}

	// Covers Origin, the cell size and the far edges. What the loader refuses with its own message
	// (no object, no numeric CellSize, an unreadable Origin) returns "" here.
	FString FindOutOfWorldTerrain(const FJson& Terrain)
	{
		if (!Terrain.is_object()) return FString();
		const double Limit = FMapFile::WorldHalfExtent;
		if (Terrain.contains("Origin"))
			if (FString Found = FindBeyond(Terrain.at("Origin"), "Origin", Limit); !Found.empty()) return "Terrain: " + Found;
		const auto Number = [&](const char* Key, double& Out) {
			if (!Terrain.contains(Key) || !Terrain.at(Key).is_number()) return false;
			Out = Terrain.at(Key).get<double>();
			return true;
		};
		double CellSize = 0, Columns = 0, Rows = 0;
		if (!Number("CellSize", CellSize)) return FString();
		if (std::fabs(CellSize) > 2 * Limit) return "Terrain: CellSize is " + NumberText(CellSize);
		FVector Origin = FVector::ZeroVector;
		FString Ignored;
		if (Terrain.contains("Origin") && !JsonText::ReadVector(Terrain.at("Origin"), Origin, Ignored)) return FString();
		// Counts the loader refuses (too few, too many) are its own warning, not a far edge.
		const auto Count = [&](const char* Key, double& Out) { return Number(Key, Out) && Out >= 2 && Out <= FHeightField::MaxColumns; };
		// The last vertex lies Columns - 1 cells from Origin: 3 columns of 1000000 starting at X 0
		// end at 2000000, past 1048576, while starting at X -1000000 they end at 1000000 and fit.
		if (Count("Columns", Columns) && std::fabs(Origin.X + (Columns - 1) * CellSize) > Limit)
			return Printf("Terrain: its far edge at X %s", NumberText(Origin.X + (Columns - 1) * CellSize).c_str());
		if (Count("Rows", Rows) && std::fabs(Origin.Y + (Rows - 1) * CellSize) > Limit)
			return Printf("Terrain: its far edge at Y %s", NumberText(Origin.Y + (Rows - 1) * CellSize).c_str());
		return FString();
	}
}

FString FMapFile::FindOutOfWorld(const FJson& Root)
{
	if (!Root.is_object()) return FString();
	if (Root.contains("Terrain"))
		if (FString Found = FindOutOfWorldTerrain(Root.at("Terrain")); !Found.empty()) return Found;
	for (const char* Section : {"WaterBodies", "NavigationBounds", "Actors"})
	{
		if (!Root.contains(Section) || !Root.at(Section).is_array()) continue;
		const FJson& Entries = Root.at(Section);
		for (size_t Index = 0; Index < Entries.size(); ++Index)
		{
			const FJson& Entry = Entries.at(Index);
			if (!Entry.is_object()) continue;
			// The four fields are looked up in all three sections, so a far Min on an entry of
			// Actors refuses the map even though FMapLoader ignores that key there.
			for (const char* Field : {"Location", "Min", "Max", "Scale"})
			{
				if (!Entry.contains(Field)) continue;
				const double Limit = FString(Field) == "Scale" ? MaxScale : WorldHalfExtent;
				const FString Found = FindBeyond(Entry.at(Field), Field, Limit);
				if (!Found.empty()) return Printf("%s[%zu]: %s", Section, Index, Found.c_str());
			}
		}
	}
	return FString();
}

// An entry that is no string reads as none here; the warning about it comes from FMapLoader.
FString FMapFile::GetGameModeName() const
{
	if (!Root || !Root->contains("GameMode") || !Root->at("GameMode").is_string()) return FString();
	return StringUtil::Trim(Root->at("GameMode").get<FString>());
}
