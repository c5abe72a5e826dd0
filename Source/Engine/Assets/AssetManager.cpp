/*
 * Turns a content path into one shared object. LoadAsset looks in a cache keyed by long package
 * name; on a miss it checks the name, then LoadUncached tries the path's own json file and after
 * that the manifest, and the outcome is stored even when it is a failure. Cache, manifest and
 * reset counter live in one state object that the functions here share. Soft references take the
 * same route, because a static initializer below installs LoadAsset as their loader. A remembered
 * failure or an edited file is looked at again only after ResetCache.
 */
#include "Engine/Assets/AssetManager.h"

#include "Engine/Assets/DataAsset.h"
#include "Engine/Assets/JsonText.h"
#include "Engine/Core/Paths.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/Assets/AssetObject.h"

#include <nlohmann/json.hpp>

DEFINE_LOG_CATEGORY(LogAssets, Log, All)

namespace
{
	using FJson = nlohmann::json;

	// The class is kept by name and looked up again when the asset is made; LoadManifest stores an
	// entry only after that name has passed FindAssetClass.
	struct FManifestEntry
	{
		FString ClassName;
		FJson Properties; // null when the entry names only a class
	};

	struct FCachedAsset
	{
		// Does not keep the object alive. If the object is destroyed elsewhere the entry stays,
		// and LoadAsset answers null for the path until ResetCache.
		TWeakObjectPtr<UObject> Object;
		// Set for a refused name and for a load that gave nothing, so neither is tried, or warned
		// about, a second time.
		bool bFailed = false;
		// Readers that expected another class, warned about once each.
		TSet<const UClass*> WarnedClasses;
	};

	struct FAssetState
	{
		bool bManifestLoaded = false;
		TMap<FString, FManifestEntry> Manifest; // by long package name
		TMap<FString, FCachedAsset> Cache;      // by long package name (or the bad text itself)
		// Survives ResetCache, which empties everything else here; callers compare it with a value
		// they kept.
		uint32 Resets = 0;
	};

	FAssetState& State()
	{
		// Built on first use, so a load made during static initialization still finds a
		// constructed state.
		static FAssetState Instance;
		return Instance;
	}

	// UTF-8 letters are allowed; none of their bytes is '/' or '.'.
	bool IsNameCharacter(char C)
	{
		// The cast is needed where char is signed: a UTF-8 byte such as 0xC3 would be negative
		// there and fail the test against 0x80.
		return static_cast<unsigned char>(C) >= 0x80 || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '-';
	}

	// Only asset classes can be content; actors, worlds and the rest are never made from a file.
	UClass* FindAssetClass(const FString& Name, FString& OutError)
	{
		UClass* Class = UClass::FindClass(Name);
		if (!Class)
		{
			OutError = Printf("unknown class '%s'", Name.c_str());
			return nullptr;
		}
		if (!Class->IsChildOf(UAssetObject::StaticClass()))
		{
			OutError = Printf("class '%s' is not an asset class", Name.c_str());
			return nullptr;
		}
		if (Class->IsAbstract())
		{
			OutError = Printf("class '%s' is abstract", Name.c_str());
			return nullptr;
		}
		return Class;
	}

	void LoadManifest()
	{
		FAssetState& S = State();
		if (S.bManifestLoaded) return;
		// Set before the file is read, so that a missing or malformed manifest is also remembered
		// and its message is not logged again for each asset.
		S.bManifestLoaded = true;
		S.Manifest.clear();

		const FString File = FAssetManager::GetManifestFilename();
		if (!FPaths::FileExists(File))
		{
			VORN_LOG(LogAssets, Log, "No asset manifest at %s: no presentation assets are known", File.c_str());
			return;
		}
		FJson Root;
		FString Error;
		if (!JsonText::LoadFile(File, Root, Error))
		{
			VORN_LOG(LogAssets, Warning, "Asset manifest %s ignored: %s", File.c_str(), Error.c_str());
			return;
		}
		if (!Root.is_object() || !Root.contains("Assets") || !Root.at("Assets").is_object())
		{
			VORN_LOG(LogAssets, Warning, "Asset manifest %s ignored: it needs an object \"Assets\" of path -> class", File.c_str());
			return;
		}
		for (auto It = Root.at("Assets").begin(); It != Root.at("Assets").end(); ++It)
		{
			const FString& Key = It.key();
			FSoftObjectPath Path;
			FString PathError;
			// The name is validated only once the text has parsed to a non-null path.
			if (!Path.ImportConfigText(Key, PathError) || Path.IsNull() ||
				!FAssetManager::IsValidLongPackageName(Path.GetLongPackageName(), &PathError))
			{
				VORN_LOG(LogAssets, Warning, "Asset manifest %s: entry '%s' skipped: not a content path (%s)", File.c_str(), Key.c_str(),
					PathError.c_str());
				continue;
			}
			FManifestEntry Entry;
			const FJson& Value = It.value();
			if (Value.is_string())
				Entry.ClassName = Value.get<FString>();
			else if (Value.is_object() && Value.contains("Class") && Value.at("Class").is_string())
			{
				Entry.ClassName = Value.at("Class").get<FString>();
				if (Value.contains("Properties")) Entry.Properties = Value.at("Properties");
			}
			else
			{
				VORN_LOG(LogAssets, Warning, "Asset manifest %s: entry '%s' skipped: expected a class name or {\"Class\": ...}", File.c_str(),
					Key.c_str());
				continue;
			}
			FString ClassError;
			// Checking the class now reports a wrong entry once, and keeps DoesAssetExist from
			// counting it as content.
			if (!FindAssetClass(Entry.ClassName, ClassError))
			{
				VORN_LOG(LogAssets, Warning, "Asset manifest %s: entry '%s' skipped: %s", File.c_str(), Key.c_str(), ClassError.c_str());
				continue;
			}
			// Keyed by the parsed package name, which is what lookups use, not by the raw text. If
			// two keys give the same package, the later one replaces the earlier.
			S.Manifest[Path.GetLongPackageName()] = std::move(Entry);
		}
	}

