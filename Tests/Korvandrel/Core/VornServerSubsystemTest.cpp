// The dedicated server's heartbeat and match records: what the hosting side reads from the files.
#include "Korvandrel/Core/VornServerSubsystem.h"

#include "Common/VornGameProcess.h"

#include "Engine/Core/Config.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
	// The abandonment flag is the match tick's to set; the tests set it directly, through a member
	// pointer named in a derived class (the game state is no object of this type, so no cast to it).
	struct FGameStateAccess : AVornGameState
	{
		static void SetEndedByAbandon(AVornGameState& State, bool bValue) { State.*(&FGameStateAccess::bEndedByAbandon) = bValue; }
	};

	// Gives a test its own record folder and heartbeat path, a game instance with the server
	// subsystem and, on request, a world. After starting the match clock a test either ticks the
	// subsystem by hand or lets Advance drive it.
	class VornServerSubsystemTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(Folder.IsValid());
			Root = Folder.GetPath();
			// Both paths are in place before Init, so the subsystem finds them whether it reads
			// them at start or later.
			setenv("VORN_MATCH_DIR", (Root / "records").c_str(), 1);
			setenv("VORN_HEARTBEAT", (Root / "heartbeat.json").c_str(), 1);
			unsetenv("VORN_ROOM_ACCESS");
			Game = NewObject<UGameInstance>(nullptr, nullptr, "Game");
			Game->Init();
			Server = Game->GetSubsystem<UVornServerSubsystem>();
		}
		void TearDown() override
		{
			// World is null when a test opened none or has destroyed it already. The world goes
			// before its game instance, and the collection comes last so that it can reclaim what
			// was marked as garbage.
			if (World) World->DestroyWorld();
			Game->Shutdown();
			Game->MarkAsGarbage();
			FUObjectArray::CollectGarbage();
			unsetenv("VORN_MATCH_DIR");
			unsetenv("VORN_HEARTBEAT");
		}

		// Replaces the world of an earlier call, so one test can go through several net modes with
		// the same game instance.
		void OpenWorld(ENetMode NetMode, const char* MapName = "L_Sandbox")
		{
			if (World) World->DestroyWorld();
			World = UWorld::CreateWorld(EWorldType::Game, Game, FName("RecordWorld"), NetMode);
			World->SetMapName(MapName);
			FString Error;
			GameMode = Cast<AVornGameMode>(AGameModeBase::SpawnGameMode(World, AVornGameMode::StaticClass(), FString(), Error));
			ASSERT_NE(GameMode, nullptr) << Error;
			GameState = GameMode->GetGameState<AVornGameState>();
			GameMode->StartPlay();
		}
		void AddHuman()
		{
			AVornPlayerController* Controller = World->SpawnActor<AVornPlayerController>();
			Controller->InitPlayerState();
		}
		// The world and the process-wide ticker, as the main loop runs them.
		void Advance(double Seconds)
		{
			// Time moves in whole half-second steps, so a span is rounded up: 85.5 makes 171
			// steps, 0.7 would make 2. The value 0.5 is exact in binary, so the sum does not
			// drift.
			for (double Done = 0; Done < Seconds; Done += 0.5)
			{
				World->Tick(0.5f);
				FTSTicker::GetCoreTicker().Tick(0.5f);
			}
		}
		TArray<std::filesystem::path> Records() const
		{
			TArray<std::filesystem::path> Files;
			// The folder may not exist while nothing has been recorded, and directory_iterator
			// throws on a missing path.
			if (!std::filesystem::exists(Root / "records")) return Files;
			for (const auto& Entry : std::filesystem::directory_iterator(Root / "records")) Files.push_back(Entry.path());
			return Files;
		}
		static nlohmann::json ReadJson(const std::filesystem::path& Path)
		{
			std::ifstream Stream(Path);
			return nlohmann::json::parse(Stream);
		}

		FVornTempFolder Folder{"vorn_server_test"};
		std::filesystem::path Root;
		UGameInstance* Game = nullptr;
		UVornServerSubsystem* Server = nullptr;
		UWorld* World = nullptr;
		AVornGameMode* GameMode = nullptr;
		AVornGameState* GameState = nullptr;
	};
}

