/*
 * Drives a UGameEngine through map travel and checks the world, game mode, net mode and URL that
 * come out of it. FTravelTestEngine gives a test its own engine: it adds a game mode alias to the
 * config before Init and puts the old list back after shutdown. Test actors write the reason of
 * their EndPlay into a log outside the world, so it can be read once that world is gone. Browsing
 * replaces the world at once, while OpenLevel and ServerTravel wait for the next engine Tick.
 * GIsClient and GIsServer are process-wide, so a test that needs other values sets them before it
 * builds an engine.
 */
#include "Engine/Assets/Landscape.h"
#include "Engine/Core/Config.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Launch/EngineLoop.h"
#include "Engine/Travel/GameEngine.h"
#include "Engine/Travel/GameMapsSettings.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace
{
	struct FEndPlayRecord
	{
		// Kept as text, not as a pointer, because the actor is gone by the time a test reads the
		// record.
		FString Actor;
		EEndPlayReason::Type Reason;
	};
	// Shared by the whole process, so what one test leaves is still there for the next;
	// FTravelTestEngine clears it before its engine starts.
	TArray<FEndPlayRecord>& EndPlayLog()
	{
		static TArray<FEndPlayRecord> Log;
		return Log;
	}
}

class ATravelTestActor : public AActor
{
	VORN_CLASS(ATravelTestActor, AActor)

public:
	void EndPlay(EEndPlayReason::Type Reason) override { EndPlayLog().push_back({GetName(), Reason}); }
};
VORN_IMPLEMENT_CLASS(ATravelTestActor)

class ATravelTestGameMode : public AGameModeBase
{
	VORN_CLASS(ATravelTestGameMode, AGameModeBase)

public:
	FString InitMapName;
	FString InitOptions;
	// Tells a repeated InitGame from a single one, which the two strings could not: a second call
	// with the same URL would leave them unchanged.
	int32 InitCalls = 0;

	void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override
	{
		Super::InitGame(MapName, Options, ErrorMessage);
		InitMapName = MapName;
		InitOptions = Options;
		++InitCalls;
	}
};
VORN_IMPLEMENT_CLASS(ATravelTestGameMode)

namespace
{
	// An engine of its own for one test, shut down with it; aliases and warnings as a test needs them.
	class FTravelTestEngine
	{
	public:
		FTravelTestEngine()
		{
			FConfigFile& Engine = FConfigCache::Get("Engine");
			// The old list is saved before it is changed, and the test alias is appended to a
			// copy, so the configured aliases stay usable during the test.
			OldAliases = Engine.GetArray(FGameMapsSettings::SectionName, "GameModeClassAliases");
			TArray<FString> Aliases = OldAliases;
			Aliases.push_back(R"((Name="TestRules",GameMode="TravelTestGameMode"))");
			Engine.SetArray(FGameMapsSettings::SectionName, "GameModeClassAliases", Aliases);
			EndPlayLog().clear();
			// Made only once the alias is in the config, so Init already finds it there.
			Engine_ = NewObject<UGameEngine>(nullptr, nullptr, FName("TestGameEngine"));
			Engine_->Init();
		}
		// Shutdown comes first, while the engine object is still whole. Marking it as garbage then
		// lets the collection right after take it, so the next test does not meet this engine. The
		// aliases go back last, when no engine of this test can read them any more.
		~FTravelTestEngine()
		{
			Engine_->Shutdown();
			Engine_->MarkAsGarbage();
			FUObjectArray::CollectGarbage();
			FConfigCache::Get("Engine").SetArray(FGameMapsSettings::SectionName, "GameModeClassAliases", OldAliases);
		}
		// Tests write "Engine->" for the engine itself and "Engine." for the helpers of this
		// class.
		UGameEngine* operator->() const { return Engine_; }
		UGameEngine* Get() const { return Engine_; }

		// False has two causes: the text does not parse, in which case Browse is not called, or
		// Browse refuses the URL. The error text is dropped; a test that cares about the cause
		// looks into Sink.
		bool Open(const char* Text)
		{
			FURL URL;
			FString Error;
			return FURL::Parse(Text, URL, Error) && Engine_->Browse(URL, Error);
		}
		// Counts from the last Sink.Clear(), or from the start if there was none. Only the exact
		// Warning level counts, so a line logged as an error does not show up here.
		int32 TravelWarnings() const
		{
			int32 Count = 0;
			for (const FTestLogSink::FLine& Line : Sink.GetLines())
				if (Line.Category == "LogTravel" && Line.Verbosity == ELogVerbosity::Warning) ++Count;
			return Count;
		}
		// As a member it is built before the constructor's body and destroyed after the
		// destructor's, so it exists through both Init and Shutdown.
		FTestLogSink Sink;

