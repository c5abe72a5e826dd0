/*
 * Writes small JSON maps, or takes the project's own, loads them through the map loader into a
 * world made for the test, then reads the results back from the spawned actors, the returned flag,
 * the count of problems and the captured log. A small actor class with registered fields shows
 * what a map entry can set and when it takes effect. The tests separate two outcomes: a faulty
 * entry costs one warning while the rest loads, but an unreadable map, a refused name or a
 * position outside the world fails the load. Log capture has to be in place before the load, and
 * the content objects and sinks are declared ahead of the world so that they outlive it.
 */
#include "AssetsTestContent.h"

#include "Engine/Assets/JsonText.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/MapFile.h"
#include "Engine/Assets/MapLoader.h"
#include "Engine/Assets/NavMeshBoundsVolume.h"
#include "Engine/Assets/WaterBody.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

#include <gtest/gtest.h>

// Maps name this class without its leading A, as "MapLoadTestActor", or by the path
// "/Script/Engine.MapLoadTestActor".
class AMapLoadTestActor : public AActor
{
	VORN_CLASS(AMapLoadTestActor, AActor)

public:
	AMapLoadTestActor() { CreateDefaultSubobject<USceneComponent>("Root"); }

	// An entry without Health keeps this 100, and so does one whose value is refused for its type
	// or range.
	int32 Health = 100;
	FName Team;
	TArray<FName> Labels;
	FVector Offset = FVector::ZeroVector;

	// What the actor saw when its spawn finished, before play.
	int32 HealthAtConstruction = -1;
	FVector LocationAtConstruction = FVector::ZeroVector;
	int32 BeginPlayCalls = 0;

	// Copies the state at the moment the spawn finishes. HealthAtConstruction starts at -1,
	// outside the permitted 0 to 1000, so a hook that never ran can't pass for a real value.
	void OnConstruction(const FTransform& Transform) override
	{
		HealthAtConstruction = Health;
		LocationAtConstruction = Transform.GetLocation();
	}
	// Counts calls instead of setting a flag, so a second start of play would show too.
	void BeginPlay() override { ++BeginPlayCalls; }
};
// The fields listed below can be filled by name from an entry's Properties. The recording fields
// are left out, so a map can't set what the test later reads as evidence.
VORN_IMPLEMENT_CLASS(AMapLoadTestActor)
VORN_BEGIN_PROPERTIES(AMapLoadTestActor)
	VORN_PROPERTY(Health);
	VORN_PROPERTY(Team);
	VORN_PROPERTY(Labels);
	VORN_PROPERTY(Offset);
	JsonText::SetFieldRange(StaticClass(), "Health", 0, 1000);
VORN_END_PROPERTIES()

namespace
{
	// A world made for one test and ended with it.
	struct FTestWorld
	{
		// Game type, because play is started by hand in the first test to show that loading alone
		// doesn't start it.
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("MapLoadTestWorld"));
		~FTestWorld()
		{
			// The check keeps a failed creation from turning into a null call during clean-up.
			if (World) World->DestroyWorld();
		}
	};

	// Derived classes are included: asking for AActor is how the shipped-map test reaches the
	// player starts.
	template <class T> TArray<T*> ActorsOf(const UWorld* World) { return World->GetActorsOfClass<T>(); }
}

