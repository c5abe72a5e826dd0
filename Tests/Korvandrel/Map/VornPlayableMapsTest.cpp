// The four maps a player can choose: each loads without a warning, holds what the match reads of it (two
// player starts, both command posts, the lanes' spawners, bunkers of tiers 1 to 4 and barracks, shops,
// map info; capture points and intel cases on the capture-point map), every lane's route is walkable on
// the navigation mesh from its spawner to the enemy command post, and a headless server runs each cleanly.
#include "Korvandrel/VornTestWorld.h"

#include "Common/VornGameProcess.h"

#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/InstancedStaticMeshComponent.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Map/VornInstancedScenery.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Map/VornMapInfo.h"
#include "Korvandrel/Map/VornNeutralCamp.h"
#include "Korvandrel/Map/VornRuneSpawner.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornMaps.h"

#include <sys/wait.h>

#include <filesystem>
#include <set>

namespace
{
	template <class T> TArray<T*> All(const UWorld* World)
	{
		TArray<T*> Found;
		for (TActorIterator<T> It(World); It; ++It) Found.push_back(*It);
		return Found;
	}

	// Whether a walker gets from From to To on the navigation mesh: a whole path (not partial) that ends
	// within Reach of To (a command post stands on its own spot, so the walk ends beside it).
	bool IsWalkable(UWorld* World, const FVector& From, const FVector& To, double Reach, FString& OutWhy)
	{
		UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
		FNavLocation Start, End;
		const FVector Extent(600.0, 600.0, 1000.0);
		if (!Navigation->ProjectPointToNavigation(From, Start, Extent))
		{
			OutWhy = "the start " + From.ToString() + " is off the mesh";
			return false;
		}
		if (!Navigation->ProjectPointToNavigation(To, End, Extent))
		{
			OutWhy = "the end " + To.ToString() + " is off the mesh";
			return false;
		}
		const FNavPathSharedPtr Path = UNavigationSystemV1::FindPathToLocationSynchronously(World, Start.Location, End.Location);
		if (!Path || !Path->IsValid() || Path->IsPartial())
		{
			OutWhy = "no whole path from " + Start.Location.ToString() + " to " + End.Location.ToString();
			return false;
		}
		if (FVector::Dist2D(Path->GetPathPoints().back().Location, To) > Reach)
		{
			OutWhy = "the path ends far from " + To.ToString();
			return false;
		}
		return true;
	}
}

class VornPlayableMaps : public FVornTestWorld
{
};

TEST_F(VornPlayableMaps, EveryPlayableMapLoadsCleanlyWithWhatTheMatchReads)
{
	ASSERT_EQ(VornMapUtil::PlayableMaps().size(), 4u);
	for (const FVornPlayableMap& Entry : VornMapUtil::PlayableMaps())
	{
		const FString MapName = Entry.MapName.ToString();
		SCOPED_TRACE(MapName);
		DestroyTestWorld();
		CreateTestWorld(NM_Standalone);
		Log.Clear();
		int32 Problems = -1;
		ASSERT_TRUE(FMapLoader::LoadMap(World, MapName, &Problems));
		EXPECT_EQ(Problems, 0) << Log.Find("Warning");

		ASSERT_EQ(All<AVornMapInfo>(World).size(), 1u);
		EXPECT_GT(AVornMapInfo::GetMapHalfExtent(World), 0.f);
		std::set<EVornTeam> Posts;
		for (const AVornAncient* Post : All<AVornAncient>(World)) Posts.insert(Post->GetTeam());
		EXPECT_EQ(Posts, (std::set<EVornTeam>{EVornTeam::West, EVornTeam::East}));

		std::set<FName> Lanes;
		for (const AVornLaneSpawner* Spawner : All<AVornLaneSpawner>(World)) Lanes.insert(Spawner->LaneName);
		const size_t NumLanes = MapName == "L_Sandbox" ? 1 : 3;
		EXPECT_EQ(Lanes.size(), NumLanes);
		EXPECT_EQ(All<AVornLaneSpawner>(World).size(), 2 * NumLanes);
		EXPECT_EQ(All<AVornBarracks>(World).size(), 2 * NumLanes);
		std::set<int32> Tiers;
		for (const AVornStructure* Structure : All<AVornStructure>(World))
			if (!Structure->IsA(AVornAncient::StaticClass()) && !Structure->IsA(AVornBarracks::StaticClass())) Tiers.insert(Structure->Tier);
		EXPECT_EQ(Tiers, (std::set<int32>{1, 2, 3, 4}));
		int32 MainShops = 0;
		for (const AVornShop* Shop : All<AVornShop>(World)) MainShops += Shop->ShopType == EVornShopType::Main ? 1 : 0;
		EXPECT_EQ(MainShops, 2);
		EXPECT_FALSE(All<AVornNeutralCamp>(World).empty());
		EXPECT_FALSE(All<AVornRuneSpawner>(World).empty());
		// The tree dressing holds its instances and never collides.
		for (const AVornInstancedScenery* Scenery : All<AVornInstancedScenery>(World))
		{
			EXPECT_EQ(Scenery->GetInstances()->GetInstanceCount(), static_cast<int32>(Scenery->InstanceTransforms.size()));
			EXPECT_FALSE(Scenery->InstanceTransforms.empty());
			EXPECT_FALSE(Scenery->GetInstances()->IsCollisionEnabled());
		}

		if (MapName == "L_Ofensiva")
		{
			EXPECT_EQ(All<AVornCapturePoint>(World).size(), 5u);
			std::set<EVornTeam> Cases;
			for (const AVornIntelCase* Case : All<AVornIntelCase>(World)) Cases.insert(Case->GetOwnerTeam());
			EXPECT_EQ(Cases, (std::set<EVornTeam>{EVornTeam::West, EVornTeam::East}));
		}
	}
	// The winter map is the snow map.
	const TArray<FString>& Snow = UVornGameSettings::Get()->SnowMaps;
	EXPECT_NE(std::find(Snow.begin(), Snow.end(), FString("L_ZuzezInverno")), Snow.end());
}

