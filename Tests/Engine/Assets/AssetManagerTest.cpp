/*
 * Exercises the asset manager with data assets stored as JSON, with assets that are only named in
 * AssetManifest.json, and with the conversion of JSON values to config text. Tests that load their
 * own content first create an FAssetsTestContent, which points the project at an empty temporary
 * folder and clears the cache, then write their files, and only then load. That order matters
 * because results, failures included, are remembered until the cache is reset. The catalog class
 * below has fields of many kinds, so one file can show how each is read and what stays after a bad
 * value.
 */
#include "AssetsTestContent.h"

#include "Engine/Assets/JsonText.h"
#include "Engine/Assets/PrimaryDataAsset.h"
#include "Engine/Core/Enum.h"
#include "Engine/Object/Property.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/SoundBase.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Materials/MaterialInterface.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// Rifle is the catalog's default and Tank must stay out of this list, because the bad field test
// relies on both.
VORN_ENUM(EAssetsTestKind, uint8, Rifle, Grenade, Medkit)

struct FAssetsTestPrice
{
	int32 Gold = 0;
	float Discount = 0.f;
	// Hands the visitor each field's text name together with a reference to the member, so the
	// struct can be filled by name.
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("Gold", Gold);
		Visit("Discount", Discount);
	}
	bool operator==(const FAssetsTestPrice&) const = default;
	// Gold goes before Discount, and that order is the layout of the archived data.
	friend FArchive& operator<<(FArchive& Ar, FAssetsTestPrice& P) { return Ar << P.Gold << P.Discount; }
};

// The member defaults are also the values expected to remain when a field in the file is refused.
class UAssetsTestCatalog : public UPrimaryDataAsset
{
	VORN_CLASS(UAssetsTestCatalog, UPrimaryDataAsset)

public:
	int32 Count = 0;
	float Weight = 0.f;
	FString Title;
	FName Category;
	bool bEnabled = false;
	EAssetsTestKind Kind = EAssetsTestKind::Rifle;
	TArray<FName> Items;
	TArray<int32> Levels;
	FVector Offset = FVector::ZeroVector;
	FAssetsTestPrice Price;
	TSoftObjectPtr<USoundBase> BuySound;
	int32 PostLoadCalls = 0;
	// Starts at -1 so that a PostLoad that never ran differs from one that ran too early and saw
	// the default Count of 0.
	int32 CountSeenByPostLoad = -1;

	void PostLoad() override
	{
		++PostLoadCalls;
		CountSeenByPostLoad = Count;
	}
};
// The two PostLoad members are not declared as properties here, since PostLoad sets them and not
// the file.
VORN_IMPLEMENT_CLASS(UAssetsTestCatalog)
VORN_BEGIN_PROPERTIES(UAssetsTestCatalog)
	VORN_PROPERTY(Count);
	VORN_PROPERTY(Weight);
	VORN_PROPERTY(Title);
	VORN_PROPERTY(Category);
	VORN_PROPERTY(bEnabled);
	VORN_PROPERTY(Kind);
	VORN_PROPERTY(Items);
	VORN_PROPERTY(Levels);
	VORN_PROPERTY(Offset);
	VORN_PROPERTY(Price);
	VORN_PROPERTY(BuySound);
VORN_END_PROPERTIES()

