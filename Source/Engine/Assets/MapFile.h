#pragma once
// One map read from Content/: "L_Sandbox" is /Game/Maps/L_Sandbox, the file Content/Maps/L_Sandbox.json.
// Reading checks that the file is a JSON object and that everything it places lies inside the world
// (WorldHalfExtent); its entries are otherwise checked as they are loaded into a world (FMapLoader).
#include "Engine/Core/CoreTypes.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>

class FMapFile
{
public:
	// Every coordinate a map places (terrain corners, volumes, actors) lies within this distance of the
	// origin on each axis, and no scale is larger than MaxScale. A map beyond either is refused whole:
	// collision and navigation grids over such a world would need more cells than any machine holds.
	static constexpr double WorldHalfExtent = 1048576.0;
	static constexpr double MaxScale = 10000.0;

	FMapFile();
	~FMapFile();
	FMapFile(FMapFile&&) noexcept;
	FMapFile& operator=(FMapFile&&) noexcept;

	// "L_Sandbox" -> "/Game/Maps/L_Sandbox"; "/Game/Maps/L_Sandbox" and "/Game/Maps/L_Sandbox.L_Sandbox"
	// name the same map. "" when the text is no valid map name (only letters, digits, '_' and '-' in
	// folders and name, under /Game/).
	static FString ToPackageName(std::string_view MapName);
	static FString GetFilenameForPackage(const FString& PackageName);
	// Whether the map's file exists; loads nothing, warns nothing.
	static bool DoesMapExist(std::string_view MapName);

	// Reads the map. False, after one warning naming the file and the problem, when the name is not a
	// map name, the file is missing or it is not a JSON object; false after one error when it places
	// something outside the world.
	bool Load(std::string_view MapName);
	// Reads the map from Text instead of its file (maps made on the fly by tools and tests), with the
	// same checks and warnings.
	bool LoadFromText(std::string_view MapName, std::string_view Text);
	bool IsLoaded() const { return Root != nullptr; }

	const FString& GetMapName() const { return MapName; }         // "L_Sandbox"
	const FString& GetPackageName() const { return PackageName; } // "/Game/Maps/L_Sandbox"
	const FString& GetFilename() const { return Filename; }
	// The map's own game mode class name (its "GameMode" entry); "" when it names none.
	FString GetGameModeName() const;
	// The parsed file; only valid while IsLoaded().
	const nlohmann::json& GetRoot() const { return *Root; }

	// The first thing Root places outside the world ("Actors[2] 'Far': Location X is 2e+12"), or "".
	static FString FindOutOfWorld(const nlohmann::json& Root);

private:
	// Takes the map's name; false, after its warning, when it is no map name.
	bool SetName(std::string_view Name);
	// Keeps the parsed file when it is an object.
	bool TakeRoot(std::unique_ptr<nlohmann::json> Parsed);

	FString MapName;
	FString PackageName;
	FString Filename;
	std::unique_ptr<nlohmann::json> Root;
};