TEST(MapLoad, FillsTheWorldWithTerrainWaterBoundsAndActors)
{
	// Must precede the load, which finds the map by its bare name among the content written here.
	FAssetsTestContent Content("MapLoadFull");
	Content.Write("Maps/L_Test.json", R"({
		"GameMode": "SomeGameMode",
		"Description": "three by three vertices, one creek, one bounds volume, two actors",
		"Terrain": {
			"Origin": [-100, -100, 10], "CellSize": 100, "Columns": 3, "Rows": 3,
			"Heights": [0, 0, 0,   0, 50, 100,   0, 100, 200],
			"Material": "Dirt",
			"CellMaterials": {"Names": ["Grass", "Rock"], "Cells": [0, 0, 1, 0]},
			"Regions": [{"Material": "Mud", "Min": [50, -100], "Max": [100, -50]}]
		},
		"WaterBodies": [{"Name": "Creek", "Location": [500, 0, -20], "Rotation": {"Yaw": 90}, "Scale": [4, 2, 1]}],
		"NavigationBounds": [{"Name": "NavBounds", "Min": [-1000, -1000, -500], "Max": [1000, 3000, 500]}],
		"Actors": [
			{"Class": "MapLoadTestActor", "Name": "Sentry", "Location": {"X": 10, "Y": 20, "Z": 30}, "Rotation": [0, 45, 0],
			 "Scale": 2, "Tags": ["West", "VisionBlocker"],
			 "Properties": {"Health": 250, "Team": "West", "Labels": ["A", "B"], "Offset": {"X": 1, "Y": 2, "Z": 3}}},
			{"Class": "/Script/Engine.MapLoadTestActor"}
		]
	})");

	FTestWorld W;
	// Starts at -1 so that a loader that never writes the count fails the check for 0.
	int32 Problems = -1;
	ASSERT_TRUE(FMapLoader::LoadMap(W.World, "L_Test", &Problems)) << Content.WarningsText();
	EXPECT_EQ(Problems, 0) << Content.WarningsText();
	EXPECT_TRUE(Content.Warnings().empty()) << Content.WarningsText();
	EXPECT_EQ(W.World->GetMapName(), "L_Test");

	ALandscape* Landscape = ALandscape::FindLandscape(W.World);
	ASSERT_NE(Landscape, nullptr);
	// The Terrain entry gives no name, so this is the one the loader picks.
	EXPECT_EQ(Landscape->GetName(), "Landscape");
	// Vertices, points of the two triangles of the first cell (whose only raised corner is (1, 1)) and of
	// its diagonal, where triangles and a bilinear blend differ, and a point off the grid.
	EXPECT_DOUBLE_EQ(Landscape->GetHeightAt(0, 0), 60.0);
	// The last height, 200, plus the origin's Z of 10.
	EXPECT_DOUBLE_EQ(Landscape->GetHeightAt(100, 100), 210.0);
	// A quarter of the way up the cell in Y and three quarters along X: the triangle gives 0.25 *
	// 50 + 10 = 22.5, where a bilinear blend would give 0.75 * 0.25 * 50 + 10 = 19.375.
	EXPECT_DOUBLE_EQ(Landscape->GetHeightAt(-25, -75), 22.5);
	EXPECT_DOUBLE_EQ(Landscape->GetHeightAt(-75, -25), 22.5);
	// On the diagonal, halfway from 0 to 50: 25 + 10 = 35. A blend of the four corners would give
	// 22.5.
	EXPECT_DOUBLE_EQ(Landscape->GetHeightAt(-50, -50), 35.0);
	// Off the grid the height is still answered, from the nearest corner, so callers need
	// ContainsXY to tell the two apart.
	EXPECT_DOUBLE_EQ(Landscape->GetHeightAt(5000, 5000), 210.0);
	EXPECT_FALSE(Landscape->ContainsXY(5000, 0));
	EXPECT_EQ(Landscape->GetPhysicalMaterialAt(-50, -50), FName("Grass"));
	EXPECT_EQ(Landscape->GetPhysicalMaterialAt(50, 50), FName("Grass"));
	// Three vertices a side make two cells a side, listed row by row. This point is in column 0,
	// row 1, so index 2, whose entry 1 means Rock.
	EXPECT_EQ(Landscape->GetPhysicalMaterialAt(-50, 50), FName("Rock"));
	// The cell below is Grass, but a region lying over it wins.
	EXPECT_EQ(Landscape->GetPhysicalMaterialAt(75, -75), FName("Mud"));
	// Unlike the height, the material isn't taken from the nearest cell, which is Grass; the
	// terrain's general material answers.
	EXPECT_EQ(Landscape->GetPhysicalMaterialAt(5000, 5000), FName("Dirt"));
	EXPECT_GT(Landscape->GetNormalAt(50, 50).Z, 0.0);

	const TArray<AWaterBody*> Water = ActorsOf<AWaterBody>(W.World);
	ASSERT_EQ(Water.size(), 1u);
	EXPECT_EQ(Water[0]->GetName(), "Creek");
	EXPECT_DOUBLE_EQ(Water[0]->GetSurfaceZ(), -20.0);
	// 400 x 200 turned by 90 degrees: 200 along X, 400 along Y.
	EXPECT_TRUE(Water[0]->IsInsideXY(FVector(590, 190, 0)));
	// The turned box reaches 100 either side of X = 500, so it ends at 600. Unturned it would
	// reach 700 and hold this point.
	EXPECT_FALSE(Water[0]->IsInsideXY(FVector(610, 0, 0)));
	// The point's Z of 0 is above the surface at -20, and the water is found all the same.
	EXPECT_EQ(AWaterBody::FindWaterAt(W.World, FVector(500, -150, 0)), Water[0]);
	EXPECT_EQ(Water[0]->PhysicalMaterial, FName("Water"));

	const TArray<ANavMeshBoundsVolume*> Bounds = ActorsOf<ANavMeshBoundsVolume>(W.World);
	ASSERT_EQ(Bounds.size(), 1u);
	const FBox Box = Bounds[0]->GetBounds();
	EXPECT_NEAR(Box.Min.X, -1000, 1e-6);
	EXPECT_NEAR(Box.Max.Y, 3000, 1e-6);
	// The box runs from -1000 to 3000 in Y, so its middle is at 1000; a volume that lost that
	// offset would miss this point.
	EXPECT_TRUE(Bounds[0]->EncompassesPoint(FVector(0, 2999, 0)));
	EXPECT_FALSE(Bounds[0]->EncompassesPoint(FVector(0, 3001, 0)));

	const TArray<AMapLoadTestActor*> Actors = ActorsOf<AMapLoadTestActor>(W.World);
	ASSERT_EQ(Actors.size(), 2u);
	AMapLoadTestActor* Sentry = Actors[0];
	EXPECT_EQ(Sentry->GetName(), "Sentry");
	EXPECT_EQ(Sentry->GetActorLocation(), FVector(10, 20, 30));
	EXPECT_NEAR(Sentry->GetActorRotation().Yaw, 45.0, 1e-6);
	// A single number for Scale applies to the axes alike; Z stands for them here.
	EXPECT_NEAR(Sentry->GetActorScale3D().Z, 2.0, 1e-9);
	EXPECT_EQ(Sentry->Tags, (TArray<FName>{"West", "VisionBlocker"}));
	EXPECT_EQ(Sentry->Health, 250);
	EXPECT_EQ(Sentry->Team, FName("West"));
	EXPECT_EQ(Sentry->Labels, (TArray<FName>{"A", "B"}));
	EXPECT_EQ(Sentry->Offset, FVector(1, 2, 3));
	// Fields and transform were in place when the spawn finished; play starts with the world.
	EXPECT_EQ(Sentry->HealthAtConstruction, 250);
	EXPECT_EQ(Sentry->LocationAtConstruction, FVector(10, 20, 30));
	EXPECT_EQ(Sentry->BeginPlayCalls, 0);
	// The second entry holds nothing but a class, so it shows the defaults: Health of 100 and a
	// place at the origin.
	EXPECT_EQ(Actors[1]->Health, 100);
	EXPECT_EQ(Actors[1]->GetActorLocation(), FVector::ZeroVector);
	W.World->BeginPlay();
	EXPECT_EQ(Sentry->BeginPlayCalls, 1);

	// Reads the same map without a world, this time by its full object path, whose part after the
	// dot must repeat the map's name.
	FMapFile Map;
	ASSERT_TRUE(Map.Load("/Game/Maps/L_Test.L_Test"));
	EXPECT_EQ(Map.GetGameModeName(), "SomeGameMode");
	EXPECT_EQ(Map.GetMapName(), "L_Test");
}

