// The main job as a server operator starts it: a whole five-against-five bots match on L_Zuzez, played
// headless to the fall of a command post. The game logs the winner, writes the match record and exits 0.
// It takes about two minutes of wall time, so CTest gives it a long timeout and starts it first.
#include "Common/VornGameProcess.h"

#include "Engine/Core/StringFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>

namespace
{
// One run of the main job with its own folder: its output and the records it writes.
struct FVornMatchRun
{
	explicit FVornMatchRun(const TArray<FString>& ExtraArgs) : Folder("VornBotsMatch")
	{
		if (!Folder.IsValid()) return;
		Records = Folder.GetPath() / "records";
		FVornGameLaunch Launch;
		Launch.Args = {"L_Zuzez?game=Match?BotsWest=5?BotsEast=5", "-VornServer", "-benchmark", "-fps=30", "-ExitAfter=2400",
			Printf("-Port=%d", FindFreeUdpPort()), "-ini:Game:[/Script/Korvandrel.VornGameSettings]:MinPlayersToStart=0"};
		Launch.Args.insert(Launch.Args.end(), ExtraArgs.begin(), ExtraArgs.end());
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
	if (!Run.Game->HasExited())
	{
		ADD_FAILURE() << "the match did not end in time\n" << Output;
		return nullptr;
	}
	EXPECT_TRUE(WIFEXITED(Run.Game->GetStatus()) && WEXITSTATUS(Run.Game->GetStatus()) == 0) << Output;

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
	EXPECT_LE(Duration, 2400);
	EXPECT_NEAR(Duration, LoggedSeconds, 1);
	return Record;
}
} // namespace

TEST(VornBotsMatchRun, WholeBotsMatchEndsWithAWinnerAndItsRecord)
{
	FVornMatchRun Run({});
	ASSERT_TRUE(Run.bStarted);
	Run.Game->WaitForExit(380.0);
	ExpectWholeMatch(Run, "main job");
}