	private:
		UGameEngine* Engine_ = nullptr;
		TArray<FString> OldAliases;
	};
}

TEST(Travel, OpeningAMapKeepsTheGameInstanceAndEndsTheOldWorld)
{
	FTravelTestEngine Engine;
	UGameInstance* Instance = Engine->GetGameInstance();
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(GEngine, Engine.Get());

	ASSERT_TRUE(Engine.Open("L_TestArena"));
	UWorld* Arena = Engine->GetWorld();
	ASSERT_NE(Arena, nullptr);
	EXPECT_EQ(Arena->GetMapName(), "L_TestArena");
	EXPECT_EQ(Instance->GetWorld(), Arena);
	EXPECT_EQ(Arena->GetGameInstance(), Instance);
	EXPECT_TRUE(Arena->HasBegunPlay());
	EXPECT_NE(ALandscape::FindLandscape(Arena), nullptr);
	EXPECT_NE(AGameModeBase::FindForWorld(Arena), nullptr);
	// The raw pointer is of no use once the world is replaced; the weak one can still be asked
	// whether the old world lives.
	TWeakObjectPtr<UWorld> OldWorld(Arena);
	// Two actors, so that the count of two records later shows that each was ended once and
	// neither was missed.
	Arena->SpawnActor<ATravelTestActor>(FVector(1, 2, 3));
	Arena->SpawnActor<ATravelTestActor>(FVector(4, 5, 6));
	Engine->Tick(1.f / 30);

	// OpenLevel waits for the next engine tick: the world is never replaced inside its own frame.
	UGameplayStatics::OpenLevel(Arena, FName("L_TestField"), true, "BotsWest=2");
	EXPECT_TRUE(Engine->HasPendingTravel());
	EXPECT_EQ(Engine->GetWorld(), Arena);
	EXPECT_TRUE(EndPlayLog().empty());
	Engine->Tick(1.f / 30);

	UWorld* Sandbox = Engine->GetWorld();
	ASSERT_NE(Sandbox, nullptr);
	EXPECT_FALSE(OldWorld.IsValid());
	EXPECT_EQ(Sandbox->GetMapName(), "L_TestField");
	EXPECT_EQ(Engine->GetGameInstance(), Instance);
	EXPECT_EQ(Instance->GetWorld(), Sandbox);
	// The options were handed to OpenLevel without a leading question mark; the URL written back
	// has it.
	EXPECT_EQ(Engine->GetLastURL().ToString(), "L_TestField?BotsWest=2");
	ASSERT_EQ(EndPlayLog().size(), 2u);
	for (const FEndPlayRecord& Record : EndPlayLog()) EXPECT_EQ(Record.Reason, EEndPlayReason::LevelTransition) << Record.Actor;

	// Shutting down ends the last world as the program quits.
	Sandbox->SpawnActor<ATravelTestActor>();
	// Drops the two LevelTransition records, so that the single one expected below can only come
	// from Shutdown. The destructor of FTravelTestEngine calls Shutdown again, so a second call
	// must do no harm.
	EndPlayLog().clear();
	Engine->Shutdown();
	ASSERT_EQ(EndPlayLog().size(), 1u);
	EXPECT_EQ(EndPlayLog()[0].Reason, EEndPlayReason::Quit);
	EXPECT_EQ(Engine->GetWorld(), nullptr);
	EXPECT_EQ(Engine.TravelWarnings(), 0);
}