TEST(MapLoad, EachProblemIsOneWarningNamingTheFileAndTheEntry)
{
	struct FCase
	{
		const char* Name;
		const char* MapText; // Content/Maps/L_Case.json; null: no file
		// True also for maps with a faulty entry: a warning alone doesn't fail the load.
		bool bLoads;
		int32 NumTestActors; // actors of the test class that made it into the world
		const char* Warning; // part of the one warning
		const char* MapName = "L_Case";
	};
	// A bad field value doesn't cost the actor: with Health "lots" it still spawns, so the count
	// is 1. A repeated name keeps both actors, hence 2. The huge column count is the largest
	// unsigned 64-bit number; the warning must show it as written, not wrapped to a small or
	// negative one.
	const FCase Cases[] = {
		{"unknown class", R"({"Actors": [{"Class": "NoSuchActor", "Name": "Ghost"}, {"Class": "MapLoadTestActor"}]})", true, 1,
			"Actors[0] 'Ghost': unknown class 'NoSuchActor'"},
		{"class that is no actor", R"({"Actors": [{"Class": "World"}]})", true, 0, "Actors[0]: class 'World' is not a Actor"},
		{"no class", R"({"Actors": [{"Name": "Nobody"}]})", true, 0, "Actors[0] 'Nobody': no Class"},
		{"unknown field", R"({"Actors": [{"Class": "MapLoadTestActor", "Name": "A", "Properties": {"Armor": 3, "Health": 7}}]})", true, 1,
			"Actors[0] 'A': unknown field 'Armor'"},
		{"bad value", R"({"Actors": [{"Class": "MapLoadTestActor", "Properties": {"Health": "lots"}}]})", true, 1,
			"Actors[0]: bad value for 'Health'"},
		{"bad location", R"({"Actors": [{"Class": "MapLoadTestActor", "Location": [1, 2]}]})", true, 1, "Actors[0]: bad Location"},
		{"bad tags", R"({"Actors": [{"Class": "MapLoadTestActor", "Tags": "West"}]})", true, 1, "Tags is a string"},
		{"entry not an object", R"({"Actors": [3, {"Class": "MapLoadTestActor"}]})", true, 1, "Actors[0]: entry is a number"},
		{"actors not an array", R"({"Actors": {"Class": "MapLoadTestActor"}})", true, 0, "Actors is an object, not an array"},
		{"same name twice", R"({"Actors": [{"Class": "MapLoadTestActor", "Name": "A"}, {"Class": "MapLoadTestActor", "Name": "A"}]})",
			true, 2, "Actors[1] 'A': the name is already used"},
		{"unknown key", R"({"Actors": [{"Class": "MapLoadTestActor", "Locaton": [1, 2, 3]}]})", true, 1, "unknown key 'Locaton'"},
		{"unknown map entry", R"({"Actores": []})", true, 0, "unknown entry 'Actores'"},
		{"bad terrain", R"({"Terrain": {"CellSize": 100, "Columns": 3, "Rows": 3, "Heights": [1, 2]}, "Actors": [{"Class": "MapLoadTestActor"}]})",
			true, 1, "Terrain not loaded: Heights must be an array of 9 numbers"},
		{"bad region", R"({"Terrain": {"CellSize": 100, "Columns": 2, "Rows": 2, "Regions": [{"Material": "Mud", "Min": [5, 5], "Max": [0, 0]}]}})",
			true, 0, "Regions[0]: Min is beyond Max"},
		{"water of another class", R"({"WaterBodies": [{"Class": "MapLoadTestActor"}]})", true, 0, "is not a WaterBody"},
		{"an object where text is expected", R"({"Actors": [{"Class": "MapLoadTestActor", "Properties": {"Team": {"Name": "West"}}}]})", true, 1,
			"Actors[0]: bad value for 'Team': an object where text is expected; it keeps None"},
		{"a value outside the field's range", R"({"Actors": [{"Class": "MapLoadTestActor", "Properties": {"Health": -5}}]})", true, 1,
			"Actors[0]: 'Health' is -5, outside 0..1000; it keeps 100"},
		{"a count read as written", R"({"Terrain": {"CellSize": 100, "Columns": 18446744073709551615, "Rows": 3}})", true, 0,
			"Terrain not loaded: Columns must be 2..4097, is 18446744073709551615"},
		{"malformed JSON", R"({"Actors": [{"Class": "MapLoadTestActor"},]})", false, 0, "malformed JSON"},
		{"not an object", R"([])", false, 0, "not an object"},
		{"missing map", nullptr, false, 0, "file not found"},
		{"name that leaves the folder", nullptr, false, 0, "not a map name", "../../etc/passwd"},
		{"object part of another map", nullptr, false, 0, "not a map name", "/Game/Maps/L_Case.L_Other"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FAssetsTestContent Content("MapLoadProblems");
		// Without text no file is written, which is the whole setup of the missing map case.
		if (Case.MapText) Content.Write("Maps/L_Case.json", Case.MapText);
		FTestWorld W;
		int32 Problems = 0;
		EXPECT_EQ(FMapLoader::LoadMap(W.World, Case.MapName, &Problems), Case.bLoads);
		EXPECT_EQ(static_cast<int32>(ActorsOf<AMapLoadTestActor>(W.World).size()), Case.NumTestActors);
		const TArray<FString> Warnings = Content.Warnings();
		// Asserted, because the next line reads the first warning; a failure here ends the test
		// with the remaining cases unrun.
		ASSERT_EQ(Warnings.size(), 1u) << Content.WarningsText();
		EXPECT_NE(Warnings[0].find(Case.Warning), FString::npos) << Warnings[0];
		// Refused names are turned down before they become a file, so their warnings have no path
		// to show. A missing map does, as its name was good. The FString makes this a comparison
		// of text, not of pointers.
		if (Case.MapText || FString(Case.Name) == "missing map")
		{
			EXPECT_NE(Warnings[0].find("Maps/L_Case.json"), FString::npos) << Warnings[0];
		}
		// A failed load is judged by its return value and warning; its count is left open.
		if (Case.bLoads)
		{
			EXPECT_EQ(Problems, 1);
		}
	}
}

TEST(MapLoad, MapNamesAndFiles)
{
	// An empty package means the name is refused. Outer spaces are trimmed but an inner one is not
	// accepted, a bare name goes under /Game/Maps, and a part after the dot must match the last
	// part of the path.
	const std::pair<const char*, const char*> Cases[] = {
		{"L_TestField", "/Game/Maps/L_TestField"},
		{" L_TestField ", "/Game/Maps/L_TestField"},
		{"/Game/Maps/L_TestField", "/Game/Maps/L_TestField"},
		{"/Game/Maps/L_TestField.L_TestField", "/Game/Maps/L_TestField"},
		{"/Game/Test/L_Other", "/Game/Test/L_Other"},
		{"/Game/Maps/L_TestField.L_Zuzez", ""},
		{"../L_TestField", ""},
		{"/Game/Maps/../../L_X", ""},
		{"/Engine/Maps/L_X", ""},
		{"/etc/passwd", ""},
		{"L Sandbox", ""},
		{"%s%n", ""},
		{"", ""},
	};
	for (const auto& [Name, Package] : Cases) EXPECT_EQ(FMapFile::ToPackageName(Name), Package) << Name;
	EXPECT_TRUE(FMapFile::DoesMapExist("L_TestArena"));
	EXPECT_TRUE(FMapFile::DoesMapExist("L_TestField"));
	EXPECT_FALSE(FMapFile::DoesMapExist("L_NoSuchMap"));
}

// The layer's own test maps load without a single warning: two player starts for the two sides on solid
// ground inside the navigation bounds.
TEST(MapLoad, ShippedMapsLoadCleanly)
{
	for (const char* MapName : {"L_TestArena", "L_TestField"})
	{
		SCOPED_TRACE(MapName);
		// Listens from before the load, so that warnings raised during it are caught.
		FTestLogSink Sink;
		FAssetManager::ResetCache();
		FTestWorld W;
		int32 Problems = -1;
		ASSERT_TRUE(FMapLoader::LoadMap(W.World, MapName, &Problems));
		EXPECT_EQ(Problems, 0);
		// Lower verbosity values are more severe, so anything at warning level or worse fails.
		for (const FTestLogSink::FLine& Line : Sink.GetLines()) EXPECT_GT(Line.Verbosity, ELogVerbosity::Warning) << Line.Message;

		ALandscape* Landscape = ALandscape::FindLandscape(W.World);
		ASSERT_NE(Landscape, nullptr);
		const TArray<ANavMeshBoundsVolume*> Bounds = ActorsOf<ANavMeshBoundsVolume>(W.World);
		ASSERT_FALSE(Bounds.empty());
		TArray<FName> StartTags;
		for (AActor* Actor : ActorsOf<AActor>(W.World))
		{
			// Matched by exact class name, so a class derived from it would be passed over.
			if (Actor->GetClass()->GetName() != "PlayerStart") continue;
			const FProperty* Tag = FPropertyRegistry::FindProperty(Actor->GetClass(), FName("PlayerStartTag"));
			ASSERT_NE(Tag, nullptr);
			StartTags.push_back(FName(Tag->GetAsText(Actor)));
			const FVector Location = Actor->GetActorLocation();
			EXPECT_TRUE(Landscape->ContainsXY(Location.X, Location.Y)) << Actor->GetName();
			EXPECT_GE(Location.Z, Landscape->GetHeightAt(Location.X, Location.Y)) << Actor->GetName();
			EXPECT_TRUE(Bounds[0]->EncompassesPoint(Location)) << Actor->GetName();
		}
		// The order counts too, and a map without starts fails here since the loop above would
		// have checked nothing.
		EXPECT_EQ(StartTags, (TArray<FName>{"West", "East"}));
		FAssetManager::ResetCache();
	}
}

// Maps are hand-written: any mangling of a good map loads or is refused with warnings, and never takes
// the program down.
TEST(MapLoad, MangledMapsNeverCrash)
{
	FString Original;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Original, FPaths::ContentDir() + "Maps/L_TestArena.json"));
	FAssetsTestContent Content("MapLoadMangled");
	// A fixed seed repeats the same edits on each run, so a failing round can be found again.
	FRandomStream Random(20240611);
	// Characters that JSON gives meaning to, so edits hit its structure and not just its text.
	// There are 32 of them and sizeof is 33 with the terminator, hence the last index of 33 - 2 =
	// 31 below.
	const char Chunks[] = "{}[],:\"0123456789.-eE truefalsn\\";
	int32 Loaded = 0;
	for (int32 Round = 0; Round < 300; ++Round)
	{
		FString Text = Original;
		const int32 Edits = Random.RandRange(1, 6);
		// Deletions may use up the text; without the check for empty the range would run from 0 to
		// -1.
		for (int32 Edit = 0; Edit < Edits && !Text.empty(); ++Edit)
		{
			const size_t At = static_cast<size_t>(Random.RandRange(0, static_cast<int32>(Text.size()) - 1));
			switch (Random.RandRange(0, 2))
			{
			// May ask for more than is left near the end; erase stops at the end of the text.
			case 0: Text.erase(At, static_cast<size_t>(Random.RandRange(1, 8))); break;
			case 1: Text.insert(At, 1, Chunks[Random.RandRange(0, static_cast<int32>(sizeof(Chunks)) - 2)]); break;
			default: Text[At] = Chunks[Random.RandRange(0, static_cast<int32>(sizeof(Chunks)) - 2)]; break;
			}
		}
		Content.Write("Maps/L_Mangled.json", Text);
		FTestWorld W;
		int32 Problems = 0;
		const bool bLoaded = FMapLoader::LoadMap(W.World, "L_Mangled", &Problems);
		if (bLoaded)
			++Loaded;
		else
		{
			EXPECT_FALSE(Content.Warnings().empty());
		}
		// Otherwise an earlier round's warnings would satisfy the check on a later refusal.
		Content.ClearLog();
	}
	// Some rounds keep valid JSON, so both paths were taken.
	EXPECT_GT(Loaded, 0);
	EXPECT_LT(Loaded, 300);
}