TEST_F(VornServerSubsystemTest, AFinishedMatchIsRecordedOnceAtItsEnd)
{
	ASSERT_NE(Server, nullptr);
	EXPECT_EQ(Server->GetMatchDir(), (Root / "records").string());
	// The map name carries the editor's play-session prefix, while the record is expected to hold
	// the bare L_Sandbox.
	OpenWorld(NM_DedicatedServer, "UEDPIE_0_L_Sandbox");
	GameMode->BotDifficulty = EVornBotDifficulty::Hard;
	AddHuman();
	World->SpawnActor<AVornBotController>();
	World->SpawnActor<AVornBotController>();

	Server->TickMatchRecord(0.f);
	EXPECT_FALSE(Server->IsRecordOpen()) << "no record before the clock starts";
	GameState->StartMatchClock(0.f);
	Advance(10.0);
	Server->TickMatchRecord(0.f);
	EXPECT_TRUE(Server->IsRecordOpen());
	// Joins after the record was opened with one human, so the start count stays 1 while the
	// maximum and final counts become 2.
	AddHuman();
	Advance(85.5);

	// Winner and abandonment flag together give vitoria_leste_abandono, so both are set before the
	// tick that writes the record.
	GameState->SetWinner(EVornTeam::East);
	FGameStateAccess::SetEndedByAbandon(*GameState, true);
	GameState->SetPhase(EVornMatchPhase::Ended);
	FTestLogSink Sink;
	Server->TickMatchRecord(0.f);
	EXPECT_FALSE(Server->IsRecordOpen());
	// The same ended world is still there, and this tick must not write a second record for it.
	Server->TickMatchRecord(5.f);
	const TArray<std::filesystem::path> Files = Records();
	ASSERT_EQ(Files.size(), 1u) << "a world is recorded once";
	EXPECT_EQ(Files[0].extension(), ".json");
	EXPECT_NE(Files[0].filename().string().find(Printf("-%u-1.json", FPlatformMisc::GetCurrentProcessId())), std::string::npos);

	const nlohmann::json Record = ReadJson(Files[0]);
	EXPECT_EQ(Record.at("v"), 1);
	EXPECT_EQ(Record.at("sala"), "fixa");
	EXPECT_EQ(Record.at("duracao_s"), 96) << "95.5 s round up";
	EXPECT_EQ(Record.at("mapa"), "L_Sandbox");
	EXPECT_EQ(Record.at("modo"), "Principal");
	EXPECT_EQ(Record.at("dificuldade"), "Dificil");
	EXPECT_EQ(Record.at("humanos_inicio"), 1);
	EXPECT_EQ(Record.at("humanos_max"), 2);
	EXPECT_EQ(Record.at("humanos_fim"), 2);
	EXPECT_EQ(Record.at("bots"), 2);
	EXPECT_EQ(Record.at("resultado"), "vitoria_leste_abandono");
	const FString Start = Record.at("inicio");
	// Ten characters of date, T, eight of time, a point, three digits of milliseconds and Z make
	// 24, which puts T at index 10 and the point at 19.
	ASSERT_EQ(Start.size(), 24u);
	EXPECT_EQ(Start[10], 'T');
	EXPECT_EQ(Start[19], '.');
	EXPECT_EQ(Start.back(), 'Z');
	EXPECT_TRUE(Sink.Contains("Historico: partida gravada (L_Sandbox, 2 humano(s) no maximo, 2 bot(s), 96 s, vitoria_leste_abandono)"));
}