TEST(AssetsDataAsset, LoadsTheClassByNameWithEveryDeclaredField)
{
	FAssetsTestContent Content("AssetsDataAsset");
	// The class is named without its U prefix and the enum value by its name. Title contains a
	// comma, which must not split the text during conversion.
	Content.Write("Items/DA_Catalog.json", R"({
		"Class": "AssetsTestCatalog",
		"Properties": {
			"Count": 12, "Weight": 2.5, "Title": "Loja do Quartel, 2a ala", "Category": "Armas",
			"bEnabled": true, "Kind": "Grenade", "Items": ["Rifle", "Granada"], "Levels": [1, 2, 3],
			"Offset": {"X": 1, "Y": -2.5, "Z": 300}, "Price": {"Gold": 450, "Discount": 0.25},
			"BuySound": "/Game/Sounds/S_Buy"
		}
	})");
	// S_Buy has no file of its own, so its class comes from here. The manifest is written before
	// the first load.
	Content.Write("AssetManifest.json", R"({"Assets": {"/Game/Sounds/S_Buy": "SoundBase"}})");

	UAssetsTestCatalog* Catalog = FAssetManager::LoadAsset<UAssetsTestCatalog>("/Game/Items/DA_Catalog.DA_Catalog");
	ASSERT_NE(Catalog, nullptr) << Content.WarningsText();
	EXPECT_EQ(Content.Warnings().size(), 0u) << Content.WarningsText();
	EXPECT_EQ(Catalog->Count, 12);
	EXPECT_FLOAT_EQ(Catalog->Weight, 2.5f);
	EXPECT_EQ(Catalog->Title, "Loja do Quartel, 2a ala");
	EXPECT_EQ(Catalog->Category, FName("Armas"));
	EXPECT_TRUE(Catalog->bEnabled);
	EXPECT_EQ(Catalog->Kind, EAssetsTestKind::Grenade);
	EXPECT_EQ(Catalog->Items, (TArray<FName>{"Rifle", "Granada"}));
	EXPECT_EQ(Catalog->Levels, (TArray<int32>{1, 2, 3}));
	EXPECT_EQ(Catalog->Offset, FVector(1, -2.5, 300));
	EXPECT_EQ(Catalog->Price, (FAssetsTestPrice{450, 0.25f}));
	// PostLoad runs once, after the fields are set.
	EXPECT_EQ(Catalog->PostLoadCalls, 1);
	EXPECT_EQ(Catalog->CountSeenByPostLoad, 12);
	EXPECT_EQ(Catalog->GetPathName(), "/Game/Items/DA_Catalog.DA_Catalog");
	// The id joins the class name without its prefix and the asset name.
	EXPECT_EQ(Catalog->GetPrimaryAssetId().ToString(), "AssetsTestCatalog:DA_Catalog");

	// Soft references inside the asset load through the same manager.
	USoundBase* Sound = Catalog->BuySound.LoadSynchronous();
	ASSERT_NE(Sound, nullptr);
	EXPECT_EQ(Sound->GetPathName(), "/Game/Sounds/S_Buy.S_Buy");

	// Cached for the run: the same object by any spelling of the path, and the file is not read again.
	Content.Remove("Items/DA_Catalog.json");
	EXPECT_EQ(FAssetManager::LoadAsset("/Game/Items/DA_Catalog", nullptr), Catalog);
	EXPECT_EQ(TSoftObjectPtr<UAssetsTestCatalog>("/Game/Items/DA_Catalog.DA_Catalog").LoadSynchronous(), Catalog);
	EXPECT_EQ(Catalog->PostLoadCalls, 1);
	// The catalog and the sound make two entries. The spellings with and without the object name
	// share one.
	EXPECT_EQ(FAssetManager::GetNumCachedAssets(), 2);
}

TEST(AssetsDataAsset, BadFieldsWarnOnceEachAndTheRestLoads)
{
	FAssetsTestContent Content("AssetsBadFields");
	// Of the six fields five are bad: text for a number, an undeclared name, an unknown enum
	// value, an array where X, Y and Z are expected, and a null. The class is also given in its
	// /Script/ form, which must work as well as the short name.
	Content.Write("Items/DA_Bad.json", R"({
		"Class": "/Script/Engine.AssetsTestCatalog",
		"Properties": {"Count": "muitos", "Colour": "Red", "Kind": "Tank", "Offset": [1, 2, 3], "Title": "ok", "Weight": null}
	})");
	UAssetsTestCatalog* Catalog = FAssetManager::LoadAsset<UAssetsTestCatalog>("/Game/Items/DA_Bad");
	ASSERT_NE(Catalog, nullptr);
	EXPECT_EQ(Catalog->Title, "ok");
	// A refused value leaves the default in place instead of stopping the load.
	EXPECT_EQ(Catalog->Count, 0);
	EXPECT_EQ(Catalog->Kind, EAssetsTestKind::Rifle);
	const TArray<FString> Warnings = Content.Warnings();
	ASSERT_EQ(Warnings.size(), 5u) << Content.WarningsText();
	const char* const Expected[] = {"'Count'", "unknown field 'Colour'", "'Kind'", "'Offset'", "'Weight': null"};
	// Looks for each part in any of the warnings, so their order is free, but the same warning
	// must also name the file.
	for (const char* Part : Expected)
	{
		const bool bFound = std::any_of(Warnings.begin(), Warnings.end(), [&](const FString& W) {
			return W.find(Part) != FString::npos && W.find("DA_Bad.json") != FString::npos;
		});
		EXPECT_TRUE(bFound) << Part << "\n" << Content.WarningsText();
	}
}

