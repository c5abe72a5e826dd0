// The main job as a server operator starts it: a whole five-against-five bots match played headless to
// its end: on L_Zuzez to the fall of a command post, on L_Ofensiva by the capture-point rules. The game
// logs the winner, writes the match record (with the kills of each side and every player's gold) and
// stops cleanly.
// Both runs of a map start every random stream from the fixed seed, so the match is the same each time:
// an unseeded match can drag on past any bound a test can afford, and two seeded runs must agree. The
// L_Zuzez pair takes a minute and a half of wall time side by side, so CTest gives the tests long
// timeouts and starts them first.
#include "Common/VornGameProcess.h"

#include "Engine/Core/StringFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>

namespace
{
// One run of the main job with its own folder: its output and the records it writes.
struct FVornMatchRun
{
	// Map is the map's name with its travel options; the server plays until ExitAfter seconds.
	FVornMatchRun(const FString& Map, int32 ExitAfter) : Folder("VornBotsMatch")
	{
		if (!Folder.IsValid()) return;
		Records = Folder.GetPath() / "records";
		FVornGameLaunch Launch;
		Launch.Args = {Map + "?BotsWest=5?BotsEast=5", "-VornServer", "-benchmark", "-fps=30", Printf("-ExitAfter=%d", ExitAfter), "-FixedSeed",
			Printf("-Port=%d", FindFreeUdpPort()), "-ini:Game:[/Script/Korvandrel.VornGameSettings]:MinPlayersToStart=0"};
		Launch.OutputPath = (Folder.GetPath() / "output.txt").string();
		Launch.bDiscardStdout = true;
		Game = std::make_unique<FVornGameProcess>(std::move(Launch));
		// The run takes this process's environment as it stands when it is spawned.
		setenv("VORN_MATCH_DIR", Records.c_str(), 1);
		bStarted = Game->Start();
		unsetenv("VORN_MATCH_DIR");
	}

	// The one record the run wrote; null when there is not exactly one.
	nlohmann::json ReadRecord() const
	{
		TArray<std::filesystem::path> Files;
		std::error_code Error;
		for (const auto& Entry : std::filesystem::directory_iterator(Records, Error))
			if (Entry.path().extension() == ".json") Files.push_back(Entry.path());
		if (Files.size() != 1) return nullptr;
		return nlohmann::json::parse(ReadWholeFile(Files[0]), nullptr, false);
	}

