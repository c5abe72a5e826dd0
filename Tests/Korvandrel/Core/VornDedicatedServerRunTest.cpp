// A dedicated server process run the way a host runs it: a bots-only match started from the command
// line's setting override, recycled when nobody plays, its heartbeat and its match record on disk.
#include "Common/VornGameProcess.h"

#include "Engine/Core/StringFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

TEST(VornDedicatedServerRun, AnEmptyRecyclingServerLeavesItsRecordAndExits)
{
	FVornTempFolder Folder("VornServerRun");
	ASSERT_TRUE(Folder.IsValid());
	const std::filesystem::path Records = Folder.GetPath() / "records";
	const std::filesystem::path Heartbeat = Folder.GetPath() / "heartbeat.json";
	// The child process inherits these variables, so they must be set before Start.
	// VORN_ROOM_ACCESS is removed so that a value from the caller's shell cannot turn this into a
	// room server.
	setenv("VORN_MATCH_DIR", Records.c_str(), 1);
	setenv("VORN_HEARTBEAT", Heartbeat.c_str(), 1);
	unsetenv("VORN_ROOM_ACCESS");

	FVornGameLaunch Launch;
	// The match has to last at least 200 s by its own clock, yet the process gets only 60 s to
	// exit. It therefore has to run in fixed steps of 1/30 s, faster than real time.
	Launch.Args = {"L_Sandbox?game=Match?BotsWest=2?BotsEast=2?BotDifficulty=hard", "-VornServer", "-benchmark", "-fps=30", "-VornRecycle",
		"-ExitAfter=900", Printf("-Port=%d", FindFreeUdpPort()), "-ini:Game:[/Script/Korvandrel.VornGameSettings]:MinPlayersToStart=0"};
	Launch.OutputPath = (Folder.GetPath() / "output.txt").string();
	Launch.bDiscardStdout = true;
	FVornGameProcess Server(Launch);
	ASSERT_TRUE(Server.Start());
	const bool bExited = Server.WaitForExit(60.0);
	// Cleared before the first assertion that can leave the test, so a failure does not pass the
	// variables on to later tests.
	unsetenv("VORN_MATCH_DIR");
	unsetenv("VORN_HEARTBEAT");
	ASSERT_TRUE(bExited) << Server.ReadOutput();
	EXPECT_TRUE(Server.ExitedCleanly());
	const FString Output = Server.ReadOutput();
	EXPECT_NE(Output.find("Relogio da partida iniciado com 0 jogador(es)"), FString::npos) << "the override lets bots start alone";
	EXPECT_NE(Output.find("Servidor: partida sem jogadores; reiniciando na sala"), FString::npos) << Output;

	TArray<std::filesystem::path> Files;
	// Iterating over a missing folder would throw. With this check, a server that wrote nothing
	// fails on the file count below, with its output printed.
	if (std::filesystem::exists(Records))
		for (const auto& Entry : std::filesystem::directory_iterator(Records)) Files.push_back(Entry.path());
	ASSERT_EQ(Files.size(), 1u) << Output;
	const nlohmann::json Record = nlohmann::json::parse(ReadWholeFile(Files[0]));
	EXPECT_EQ(Record.at("resultado"), "abandonada") << "the match never ended";
	EXPECT_EQ(Record.at("mapa"), "L_Sandbox");
	EXPECT_EQ(Record.at("dificuldade"), "Dificil");
	// Two bots on each side, as asked for in the map options.
	EXPECT_EQ(Record.at("bots"), 4);
	EXPECT_EQ(Record.at("humanos_max"), 0);
	EXPECT_GE(Record.at("duracao_s").get<int>(), 200);

	const nlohmann::json Beat = nlohmann::json::parse(ReadWholeFile(Heartbeat));
	EXPECT_EQ(Beat.at("players"), 0);
	// The last heartbeat was written while the match was still running.
	EXPECT_EQ(Beat.at("phase"), "match");
}