TEST(Travel, GameOptionPicksTheGameModeByAliasOrClassName)
{
	FTravelTestEngine Engine;
	ASSERT_TRUE(Engine.Open("L_TestArena?listen?BotsWest=5?game=TestRules"));
	UWorld* World = Engine->GetWorld();
	ATravelTestGameMode* GameMode = Cast<ATravelTestGameMode>(AGameModeBase::FindForWorld(World));
	ASSERT_NE(GameMode, nullptr);
	EXPECT_EQ(GameMode->InitCalls, 1);
	EXPECT_EQ(GameMode->InitMapName, "L_TestArena");
	// The options arrive in the order written, with the leading question mark and with the game
	// option itself still among them.
	EXPECT_EQ(GameMode->InitOptions, "?listen?BotsWest=5?game=TestRules");
	EXPECT_EQ(World->GetNetMode(), NM_ListenServer);

	struct FCase
	{
		const char* URL;
		// The game mode named by the map, which counts when the URL names none or one that cannot
		// be used.
		const char* MapGameMode;
		const UClass* Expected;
		int32 Warnings;
	};
	// The order is the URL's game option, then the map's game mode, then AGameModeBase. With
	// "?game=NoSuchMode" and a map that names TravelTestGameMode, the option fails with one
	// warning and the map's class is taken. A class that is no game mode, such as TravelTestActor,
	// is turned down the same way. Aliases match in any case, and class names with or without the
	// leading A.
	const FCase Cases[] = {
		{"L_X?game=TestRules", "", ATravelTestGameMode::StaticClass(), 0},
		{"L_X?game=testrules", "", ATravelTestGameMode::StaticClass(), 0},
		{"L_X?game=/Script/Engine.TravelTestGameMode", "", ATravelTestGameMode::StaticClass(), 0},
		{"L_X?game=ATravelTestGameMode", "GameModeBase", ATravelTestGameMode::StaticClass(), 0},
		{"L_X", "TravelTestGameMode", ATravelTestGameMode::StaticClass(), 0},
		{"L_X", "", AGameModeBase::StaticClass(), 0},
		{"L_X?game=NoSuchMode", "TravelTestGameMode", ATravelTestGameMode::StaticClass(), 1},
		{"L_X?game=TravelTestActor", "", AGameModeBase::StaticClass(), 1},
		{"L_X?game=", "NoSuchMode", AGameModeBase::StaticClass(), 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.URL);
		FURL URL;
		FString Error;
		ASSERT_TRUE(FURL::Parse(Case.URL, URL, Error));
		Engine.Sink.Clear();
		// Only the choice is asked for and no map is opened, so L_X need not exist.
		EXPECT_EQ(Engine->ChooseGameModeClass(URL, Case.MapGameMode), Case.Expected);
		EXPECT_EQ(Engine.TravelWarnings(), Case.Warnings);
	}
}

TEST(Travel, TheProcessDecidesTheNetMode)
{
	const bool bWasClient = GIsClient, bWasServer = GIsServer;
	struct FCase
	{
		bool bClient, bServer;
		const char* URL;
		ENetMode Expected;
	};
	// A process that is a server and no client is dedicated whatever the URL says. With a client
	// in it, the listen option decides, in any case of letters: "?Listen" counts too.
	const FCase Cases[] = {
		{true, false, "L_TestField", NM_Standalone},
		{true, false, "L_TestField?listen", NM_ListenServer},
		{false, true, "L_TestField", NM_DedicatedServer},
		{false, true, "L_TestField?listen", NM_DedicatedServer},
		{true, true, "L_TestField?Listen", NM_ListenServer},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.URL);
		GIsClient = Case.bClient;
		GIsServer = Case.bServer;
		FURL URL;
		FString Error;
		ASSERT_TRUE(FURL::Parse(Case.URL, URL, Error));
		EXPECT_EQ(UGameEngine::GetNetModeForURL(URL), Case.Expected);
	}

	// A dedicated server has nobody at the machine and opens its own default map.
	GIsClient = false;
	GIsServer = true;
	{
		// The inner block ends the engine before the two flags are put back, so it shuts down
		// under the same flags it started with.
		FTravelTestEngine Engine;
		EXPECT_EQ(Engine->GetLocalPlayer(), nullptr);
		ASSERT_TRUE(Engine->BrowseToInitialURL("-VornServer -ExitAfter=1"));
		EXPECT_EQ(Engine->GetWorld()->GetNetMode(), NM_DedicatedServer);
		EXPECT_EQ(Engine->GetWorld()->GetMapName(), "L_Sandbox");
		EXPECT_EQ(UGameplayStatics::GetNumPlayerControllers(Engine->GetWorld()), 0);
		// It never joins another server.
		EXPECT_FALSE(Engine.Open("127.0.0.1:7777"));
	}
	GIsClient = bWasClient;
	GIsServer = bWasServer;
}