TEST(AssetsDataAsset, MissingOrMalformedAssetsLoadAsNullWithOneWarning)
{
	struct FCase
	{
		const char* Name;
		const char* Path;
		const char* FileText; // written to Content/Items/DA_Case.json when not null
		const char* Problem;  // part of the one warning
	};
	// Must outlive Cases, whose row keeps only the pointer from c_str().
	const FString Deep = FString(200, '[') + FString(200, ']');
	const FCase Cases[] = {
		{"missing file", "/Game/Items/DA_Case", nullptr, "no file"},
		{"malformed JSON", "/Game/Items/DA_Case", R"({"Class": "AssetsTestCatalog", "Properties": {"Count": 1,}})", "malformed JSON"},
		{"empty file", "/Game/Items/DA_Case", "", "malformed JSON"},
		{"not an object", "/Game/Items/DA_Case", R"(["AssetsTestCatalog"])", "not an object"},
		{"no class", "/Game/Items/DA_Case", R"({"Properties": {}})", "no \"Class\""},
		{"unknown class", "/Game/Items/DA_Case", R"({"Class": "NoSuchCatalog"})", "unknown class 'NoSuchCatalog'"},
		{"not an asset class", "/Game/Items/DA_Case", R"({"Class": "World"})", "not an asset class"},
		{"properties not an object", "/Game/Items/DA_Case", R"({"Class": "AssetsTestCatalog", "Properties": [1]})", "\"Properties\" is not an object"},
		{"too deep", "/Game/Items/DA_Case", Deep.c_str(), "nesting deeper"},
		{"path outside /Game/", "/Tmp/Items/DA_Case", nullptr, "refused"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// A new folder and an empty cache for each row. Nearly all rows use the same path, so a
		// failure remembered from one would otherwise answer for the next.
		FAssetsTestContent Content("AssetsMissing");
		// Null writes no file, while an empty string writes an empty one, which is a different
		// failure.
		if (Case.FileText) Content.Write("Items/DA_Case.json", Case.FileText);
		UObject* Loaded = FAssetManager::LoadAsset(FSoftObjectPath(Case.Path), nullptr);
		const TArray<FString> Warnings = Content.Warnings();
		EXPECT_EQ(Loaded, nullptr);
		ASSERT_EQ(Warnings.size(), 1u) << Content.WarningsText();
		EXPECT_NE(Warnings[0].find(Case.Problem), FString::npos) << Warnings[0];
		// The path outside /Game/ is refused before it becomes a file name, so its warning has
		// none to show.
		if (Case.FileText || FString(Case.Problem) == "no file")
		{
			EXPECT_NE(Warnings[0].find("Items/DA_Case.json"), FString::npos) << Warnings[0];
		}
		// A failure is remembered: loading again neither warns again nor finds anything.
		EXPECT_EQ(FAssetManager::LoadAsset(FSoftObjectPath(Case.Path), nullptr), nullptr);
		EXPECT_EQ(TSoftObjectPtr<UAssetsTestCatalog>(Case.Path).LoadSynchronous(), nullptr);
		EXPECT_EQ(Content.Warnings().size(), 1u) << Content.WarningsText();
	}
}

TEST(AssetsManifest, NamedPresentationAssetsLoadAsEmptyObjectsOfTheirClass)
{
	FAssetsTestContent Content("AssetsManifest");
	// A class may be given as a string or as an object with "Class", and a key may carry the
	// object name or not. The last four entries are bad: an unknown class, a class that is not an
	// asset, a key that is not a content path, and a number in place of a class.
	Content.Write("AssetManifest.json", R"({"Assets": {
		"/Game/Meshes/SM_Crate": "StaticMesh",
		"/Game/Sounds/S_Shot.S_Shot": "SoundBase",
		"/Game/Materials/M_Ripple": {"Class": "MaterialInterface"},
		"/Engine/BasicShapes/Plane.Plane": "StaticMesh",
		"/Game/Bad/SM_Unknown": "NoSuchMeshClass",
		"/Game/Bad/SM_Actor": "Actor",
		"../../etc/passwd": "StaticMesh",
		"/Game/Bad/SM_Number": 5
	}})");

	UStaticMesh* Crate = FAssetManager::LoadAsset<UStaticMesh>("/Game/Meshes/SM_Crate.SM_Crate");
	ASSERT_NE(Crate, nullptr);
	EXPECT_EQ(Crate->GetPathName(), "/Game/Meshes/SM_Crate.SM_Crate");
	EXPECT_EQ(Crate->GetNumMaterialSlots(), 0);
	EXPECT_NE(FAssetManager::LoadAsset<USoundBase>("/Game/Sounds/S_Shot"), nullptr);
	EXPECT_NE(FAssetManager::LoadAsset<UMaterialInterface>("/Game/Materials/M_Ripple"), nullptr);
	EXPECT_NE(TSoftObjectPtr<UStaticMesh>("/Engine/BasicShapes/Plane.Plane").LoadSynchronous(), nullptr);
	EXPECT_TRUE(FAssetManager::DoesAssetExist("/Game/Meshes/SM_Crate"));
	// Asking whether an asset exists is quiet: the count of four below leaves no room for a
	// warning from this call.
	EXPECT_FALSE(FAssetManager::DoesAssetExist("/Game/Meshes/SM_Missing"));

	// The four bad entries were reported once each when the manifest was read, and name nothing.
	TArray<FString> Warnings = Content.Warnings();
	ASSERT_EQ(Warnings.size(), 4u) << Content.WarningsText();
	for (const FString& W : Warnings) EXPECT_NE(W.find("AssetManifest.json"), FString::npos) << W;
	Content.ClearLog();
	// The bad entry was dropped, so its path now fails like one that was never listed.
	EXPECT_EQ(FAssetManager::LoadAsset(FSoftObjectPath("/Game/Bad/SM_Unknown"), nullptr), nullptr);
	ASSERT_EQ(Content.Warnings().size(), 1u);
	EXPECT_NE(Content.Warnings()[0].find("not found"), FString::npos);

	// A reader that expects another class finds nothing, and is told once.
	Content.ClearLog();
	EXPECT_EQ(FAssetManager::LoadAsset<USoundBase>("/Game/Meshes/SM_Crate"), nullptr);
	EXPECT_EQ(TSoftObjectPtr<USoundBase>("/Game/Meshes/SM_Crate").LoadSynchronous(), nullptr);
	ASSERT_EQ(Content.Warnings().size(), 1u) << Content.WarningsText();
	EXPECT_NE(Content.Warnings()[0].find("is a StaticMesh, not the SoundBase"), FString::npos);
	// The failed requests for a sound did not disturb the cached mesh, which is still the same
	// object.
	EXPECT_EQ(FAssetManager::LoadAsset<UStaticMesh>("/Game/Meshes/SM_Crate"), Crate);
}