TEST_F(VornServerSubsystemTest, TheFallOfACommandPostIsRecordedAtOnce)
{
	OpenWorld(NM_DedicatedServer);
	AddHuman();
	GameState->StartMatchClock(0.f);
	Advance(6.0);
	ASSERT_TRUE(Server->IsRecordOpen()) << "the record tick runs every 5 s";
	AVornUnitBase* EastPost = AVornGameMode::SpawnUnit(World, AVornAncient::StaticClass(), FTransform(FVector(5000, 0, 0)), EVornTeam::East,
		nullptr, 1);
	ASSERT_NE(EastPost, nullptr);
	// The East post falls, so West wins. No tick comes between this call and the checks, so the
	// end of the match itself has to write the file.
	EastPost->Die(nullptr);
	EXPECT_EQ(GameState->GetPhase(), EVornMatchPhase::Ended);
	EXPECT_FALSE(Server->IsRecordOpen()) << "written by the end of the match, not by the next tick";
	ASSERT_EQ(Records().size(), 1u);
	EXPECT_EQ(ReadJson(Records()[0]).at("resultado"), "vitoria_oeste");
}

TEST_F(VornServerSubsystemTest, ResultsAndTheProjectVersionAreWrittenAsJson)
{
	OpenWorld(NM_DedicatedServer);
	FConfigFile& Config = FConfigCache::Get("Game");
	const char* Section = "/Script/EngineSettings.GeneralProjectSettings";
	FString SavedVersion;
	// The test changes the cached configuration itself, so the old value is put back below, and a
	// key that was absent is removed rather than left empty.
	const bool bHadVersion = Config.GetString(Section, "ProjectVersion", SavedVersion);
	// Once the C++ escapes are resolved, the value is 1.2, a backslash, and beta in double quotes.
	// The record is expected to drop the backslash and both quotes, leaving 1.2beta.
	Config.SetString(Section, "ProjectVersion", "1.2\\\"beta\"");
	const FString Text = Server->MakeRecordText("sem_vencedor", "2026-12-19T05:40:23.123Z");
	if (bHadVersion)
		Config.SetString(Section, "ProjectVersion", SavedVersion);
	else
		Config.RemoveKey(Section, "ProjectVersion");

	// Parsing proves the text valid, but this JSON type sorts its keys, so the field order is
	// checked on the raw text.
	const nlohmann::json Record = nlohmann::json::parse(Text);
	EXPECT_EQ(Record.at("versao"), "1.2beta");
	EXPECT_EQ(Record.at("fim"), "2026-12-19T05:40:23.123Z");
	// The fields keep the order the hosting side expects.
	EXPECT_EQ(Text.rfind("{\"v\":1,\"versao\":\"1.2beta\",\"sala\":\"fixa\",\"inicio\":", 0), 0u) << Text;
	// The argument is milliseconds since the Unix epoch, and its last three digits, 123, become
	// the fraction.
	EXPECT_EQ(UVornServerSubsystem::FormatIsoTime(1766122823123), "2025-12-19T05:40:23.123Z");
}

TEST_F(VornServerSubsystemTest, AMatchLeftForAnotherMapIsWrittenAsAbandoned)
{
	OpenWorld(NM_DedicatedServer);
	AddHuman();
	GameState->StartMatchClock(0.f);
	Server->TickMatchRecord(0.f);
	ASSERT_TRUE(Server->IsRecordOpen());
	World->DestroyWorld();
	// Cleared so that TearDown does not destroy the world a second time.
	World = nullptr;
	// The record was opened while the clock ran and its world went away without reaching the ended
	// phase, so the result is abandonada.
	Server->TickMatchRecord(5.f);
	ASSERT_EQ(Records().size(), 1u);
	EXPECT_EQ(ReadJson(Records()[0]).at("resultado"), "abandonada");
}