TEST(Travel, TheLocalPlayerJoinsEveryWorldOfAClient)
{
	const bool bWasClient = GIsClient, bWasServer = GIsServer;
	GIsClient = true;
	GIsServer = false;
	{
		FTravelTestEngine Engine;
		// The player exists before any world does and outlives them; what changes from world to
		// world is its controller.
		ULocalPlayer* Player = Engine->GetLocalPlayer();
		ASSERT_NE(Player, nullptr);
		ASSERT_TRUE(Engine.Open("L_TestArena"));
		APlayerController* FirstController = Player->GetPlayerController(Engine->GetWorld());
		ASSERT_NE(FirstController, nullptr);
		EXPECT_EQ(UGameplayStatics::GetPlayerController(Engine->GetWorld(), 0), FirstController);
		// Comparing addresses would prove little, as a new controller may land where the old one
		// was; the weak pointer tells whether the first one is really gone.
		TWeakObjectPtr<APlayerController> First(FirstController);

		ASSERT_TRUE(Engine.Open("L_TestField?listen"));
		EXPECT_EQ(Engine->GetLocalPlayer(), Player);
		APlayerController* Second = Player->GetPlayerController(Engine->GetWorld());
		ASSERT_NE(Second, nullptr);
		EXPECT_FALSE(First.IsValid());
		EXPECT_EQ(Second->GetWorld(), Engine->GetWorld());
	}
	GIsClient = bWasClient;
	GIsServer = bWasServer;
}

TEST(Travel, FailedTravelLeavesTheCurrentWorldAlone)
{
	FTravelTestEngine Engine;
	ASSERT_TRUE(Engine.Open("L_TestArena"));
	UWorld* Arena = Engine->GetWorld();

	struct FCase
	{
		const char* URL;
		const char* Warning;
	};
	// The second path climbs out of /Game with ".." steps and has to fail like a map that is
	// missing.
	const FCase Cases[] = {
		{"L_NoSuchMap", "map 'L_NoSuchMap' could not be loaded"},
		{"/Game/../../etc/passwd", "could not be loaded"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.URL);
		Engine.Sink.Clear();
		EXPECT_FALSE(Engine.Open(Case.URL));
		EXPECT_EQ(Engine->GetWorld(), Arena);
		EXPECT_TRUE(Engine.Sink.Contains(Case.Warning, ELogVerbosity::Warning));
		// Deferred travel fails the same way, at the next tick.
		UGameplayStatics::OpenLevel(Arena, FName(Case.URL));
		// OpenLevel has only noted the request; the load is tried, and fails, in this tick.
		Engine->Tick(0.1f);
		EXPECT_EQ(Engine->GetWorld(), Arena);
	}
	EXPECT_TRUE(EndPlayLog().empty());

	// With the network layer's connect function, address travel goes through it.
	FURL Joined;
	// Connects to nothing: it keeps the URL for the checks below and reports success, which Open
	// passes on.
	Engine->SetConnectFunction([&Joined](UGameEngine&, const FURL& URL, FString&) {
		Joined = URL;
		return true;
	});
	EXPECT_TRUE(Engine.Open("127.0.0.1:7778?Resume=abc"));
	EXPECT_EQ(Joined.GetHostPortString(), "127.0.0.1:7778");
	EXPECT_EQ(Joined.GetOption("Resume"), "abc");
}

TEST(Travel, ServerTravelLoadsTheNewMapAndTellsTheNetworkLayer)
{
	FTravelTestEngine Engine;
	ASSERT_TRUE(Engine.Open("L_TestArena?listen?BotsWest=5?BotDifficulty=Hard"));
	UWorld* Arena = Engine->GetWorld();
	TWeakObjectPtr<UWorld> OldWorld(Arena);
	TArray<FString> Notified;
	// Runs while the old world is still alive, since it compares the world it gets with the weak
	// pointer. OldWorld is captured by reference, so it has to be set to the current world again
	// before the second travel.
	Engine->SetServerTravelNotify([&](UWorld* ServerWorld, const FURL& URL, bool) {
		EXPECT_EQ(ServerWorld, OldWorld.Get());
		Notified.push_back(URL.ToString());
	});

	EXPECT_FALSE(Engine->ServerTravel(Arena, "L_NoSuchMap"));
	EXPECT_FALSE(Engine->ServerTravel(Arena, "127.0.0.1:7777"));
	EXPECT_FALSE(Engine->ServerTravel(nullptr, "L_TestField"));
	// Unlike OpenLevel, which finds a missing map only at the tick, ServerTravel turns down a
	// missing map, an address and a null world at the call and leaves nothing pending.
	EXPECT_FALSE(Engine->HasPendingTravel());

	// Relative: the options not named again are kept; the listen server stays one.
	ASSERT_TRUE(Engine->ServerTravel(Arena, "/Game/Maps/L_TestField?BotsWest=1"));
	Engine->Tick(1.f / 30);
	ASSERT_EQ(Notified.size(), 1u);
	// The new URL's options come first, then those of the old one it does not name: BotsWest=1
	// replaces BotsWest=5, while listen and BotDifficulty=Hard are carried over.
	EXPECT_EQ(Notified[0], "/Game/Maps/L_TestField?BotsWest=1?listen?BotDifficulty=Hard");
	UWorld* Sandbox = Engine->GetWorld();
	ASSERT_NE(Sandbox, nullptr);
	EXPECT_FALSE(OldWorld.IsValid());
	EXPECT_EQ(Sandbox->GetMapName(), "L_TestField");
	EXPECT_EQ(Sandbox->GetNetMode(), NM_ListenServer);

	// Absolute: nothing of the old URL but the listening.
	OldWorld = Sandbox;
	ASSERT_TRUE(Engine->ServerTravel(Sandbox, "L_TestArena?BotsEast=4", true));
	Engine->Tick(1.f / 30);
	ASSERT_EQ(Notified.size(), 2u);
	EXPECT_EQ(Notified[1], "L_TestArena?BotsEast=4?listen");
}