TEST(AssetsManifest, AMalformedManifestIsOneWarning)
{
	FAssetsTestContent Content("AssetsBadManifest");
	Content.Write("AssetManifest.json", R"({"Assets": {"/Game/Meshes/SM_Crate": "StaticMesh",)");
	EXPECT_EQ(FAssetManager::LoadAsset<UStaticMesh>("/Game/Meshes/SM_Crate"), nullptr);
	EXPECT_EQ(FAssetManager::LoadAsset<UStaticMesh>("/Game/Meshes/SM_Other"), nullptr);
	const TArray<FString> Warnings = Content.Warnings();
	// One warning for the manifest and one for each of the two failed loads. The second load does
	// not report the manifest again.
	ASSERT_EQ(Warnings.size(), 3u) << Content.WarningsText();
	EXPECT_NE(Warnings[0].find("AssetManifest.json ignored: malformed JSON"), FString::npos) << Warnings[0];
}

// Runs on the project's own content instead of a temporary folder.
TEST(AssetsManifest, TheShippedManifestLoadsCleanly)
{
	FTestLogSink Sink;
	// Forces the manifest to be read again while the sink is listening. Had an earlier test loaded
	// it, its warnings would be missed.
	FAssetManager::ResetCache();
	EXPECT_NE(FAssetManager::LoadAsset<UStaticMesh>("/Engine/BasicShapes/Plane.Plane"), nullptr);
	for (const FTestLogSink::FLine& Line : Sink.GetLines()) EXPECT_NE(Line.Verbosity, ELogVerbosity::Warning) << Line.Message;
	FAssetManager::ResetCache();
}