TEST_F(VornServerSubsystemTest, OnlyDedicatedServersReport)
{
	// Both modes get a player, a started clock and an ended match, so that the net mode is what
	// keeps the files from appearing.
	for (const ENetMode Mode : {NM_ListenServer, NM_Standalone})
	{
		OpenWorld(Mode);
		AddHuman();
		GameState->StartMatchClock(0.f);
		GameState->SetPhase(EVornMatchPhase::Ended);
		Server->TickMatchRecord(0.f);
		Server->TickHeartbeat(5.f);
	}
	EXPECT_TRUE(Records().empty());
	EXPECT_FALSE(std::filesystem::exists(Root / "heartbeat.json"));

	OpenWorld(NM_DedicatedServer);
	AddHuman();
	Server->TickHeartbeat(5.f);
	nlohmann::json Beat = ReadJson(Root / "heartbeat.json");
	EXPECT_EQ(Beat.at("players"), 1);
	EXPECT_EQ(Beat.at("phase"), "match");
	GameState->SetPhase(EVornMatchPhase::Ended);
	Server->TickHeartbeat(5.f);
	Beat = ReadJson(Root / "heartbeat.json");
	EXPECT_EQ(Beat.at("phase"), "ended");
	EXPECT_EQ(UVornServerSubsystem::MakeHeartbeatText(3, "match", 33.3333f), "{\"players\":3,\"phase\":\"match\",\"frame_ms\":33.33}");
	for (const auto& Entry : std::filesystem::directory_iterator(Root))
		EXPECT_EQ(Entry.path().string().find(".tmp"), std::string::npos) << "no temporary file is left behind";
}

TEST_F(VornServerSubsystemTest, TheRecordGivesTheSidesKillsAndEveryPlayersFiguresEvenAfterTheyLeft)
{
	OpenWorld(NM_DedicatedServer);
	AVornPlayerController* Human = World->SpawnActor<AVornPlayerController>();
	Human->InitPlayerState();
	AVornPlayerState* HumanState = Human->GetPlayerState<AVornPlayerState>();
	ASSERT_NE(HumanState, nullptr);
	HumanState->SetTeam(EVornTeam::West);
	AVornBotController* Bot = GameMode->SpawnBot(EVornTeam::East, FName("Assault"), EVornBotDifficulty::Hard, NAME_None);
	ASSERT_NE(Bot, nullptr);
	GameState->StartMatchClock(0.f);
	Advance(6.0);
	// Adding the difference sets the balance to exactly 1234, whatever gold the player has by now.
	HumanState->AddGold(1234 - HumanState->GetGold(), true);
	HumanState->Kills = 2;
	GameState->AddKill(EVornTeam::West);
	GameState->AddKill(EVornTeam::West);
	GameState->AddKill(EVornTeam::East);
	// This tick has to come after the figures are set and before Destroy, since it is the last one
	// that can see the human.
	Server->TickMatchRecord(0.f);
	// The human leaves before the end with the figures of that tick; they stay in the record.
	Human->Destroy();
	Advance(6.0);
	// Read before the post dies, because the record with the bot's gold is written during Die.
	const int32 BotGold = Bot->GetVornPlayerState()->GetGold();
	AVornGameMode::SpawnUnit(World, AVornAncient::StaticClass(), FTransform(FVector(5000, 0, 0)), EVornTeam::East, nullptr, 1)->Die(nullptr);
	ASSERT_EQ(Records().size(), 1u);

	const nlohmann::json Record = ReadJson(Records()[0]);
	EXPECT_EQ(Record.at("abates_oeste"), 2);
	EXPECT_EQ(Record.at("abates_leste"), 1);
	const nlohmann::json& Players = Record.at("jogadores");
	ASSERT_EQ(Players.size(), 2u) << Players.dump();
	for (const nlohmann::json& Player : Players)
	{
		// Entries are told apart by their bot flag, so their order does not matter. The bot's
		// abates stays 0 although East has one kill, because the side's count and the player's are
		// kept apart.
		const bool bBot = Player.at("bot");
		EXPECT_EQ(Player.at("time"), bBot ? "Leste" : "Oeste");
		EXPECT_EQ(Player.at("ouro"), bBot ? BotGold : 1234);
		EXPECT_EQ(Player.at("abates"), bBot ? 0 : 2);
		EXPECT_GE(Player.at("patrimonio").get<int32>(), Player.at("ouro").get<int32>());
		EXPECT_FALSE(Player.at("nome").get<FString>().empty());
	}
}