	UObject* MakeAsset(UClass* Class, const FSoftObjectPath& Path)
	{
		UObject* Object = NewObjectOfClass(nullptr, Class, FName(Path.GetAssetName()));
		// The path is in place before the callers set any field or run PostLoad.
		if (UAssetObject* Asset = Cast<UAssetObject>(Object)) Asset->SetAssetPath(Path);
		return Object;
	}

	void WarnFieldProblems(const FSoftObjectPath& Path, const FString& File, const TArray<FString>& Problems)
	{
		for (const FString& Problem : Problems)
			VORN_LOG(LogAssets, Warning, "Asset %s (%s): %s", Path.ToString().c_str(), File.c_str(), Problem.c_str());
	}

	// Content/<path>.json; null (after one warning) when it cannot be made.
	UObject* LoadDataAsset(const FSoftObjectPath& Path, const FString& File)
	{
		FJson Root;
		FString Error;
		UClass* Class = nullptr;
		// Each test guards the next one, since at() throws for a key that is absent. Every failing
		// branch leaves Class null and a reason in Error, so one warning below serves them all.
		if (!JsonText::LoadFile(File, Root, Error))
			Class = nullptr;
		else if (!Root.is_object())
			Error = Printf("the file holds %s, not an object", JsonText::DescribeType(Root));
		else if (!Root.contains("Class") || !Root.at("Class").is_string())
			Error = "no \"Class\" name";
		else if (Root.contains("Properties") && !Root.at("Properties").is_object())
			Error = "\"Properties\" is not an object";
		else
			Class = FindAssetClass(Root.at("Class").get<FString>(), Error);
		if (!Class)
		{
			VORN_LOG(LogAssets, Warning, "Asset %s not loaded from %s: %s", Path.ToString().c_str(), File.c_str(), Error.c_str());
			return nullptr;
		}

		UObject* Object = MakeAsset(Class, Path);
		if (!Object) return nullptr;
		if (Root.contains("Properties"))
		{
			TArray<FString> Problems;
			// A bad field does not fail the asset: it is reported and the object is still
			// returned.
			JsonText::SetObjectFields(Object, Root.at("Properties"), Problems);
			WarnFieldProblems(Path, File, Problems);
		}
		// Comes after the fields are set, because overrides build lookups from them; it runs even
		// when the file has no Properties.
		if (UDataAsset* DataAsset = Cast<UDataAsset>(Object)) DataAsset->PostLoad();
		return Object;
	}

	UObject* LoadUncached(const FSoftObjectPath& Path)
	{
		const FString& Package = Path.GetLongPackageName();
		const FString File = FAssetManager::GetContentFilename(Package, "json");
		// An existing file settles the matter: if it is broken the result is null and the manifest
		// is not asked. File is empty for /Engine/ names, so those can come only from the
		// manifest.
		if (!File.empty() && FPaths::FileExists(File)) return LoadDataAsset(Path, File);

		LoadManifest();
		const auto Found = State().Manifest.find(Package);
		if (Found != State().Manifest.end())
		{
			FString Error;
			UClass* Class = FindAssetClass(Found->second.ClassName, Error);
			UObject* Object = Class ? MakeAsset(Class, Path) : nullptr;
			// Null means the entry gave no properties. Any other value that is not an object gets
			// this far and is reported by SetObjectFields.
			if (Object && !Found->second.Properties.is_null())
			{
				TArray<FString> Problems;
				JsonText::SetObjectFields(Object, Found->second.Properties, Problems);
				WarnFieldProblems(Path, FAssetManager::GetManifestFilename(), Problems);
			}
			return Object;
		}

		if (File.empty())
			VORN_LOG(LogAssets, Warning, "Asset %s not found: no entry in %s", Path.ToString().c_str(), FAssetManager::GetManifestFilename().c_str());
		else
			VORN_LOG(LogAssets, Warning, "Asset %s not found: no file %s and no entry in %s", Path.ToString().c_str(), File.c_str(),
				FAssetManager::GetManifestFilename().c_str());
		return nullptr;
	}

	// Initializing this constant is what runs Install at start-up; its value is not used.
	[[maybe_unused]] const bool GAssetLoaderInstalled = (FAssetManager::Install(), true);
}

