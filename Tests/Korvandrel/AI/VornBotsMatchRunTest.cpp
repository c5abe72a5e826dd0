// The main job as a server operator starts it: a whole five-against-five bots match on L_Zuzez, played
// headless to the fall of a command post. The game logs the winner, writes the match record and stops
// cleanly.
// Both runs start every random stream from the fixed seed, so the match is the same each time: an
// unseeded match can drag on past any bound a test can afford, and two seeded runs must agree. They
// take a minute and a half of wall time side by side, so CTest gives the test a long timeout and starts
// it first.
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
	FVornMatchRun() : Folder("VornBotsMatch")
	{
		if (!Folder.IsValid()) return;
		Records = Folder.GetPath() / "records";
		FVornGameLaunch Launch;
		Launch.Args = {"L_Zuzez?game=Match?BotsWest=5?BotsEast=5", "-VornServer", "-benchmark", "-fps=30", "-ExitAfter=3600", "-FixedSeed",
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

// What a finished main job must show; the record it wrote, for the caller's own checks.
nlohmann::json ExpectWholeMatch(FVornMatchRun& Run, const char* Label)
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
	EXPECT_EQ(Record.value("mapa", ""), "L_Zuzez");
	EXPECT_EQ(Record.value("bots", -1), 10);
	EXPECT_EQ(Record.value("humanos_max", -1), 0);
	// The record's duration is the logged clock of the match's end, to the second or so.
	const int32 LoggedSeconds = std::stoi(Winner[2].str()) * 60 + std::stoi(Winner[3].str());
	const int32 Duration = Record.value("duracao_s", -1);
	EXPECT_GT(Duration, 60) << "a command post falls only after the lanes have been fought over";
	EXPECT_LE(Duration, 3600);
	EXPECT_NEAR(Duration, LoggedSeconds, 1);
	return Record;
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
	FVornMatchRun First;
	FVornMatchRun Second;
	ASSERT_TRUE(First.bStarted && Second.bStarted);
	// A server plays on after the match until its bound; once the record is written, an operator's stop
	// must end it cleanly.
	for (FVornMatchRun* Run : {&First, &Second})
	{
		Run->Game->WaitForOutput("Historico: partida gravada", Run == &First ? 380.0 : 30.0);
		Run->Game->Stop(20.0);
	}
	const nlohmann::json FirstRecord = ExpectWholeMatch(First, "first run");
	const nlohmann::json SecondRecord = ExpectWholeMatch(Second, "second run");
	ASSERT_TRUE(FirstRecord.is_object() && SecondRecord.is_object());
	EXPECT_EQ(FirstRecord.at("resultado"), SecondRecord.at("resultado"));
	EXPECT_EQ(FirstRecord.at("duracao_s"), SecondRecord.at("duracao_s"));
	const FString FirstSummary = FindSummary(First.Game->ReadOutput());
	EXPECT_FALSE(FirstSummary.empty());
	EXPECT_EQ(FirstSummary, FindSummary(Second.Game->ReadOutput()));
}