// A map that places anything outside the world is refused whole with one error naming the entry and the
// value, before anything is spawned: the grids built over such a map would never finish.
TEST(MapLoad, AMapPlacingAnythingOutsideTheWorldIsRefusedWithOneError)
{
	struct FCase
	{
		const char* Name;
		const char* MapText;
		const char* Error; // part of the one error; null: the map loads
	};
	// The limit is 1048576 each way. 400 columns span 399 cells, so that terrain ends at 1000000 +
	// 399 * 500 = 1199500 and is refused. The last map ends at -1048576 + 2048 * 1024 = 1048576,
	// exactly on the limit, which still loads, as does a scale of 10000.
	const FCase Cases[] = {
		{"navigation bounds of 1e8", R"({"NavigationBounds": [{"Min": [-1e8, -1e8, -500], "Max": [1e8, 1e8, 500]}]})",
			"NavigationBounds[0]: Min X is -100000000"},
		{"a unit at 2e12", R"({"Actors": [{"Class": "MapLoadTestActor"}, {"Class": "MapLoadTestActor", "Location": {"Y": 2e12}}]})",
			"Actors[1]: Location Y is 2000000000000"},
		{"a cell size of 1e308", R"({"Terrain": {"CellSize": 1e308, "Columns": 3, "Rows": 3}})", "Terrain: CellSize is 1e+308"},
		{"terrain reaching past the edge", R"({"Terrain": {"Origin": [1e6, 0, 0], "CellSize": 500, "Columns": 400, "Rows": 3}})",
			"Terrain: its far edge at X 1199500"},
		{"a scale of 1e9", R"({"WaterBodies": [{"Location": [0, 0, 0], "Scale": 1e9}]})", "WaterBodies[0]: Scale is 1000000000"},
		{"at the very edge", R"({"Terrain": {"Origin": [-1048576, 0, 0], "CellSize": 1024, "Columns": 2049, "Rows": 2},
			"Actors": [{"Class": "MapLoadTestActor", "Location": [1048576, -1048576, 0], "Scale": [10000, 1, 1]}]})", nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FAssetsTestContent Content("MapLoadOutside");
		Content.Write("Maps/L_Far.json", Case.MapText);
		FTestLogSink Sink;
		FTestWorld W;
		EXPECT_EQ(FMapLoader::LoadMap(W.World, "L_Far"), Case.Error == nullptr);
		int32 Errors = 0;
		for (const FTestLogSink::FLine& Line : Sink.GetLines())
			if (Line.Verbosity <= ELogVerbosity::Error)
			{
				++Errors;
				// The stand-by text avoids searching for null when a map that should load logs an
				// error, and makes that error fail with its message.
				EXPECT_NE(Line.Message.find(Case.Error ? Case.Error : "no error"), FString::npos) << Line.Message;
				EXPECT_NE(Line.Message.find("Maps/L_Far.json"), FString::npos) << Line.Message;
				EXPECT_NE(Line.Message.find("outside the world"), FString::npos) << Line.Message;
			}
		EXPECT_EQ(Errors, Case.Error ? 1 : 0);
		if (Case.Error)
		{
			// The map with a unit at 2e12 has a good entry ahead of the bad one, so an empty world
			// shows that checking came before spawning.
			EXPECT_TRUE(ActorsOf<AMapLoadTestActor>(W.World).empty());
			EXPECT_FALSE(ALandscape::FindLandscape(W.World));
		}
	}
}