void FAssetManager::Install()
{
	FSoftObjectLoader::SetLoader([](const FSoftObjectPath& Path, UClass* ExpectedClass) { return LoadAsset(Path, ExpectedClass); });
}

// Strips the root and checks every part between slashes. As '.' is not a name character,
// "/Game/../X" is refused, which keeps file names built from the path inside the content folder.
bool FAssetManager::IsValidLongPackageName(std::string_view Name, FString* OutError)
{
	auto Fail = [OutError](const char* Why) {
		if (OutError) *OutError = Why;
		return false;
	};
	std::string_view Rest;
	if (Name.starts_with("/Game/"))
		Rest = Name.substr(6);
	else if (Name.starts_with("/Engine/"))
		Rest = Name.substr(8);
	else
		return Fail("it does not start with /Game/ or /Engine/");
	if (Rest.empty()) return Fail("it names no asset");
	for (const FString& Part : StringUtil::Split(Rest, '/'))
	{
		if (Part.empty()) return Fail("it has an empty folder name");
		for (const char C : Part)
			if (!IsNameCharacter(C)) return Fail("only letters, digits, '_' and '-' may name folders and assets");
	}
	return true;
}

FString FAssetManager::GetContentFilename(std::string_view LongPackageName, std::string_view Extension)
{
	if (!LongPackageName.starts_with("/Game/") || !IsValidLongPackageName(LongPackageName)) return FString();
	// Drops the six characters of "/Game/" and adds no separator, so ContentDir has to end with
	// one. "/Game/Items/DA_Catalog" contributes "Items/DA_Catalog".
	return FPaths::ContentDir() + FString(LongPackageName.substr(6)) + "." + FString(Extension);
}

FString FAssetManager::GetManifestFilename()
{
	return FPaths::ContentDir() + ManifestFileName;
}

UObject* FAssetManager::LoadAsset(const FSoftObjectPath& Path, UClass* ExpectedClass)
{
	if (Path.IsNull()) return nullptr;
	FAssetState& S = State();
	const FString& Package = Path.GetLongPackageName();
	auto It = S.Cache.find(Package);
	if (It == S.Cache.end())
	{
		FCachedAsset Entry;
		FString Error;
		if (!IsValidLongPackageName(Package, &Error))
		{
			VORN_LOG(LogAssets, Warning, "Asset path '%s' refused: %s", Path.ToString().c_str(), Error.c_str());
			Entry.bFailed = true;
		}
		else
		{
			// The cache entry is written only after this returns. A PostLoad override may load
			// other assets meanwhile, so no iterator into the cache is kept across the call.
			UObject* Loaded = LoadUncached(Path);
			Entry.Object = Loaded;
			Entry.bFailed = Loaded == nullptr;
		}
		It = S.Cache.emplace(Package, std::move(Entry)).first;
	}

	FCachedAsset& Entry = It->second;
	UObject* Object = Entry.Object.Get();
	if (Entry.bFailed || !Object) return nullptr;
	// The class is judged per reader, after the cache: a mismatch gives this reader null, while
	// the asset stays cached for readers whose class fits. A null ExpectedClass accepts any class.
	if (ExpectedClass && !Object->IsA(ExpectedClass))
	{
		if (Entry.WarnedClasses.insert(ExpectedClass).second)
			VORN_LOG(LogAssets, Warning, "Asset %s is a %s, not the %s its reader expects", Path.ToString().c_str(),
				Object->GetClass()->GetName().c_str(), ExpectedClass->GetName().c_str());
		return nullptr;
	}
	return Object;
}

bool FAssetManager::DoesAssetExist(const FSoftObjectPath& Path)
{
	if (Path.IsNull() || !IsValidLongPackageName(Path.GetLongPackageName())) return false;
	const auto Cached = State().Cache.find(Path.GetLongPackageName());
	// Only a live object answers early. A cached failure does not mean false: the file and
	// manifest are checked again, so this can be true for a malformed file that LoadAsset answers
	// with null.
	if (Cached != State().Cache.end() && Cached->second.Object.Get()) return true;
	const FString File = GetContentFilename(Path.GetLongPackageName(), "json");
	if (!File.empty() && FPaths::FileExists(File)) return true;
	LoadManifest();
	return State().Manifest.count(Path.GetLongPackageName()) != 0;
}

int32 FAssetManager::GetNumCachedAssets()
{
	int32 Count = 0;
	for (const auto& [Package, Entry] : State().Cache)
		if (Entry.Object.Get()) ++Count;
	return Count;
}

void FAssetManager::ResetCache()
{
	FAssetState& S = State();
	// The objects must be marked before the clear below, while the entries still lead to them.
	for (auto& [Package, Entry] : S.Cache)
		if (UObject* Object = Entry.Object.Get()) Object->MarkAsGarbage();
	S.Cache.clear();
	S.Manifest.clear();
	// Makes the next lookup that needs the manifest read it from disk again.
	S.bManifestLoaded = false;
	++S.Resets;
}

uint32 FAssetManager::GetCacheResets()
{
	return State().Resets;
}
