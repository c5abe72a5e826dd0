// The headless run of a match decided by creep waves, as a server operator starts it: the game
// executable as a recycling dedicated server on L_WaveRun, where only West sends waves. They walk the
// lane and bring down East's command post; the match ends for West, its record is written at once, and
// the server exits after its recycle wait.
#include "Common/VornGameProcess.h"

#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

TEST(VornWaveRun, WavesBringDownACommandPostAndTheRecycledServerExitsWithItsRecord)
{
	FVornTempFolder Folder("vorn_wave_run");
	ASSERT_TRUE(Folder.IsValid());
	const std::filesystem::path Root = Folder.GetPath();
	const std::filesystem::path Project(FPaths::ProjectDir());
	std::filesystem::create_directory_symlink(Project / "Config", Root / "Config");
	std::filesystem::create_directory_symlink(Project / "Content", Root / "Content");
	const std::filesystem::path Records = Root / "records";
	std::filesystem::create_directory(Records);
	setenv("VORN_MATCH_DIR", Records.c_str(), 1);

	FVornGameLaunch Launch;
	Launch.Args = {"L_WaveRun", "-VornServer", "-VornRecycle", "-benchmark", "-fps=30", "-ExitAfter=900", Printf("-Port=%d", FindFreeUdpPort()),
		"-ini:Game:[/Script/Korvandrel.VornGameSettings]:MinPlayersToStart=0",
		"-ini:Game:[/Script/Korvandrel.VornGameSettings]:PreparationSeconds=5"};
	Launch.Root = Root.string();
	Launch.OutputPath = (Root / "output.txt").string();
	FVornGameProcess Game(std::move(Launch));
	ASSERT_TRUE(Game.Start());
	const bool bFinished = Game.WaitForExit(120.0);
	unsetenv("VORN_MATCH_DIR");
	const FString Output = Game.ReadOutput();
	ASSERT_TRUE(bFinished) << Output;
	EXPECT_TRUE(WIFEXITED(Game.GetStatus()) && WEXITSTATUS(Game.GetStatus()) == 0) << Output;

	EXPECT_NE(Output.find("Partida encerrada: vitoria do time Oeste aos "), FString::npos) << Output;
	EXPECT_NE(Output.find("exit requested"), FString::npos) << "the recycle wait ends the run before its time limit\n" << Output;
	EXPECT_EQ(Output.find(": Error: "), FString::npos) << Output;

	TArray<std::filesystem::path> Files;
	for (const auto& Entry : std::filesystem::directory_iterator(Records))
		if (Entry.path().extension() == ".json") Files.push_back(Entry.path());
	ASSERT_EQ(Files.size(), 1u);
	const nlohmann::json Record = nlohmann::json::parse(ReadWholeFile(Files[0]));
	EXPECT_EQ(Record.at("resultado"), "vitoria_oeste");
	EXPECT_EQ(Record.at("mapa"), "L_WaveRun");
}