TEST_F(VornPlayableMaps, EveryLaneIsWalkableFromItsSpawnerToTheEnemyCommandPost)
{
	for (const FVornPlayableMap& Entry : VornMapUtil::PlayableMaps())
	{
		const FString MapName = Entry.MapName.ToString();
		SCOPED_TRACE(MapName);
		DestroyTestWorld();
		CreateTestWorld(NM_Standalone);
		ASSERT_TRUE(FMapLoader::LoadMap(World, MapName));
		UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
		ASSERT_NE(Navigation, nullptr);
		Navigation->Build();
		for (const AVornLaneSpawner* Spawner : All<AVornLaneSpawner>(World))
		{
			SCOPED_TRACE(Spawner->GetName());
			const AVornAncient* EnemyPost = nullptr;
			for (const AVornAncient* Post : All<AVornAncient>(World))
				if (Post->GetTeam() != Spawner->Team) EnemyPost = Post;
			ASSERT_NE(EnemyPost, nullptr);
			TArray<FVector> Route = {Spawner->GetActorLocation()};
			for (const FVector& Point : Spawner->GetWorldWaypoints()) Route.push_back(Point);
			ASSERT_GE(Route.size(), 2u);
			EXPECT_LT(FVector::Dist2D(Route.back(), EnemyPost->GetActorLocation()), 10.0) << "the route ends at the enemy command post";
			for (size_t Leg = 0; Leg + 1 < Route.size(); ++Leg)
			{
				FString Why;
				EXPECT_TRUE(IsWalkable(World, Route[Leg], Route[Leg + 1], Leg + 2 == Route.size() ? 700.0 : 300.0, Why))
					<< "leg " << Leg << ": " << Why;
			}
		}
	}
}

// Each playable map as a person starts it: the game as a dedicated server, fixed steps for 40 s of
// simulated time, an exit without an error and without a word about the map file.
TEST(VornPlayableMapRun, EachMapRunsHeadlessAndEndsCleanly)
{
	FVornTempFolder Folder("vorn_map_run");
	ASSERT_TRUE(Folder.IsValid());
	const std::filesystem::path Root = Folder.GetPath();
	const std::filesystem::path Project(FPaths::ProjectDir());
	std::error_code Error;
	std::filesystem::create_directory_symlink(Project / "Config", Root / "Config", Error);
	ASSERT_FALSE(Error);
	std::filesystem::create_directory_symlink(Project / "Content", Root / "Content", Error);
	ASSERT_FALSE(Error);
	for (const FVornPlayableMap& Entry : VornMapUtil::PlayableMaps())
	{
		const FString MapName = Entry.MapName.ToString();
		SCOPED_TRACE(MapName);
		const int32 Port = FindFreeUdpPort();
		ASSERT_GT(Port, 0);
		FVornGameLaunch Launch;
		// The match starts without players, after a short preparation, so waves, camps and runes all run.
		Launch.Args = {MapName, "-VornServer", "-benchmark", "-fps=20", "-ExitAfter=40", Printf("-Port=%d", Port),
			"-ini:Game:[/Script/Korvandrel.VornGameSettings]:MinPlayersToStart=0",
			"-ini:Game:[/Script/Korvandrel.VornGameSettings]:PreparationSeconds=5"};
		Launch.Root = Root.string();
		Launch.OutputPath = (Root / (MapName + ".txt")).string();
		FVornGameProcess Game(std::move(Launch));
		ASSERT_TRUE(Game.Start()) << VORN_GAME_EXECUTABLE;
		ASSERT_TRUE(Game.WaitForExit(120.0)) << "still running after 120 s of real time:\n" << Game.ReadOutput();
		const FString Output = Game.ReadOutput();
		EXPECT_TRUE(WIFEXITED(Game.GetStatus()) && WEXITSTATUS(Game.GetStatus()) == 0) << "status " << Game.GetStatus() << "\n" << Output;
		EXPECT_NE(Output.find("Travel: opened " + MapName + " as dedicated server"), FString::npos) << Output;
		EXPECT_NE(Output.find("EngineLoop: stopped after 800 frames"), FString::npos) << Output;
		// Missing art is warned about by the units that lack it; the map itself loads without a word.
		EXPECT_NE(Output.find("Maps/" + MapName + ".json: "), FString::npos) << Output;
		EXPECT_NE(Output.find(" actors spawned, 0 problems"), FString::npos) << Output;
		EXPECT_EQ(Output.find(": Error: "), FString::npos) << Output;
	}
}
