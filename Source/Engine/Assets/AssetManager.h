#pragma once
// Content by "/Game/..." path. A path loads, in this order, as:
//   1. a data asset: Content/<path>.json = {"Class": "<asset class>", "Properties": {"Field": value, ...}};
//   2. a presentation asset named in Content/AssetManifest.json = {"Assets": {"<path>": "<class>", ...}}
//      (an entry may also be {"Class": "<class>", "Properties": {...}}): an asset object of that class;
//   3. nothing: null, with one warning naming the file and the problem.
// Loaded assets (and failures) are cached for the whole run; every load of a path gives the same object.
// Soft references load through here once the loader is installed (it is at start-up).
#include "Engine/Core/Log.h"
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Object/Object.h"

DECLARE_LOG_CATEGORY_EXTERN(LogAssets, Log, All)

class FAssetManager
{
public:
	static constexpr const char* ManifestFileName = "AssetManifest.json";

	// Installs the loader behind FSoftObjectLoader (done at start-up; calling it again is harmless).
	static void Install();

	// Null for a missing or malformed asset, or one of another class than ExpectedClass (one warning).
	static UObject* LoadAsset(const FSoftObjectPath& Path, UClass* ExpectedClass = nullptr);
	template <class T> static T* LoadAsset(const FSoftObjectPath& Path) { return Cast<T>(LoadAsset(Path, T::StaticClass())); }

	// Whether content exists for the path (a data asset file or a manifest entry); loads nothing, warns nothing.
	static bool DoesAssetExist(const FSoftObjectPath& Path);

	// "/Game/Items/DA_Catalog" -> "<Content>/Items/DA_Catalog.<Extension>"; "" when the name is not a
	// valid /Game/ package name.
	static FString GetContentFilename(std::string_view LongPackageName, std::string_view Extension);
	// "/Game/..." or "/Engine/..." followed by folders and a name made of letters, digits, '_' and '-'.
	// Nothing else reaches the file system.
	static bool IsValidLongPackageName(std::string_view Name, FString* OutError = nullptr);
	static FString GetManifestFilename();

	static int32 GetNumCachedAssets();
	// Forgets the cache and the manifest and destroys the cached objects (tests that switch content folders).
	static void ResetCache();
	// How many times the cache was reset: a caller that keeps what it found (an asset, or that there was
	// none) compares this to know its answer may have changed.
	static uint32 GetCacheResets();
};
