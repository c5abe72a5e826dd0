// A short headless bots match on the wave-run map: the game process runs four bots that build their
// lane routes, walk the lane and fight, and the process ends cleanly.
#include "Common/VornGameProcess.h"

#include "Engine/Core/StringFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

TEST(VornBotsHeadlessRun, BotsWalkTheirLaneAndFightWithoutCrashing)
{
	FVornTempFolder Folder("VornBotsRun");
	ASSERT_TRUE(Folder.IsValid());
	setenv("VORN_MATCH_DIR", (Folder.GetPath() / "records").c_str(), 1);
	FVornGameLaunch Launch;
	Launch.Args = {"L_WaveRun?game=Match?BotsWest=2?BotsEast=2", "-VornServer", "-benchmark", "-fps=30", "-ExitAfter=600",
		Printf("-Port=%d", FindFreeUdpPort()), "-ini:Game:[/Script/Korvandrel.VornGameSettings]:MinPlayersToStart=0"};
	Launch.OutputPath = (Folder.GetPath() / "output.txt").string();
	Launch.bDiscardStdout = true;
	FVornGameProcess Server(Launch);
	ASSERT_TRUE(Server.Start());
	const bool bExited = Server.WaitForExit(60.0);
	unsetenv("VORN_MATCH_DIR");
	ASSERT_TRUE(bExited) << Server.ReadOutput();
	EXPECT_TRUE(Server.ExitedCleanly());
	const FString Output = Server.ReadOutput();
	for (int32 Bot = 1; Bot <= 4; ++Bot) EXPECT_NE(Output.find(Printf("Bot %d: lane ", Bot)), FString::npos) << "bot " << Bot << " built a route";

	// The status lines: how far along its lane each bot stood, and whether any was seen fighting back
	// or falling back from a fight.
	const std::regex Status(R"(Bot (\d) \([^)]*\): (\w+) em .*, lane (\d+) de (\d+))");
	float Furthest = 0.f;
	bool bEngaged = false;
	for (std::sregex_iterator It(Output.begin(), Output.end(), Status), End; It != End; ++It)
	{
		Furthest = std::max(Furthest, std::stof((*It)[3].str()));
		const FString State = (*It)[2].str();
		bEngaged |= State == "Fighting" || State == "Retreating" || State == "Dead";
	}
	EXPECT_GT(Furthest, 1000.f) << "a bot walked its lane\n" << Output;
	EXPECT_TRUE(bEngaged || Output.find("SoldadoMorto") != FString::npos) << "the sides met and fought\n" << Output;
}