TEST(Travel, StartUpOpensTheNamedMapOrFallsBackToTheDefault)
{
	struct FCase
	{
		const char* CommandLine;
		const char* Map;
	};
	const FGameMapsSettings Settings = FGameMapsSettings::Load();
	// A world reports its map without the folder, so the folder is cut from the configured path
	// before the two are compared. The table below points into this string, which therefore has to
	// outlive it.
	const FString DefaultMap = FPaths::GetCleanFilename(Settings.GetDefaultMap());
	const FCase Cases[] = {
		{"L_TestArena?BotsWest=5 -benchmark", "L_TestArena"},
		{"/Game/Maps/L_TestField -ExitAfter=3", "L_TestField"},
		{"", DefaultMap.c_str()},
		{"-ExitAfter=1", DefaultMap.c_str()},
		{"garbage -ExitAfter=0.1", DefaultMap.c_str()},
		{"%s%n%x%s", DefaultMap.c_str()},
		{"\"unterminated", DefaultMap.c_str()},
		// Joining an address is the network layer's (its tests start a real server).
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.CommandLine);
		FTravelTestEngine Engine;
		// True is expected even where the text names no map that can be loaded, because opening
		// the default counts as success. The line of percent signs has to be taken as plain text.
		ASSERT_TRUE(Engine->BrowseToInitialURL(Case.CommandLine));
		ASSERT_NE(Engine->GetWorld(), nullptr);
		EXPECT_EQ(Engine->GetWorld()->GetMapName(), Case.Map);
	}
}

// Ten minutes of a match's time at a fixed step, as "-benchmark -fps=30 -ExitAfter=600" runs it. The
// wall time is printed for whoever watches speed; the assertions are about simulated time only.
TEST(Travel, FixedStepRunReachesTenMinutesOfGameTime)
{
	FTravelTestEngine Engine;
	ASSERT_TRUE(Engine.Open("L_TestField?BotsWest=5?BotsEast=5"));
	UWorld* World = Engine->GetWorld();

	FEngineLoop Loop;
	Loop.SetSettings(FEngineLoopSettings::FromCommandLine("-benchmark -fps=30 -ExitAfter=600"));
	UGameEngine* GameEngine = Engine.Get();
	// The loop is declared after the engine and so destroyed before it; the plain pointer in the
	// handler does not outlive what it points to.
	Loop.AddTickHandler([GameEngine](float DeltaSeconds) { GameEngine->Tick(DeltaSeconds); });
	const auto Start = std::chrono::steady_clock::now();
	Loop.Run(Loop.GetSettings().ExitAfterSeconds);
	const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	std::printf("[ INFO     ] 600 s of game time at 30 steps per second took %.3f s of wall time\n", Wall);

	// 600 seconds at 30 steps a second are 18000 frames.
	EXPECT_EQ(Loop.GetFrameCount(), 18000);
	EXPECT_NEAR(Loop.GetSimulatedSeconds(), 600.0, 1e-6);
	ASSERT_EQ(Engine->GetWorld(), World);
	// Wider than the loop's own tolerance: the step reaches the world as a float, and the rounding
	// of 1/30 adds up over 18000 ticks.
	EXPECT_NEAR(World->GetTimeSeconds(), 600.0, 0.01);
	EXPECT_EQ(World->GetFrameCounter(), 18000u + 0u);
}