TEST(AssetsManifest, OnlyPlainContentPathsReachTheFileSystem)
{
	// A package name has no object name, so the dot in DA.Catalog is refused here although
	// LoadAsset accepts paths that end in one. Letters beyond ASCII and hyphens pass, while empty
	// parts, "..", spaces and backslashes do not.
	const std::pair<const char*, bool> Cases[] = {
		{"/Game/Items/DA_Catalog", true},
		{"/Game/Maps/L_Zuzez-Inverno", true},
		{"/Game/Itens/Ação", true},
		{"/Engine/BasicShapes/Plane", true},
		{"/Game/", false},
		{"/Game//DA", false},
		{"/Game/../etc/passwd", false},
		{"/Game/Items/DA.Catalog", false},
		{"/Game/Items/DA Catalog", false},
		{"/Game\\Items", false},
		{"/Tmp/Items/DA", false},
		{"Game/Items/DA", false},
		{"", false},
	};
	for (const auto& [Name, bValid] : Cases) EXPECT_EQ(FAssetManager::IsValidLongPackageName(Name), bValid) << Name;
	// A valid name need not have a file: /Engine/ paths give an empty filename, and only /Game/
	// maps to the Content folder.
	EXPECT_EQ(FAssetManager::GetContentFilename("/Engine/BasicShapes/Plane", "json"), "");
	EXPECT_EQ(FAssetManager::GetContentFilename("/Game/Items/DA_Catalog", "json"), FPaths::ContentDir() + "Items/DA_Catalog.json");
}

TEST(AssetsJsonText, ValuesBecomeTheirConfigTextForms)
{
	// Strings gain quotes only when a comma, space or quote would make them ambiguous, so Armas
	// stays bare. The long number is the largest unsigned 64-bit value, which would change if it
	// passed through a signed integer or a double.
	const std::pair<const char*, const char*> Cases[] = {
		{"5", "5"},
		{"-7", "-7"},
		{"1.5", "1.5"},
		{"18446744073709551615", "18446744073709551615"},
		{"true", "True"},
		{"null", ""},
		{R"("Armas")", "Armas"},
		{R"("Loja, 2a ala")", R"("Loja, 2a ala")"},
		{R"("diz \"oi\"")", R"("diz \"oi\"")"},
		{R"({"X": 1, "Y": 2.5})", "(X=1,Y=2.5)"},
		{R"([1, "a b", [2, 3]])", R"((1,"a b",(2,3)))"},
		{R"([{"Gold": 1}, {"Gold": 2}])", "((Gold=1),(Gold=2))"},
		{"[]", "()"},
	};
	for (const auto& [Json, Text] : Cases)
	{
		nlohmann::json Value;
		FString Error;
		ASSERT_TRUE(JsonText::Parse(Json, Value, Error)) << Json << ": " << Error;
		EXPECT_EQ(JsonText::ToConfigText(Value), Text) << Json;
	}

	nlohmann::json Value;
	FString Error;
	// One level over the limit fails, and exactly MaxDepth levels, checked below, still parse.
	EXPECT_FALSE(JsonText::Parse(FString(JsonText::MaxDepth + 1, '[') + FString(JsonText::MaxDepth + 1, ']'), Value, Error));
	EXPECT_NE(Error.find("nesting deeper"), FString::npos) << Error;
	EXPECT_TRUE(JsonText::Parse(FString(JsonText::MaxDepth, '[') + "1" + FString(JsonText::MaxDepth, ']'), Value, Error)) << Error;
	FString DeepObjects;
	// The <= makes this MaxDepth + 1 levels, matched by as many closing braces. Objects must count
	// towards the limit just as arrays do.
	for (int32 I = 0; I <= JsonText::MaxDepth; ++I) DeepObjects += "{\"a\": ";
	DeepObjects += "1" + FString(JsonText::MaxDepth + 1, '}');
	EXPECT_FALSE(JsonText::Parse(DeepObjects, Value, Error));
	// The whole text has to be one value, so anything after it is an error.
	EXPECT_FALSE(JsonText::Parse("{\"a\": 1} trailing", Value, Error));
}