	FVornTempFolder Folder;
	std::filesystem::path Records;
	std::unique_ptr<FVornGameProcess> Game;
	bool bStarted = false;
};

// What a finished main job on Map must show; the record it wrote, for the caller's own checks.
nlohmann::json ExpectWholeMatch(FVornMatchRun& Run, const char* Map, const char* Label)
{
	SCOPED_TRACE(Label);
	const FString Output = Run.Game->ReadOutput();
	EXPECT_TRUE(Run.Game->ExitedCleanly()) << "status " << Run.Game->GetStatus() << "\n" << Output;

	const std::regex WinnerLine(R"(Partida encerrada: vitoria do time (Oeste|Leste) aos (\d+):(\d\d))");
	std::smatch Winner;
	if (!std::regex_search(Output, Winner, WinnerLine))
	{
		ADD_FAILURE() << "no winner line\n" << Output;
		return nullptr;
	}
	// Every bot took a seat and reported its lane and gold.
	for (int32 Bot = 1; Bot <= 10; ++Bot)
		EXPECT_TRUE(std::regex_search(Output, std::regex(Printf(R"(Bot %d \(\w+, nv \d+, \d+ ouro\): )", Bot)))) << "bot " << Bot;

	const nlohmann::json Record = Run.ReadRecord();
	if (!Record.is_object())
	{
		ADD_FAILURE() << "no single readable match record\n" << Output;
		return nullptr;
	}
	EXPECT_EQ(Record.value("resultado", ""), Winner[1] == "Oeste" ? "vitoria_oeste" : "vitoria_leste");
	EXPECT_EQ(Record.value("mapa", ""), Map);
	EXPECT_EQ(Record.value("bots", -1), 10);
	EXPECT_EQ(Record.value("humanos_max", -1), 0);
	// The record's duration is the logged clock of the match's end, to the second or so.
	const int32 LoggedSeconds = std::stoi(Winner[2].str()) * 60 + std::stoi(Winner[3].str());
	const int32 Duration = Record.value("duracao_s", -1);
	EXPECT_GT(Duration, 60) << "a match is won only after the lanes and points have been fought over";
	EXPECT_NEAR(Duration, LoggedSeconds, 1);

	// Kills of each side, and every bot with its gold: commanders fell, and a side's kills are deaths of
	// the other side's players (who also die to towers and creeps).
	const int32 SideKills[2] = {Record.value("abates_oeste", -1), Record.value("abates_leste", -1)};
	EXPECT_GT(SideKills[0] + SideKills[1], 0);
	const nlohmann::json Players = Record.value("jogadores", nlohmann::json::array());
	EXPECT_EQ(Players.size(), 10u);
	int32 Deaths[2] = {0, 0};
	for (const nlohmann::json& Player : Players)
	{
		EXPECT_TRUE(Player.value("bot", false));
		EXPECT_GE(Player.value("patrimonio", -1), Player.value("ouro", -1));
		EXPECT_GT(Player.value("patrimonio", 0), 0) << Player.dump();
		Deaths[Player.value("time", "") == "Oeste" ? 0 : 1] += Player.value("mortes", 0);
	}
	EXPECT_LE(SideKills[0], Deaths[1]);
	EXPECT_LE(SideKills[1], Deaths[0]);
	return Record;
}

// The two runs of one map from the fixed seed: each a whole match, and both the same match.
void ExpectTwoAlikeMatches(FVornMatchRun& First, FVornMatchRun& Second, const char* Map, double FirstWait)
{
	ASSERT_TRUE(First.bStarted && Second.bStarted);
	// A server plays on after the match until its bound; once the record is written, an operator's stop
	// must end it cleanly.
	for (FVornMatchRun* Run : {&First, &Second})
	{
		Run->Game->WaitForOutput("Historico: partida gravada", Run == &First ? FirstWait : 30.0);
		Run->Game->Stop(20.0);
	}
	const nlohmann::json FirstRecord = ExpectWholeMatch(First, Map, "first run");
	const nlohmann::json SecondRecord = ExpectWholeMatch(Second, Map, "second run");
	ASSERT_TRUE(FirstRecord.is_object() && SecondRecord.is_object());
	for (const char* Field : {"resultado", "duracao_s", "abates_oeste", "abates_leste", "jogadores"})
		EXPECT_EQ(FirstRecord.at(Field), SecondRecord.at(Field)) << Field;
}
} // namespace

// The closing summary of the squads' fights (deaths by killer, mode and order): equal only when the two
// matches were played alike throughout.
FString FindSummary(const FString& Output)
{
	std::smatch Summary;
	return std::regex_search(Output, Summary, std::regex(R"(Esquadrao \(resumo\) [^\n]*)")) ? Summary[0].str() : FString();
}

TEST(VornBotsMatchRun, WholeBotsMatchEndsWithAWinnerAndItsRecordAndReplaysAlikeFromTheFixedSeed)
{
	FVornMatchRun First("L_Zuzez?game=Match", 3600);
	FVornMatchRun Second("L_Zuzez?game=Match", 3600);
	ExpectTwoAlikeMatches(First, Second, "L_Zuzez", 380.0);
	EXPECT_LE(First.ReadRecord().value("duracao_s", 0), 3600);
	const FString FirstSummary = FindSummary(First.Game->ReadOutput());
	EXPECT_FALSE(FirstSummary.empty());
	EXPECT_EQ(FirstSummary, FindSummary(Second.Game->ReadOutput()));
}

// The capture-point match ends on morale or intel captures, long before a command post could fall.
TEST(VornBotsMatchRun, CapturePointMatchEndsByItsOwnRulesAndReplaysAlike)
{
	FVornMatchRun First("L_Ofensiva", 1800);
	FVornMatchRun Second("L_Ofensiva", 1800);
	ExpectTwoAlikeMatches(First, Second, "L_Ofensiva", 120.0);
	const FString Output = First.Game->ReadOutput();
	EXPECT_EQ(First.ReadRecord().value("modo", ""), "Ofensiva");
	EXPECT_TRUE(std::regex_search(Output, std::regex(R"(Moral do time (Oeste|Leste) zerada|Captura de Inteligencia: time \w+ tem 3)")))
		<< "no morale or intel ending\n" << Output;
	EXPECT_TRUE(Output.find("objetivo capturar ponto em CapturePoint_") != FString::npos) << "bots went for the points";
}
