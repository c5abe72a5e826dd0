// A dedicated server asked for a map that places things outside the world: the map is refused before
// any grid is built over it, and the server says why and ends with a failure instead of hanging.
#include "Common/VornGameProcess.h"

#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

TEST(VornStartupDedicatedServer, AMapOutsideTheWorldIsRefusedAndTheServerFails)
{
	FVornTempFolder Folder("vorn_server_far_map");
	ASSERT_TRUE(Folder.IsValid());
	namespace fs = std::filesystem;
	const fs::path Project(FPaths::ProjectDir());
	std::error_code Error;
	fs::create_directory_symlink(Project / "Config", Folder.GetPath() / "Config", Error);
	ASSERT_FALSE(Error);
	// The project's content as it is, with one more map beside its maps.
	const fs::path Content = Folder.GetPath() / "Content";
	fs::create_directories(Content / "Maps");
	for (const fs::directory_entry& Entry : fs::directory_iterator(Project / "Content"))
		if (Entry.path().filename() != "Maps") fs::create_symlink(Entry.path(), Content / Entry.path().filename());
	for (const fs::directory_entry& Entry : fs::directory_iterator(Project / "Content" / "Maps"))
		fs::create_symlink(Entry.path(), Content / "Maps" / Entry.path().filename());
	std::ofstream(Content / "Maps" / "L_Far.json") << R"({"NavigationBounds": [{"Min": [-1e8, -1e8, -500], "Max": [1e8, 1e8, 500]}]})";

	FVornGameLaunch Launch;
	Launch.Args = {"L_Far", "-VornServer", "-benchmark", "-ExitAfter=30", Printf("-Port=%d", FindFreeUdpPort())};
	Launch.Root = Folder.GetPath().string();
	Launch.OutputPath = (Folder.GetPath() / "output.txt").string();
	Launch.bDiscardStdout = true;
	FVornGameProcess Run(Launch);
	ASSERT_TRUE(Run.Start()) << VORN_GAME_EXECUTABLE;
	ASSERT_TRUE(Run.WaitForExit(20)) << "the server hangs on the map\n" << Run.ReadOutput();
	const FString Output = Run.ReadOutput();
	EXPECT_TRUE(WIFEXITED(Run.GetStatus()) && WEXITSTATUS(Run.GetStatus()) != 0) << "status " << Run.GetStatus() << "\n" << Output;
	EXPECT_NE(Output.find("Map L_Far refused"), FString::npos) << Output;
	EXPECT_NE(Output.find("NavigationBounds[0]: Min X is -100000000"), FString::npos) << Output;
	EXPECT_NE(Output.find("EngineLoop: the dedicated server cannot open 'L_Far'"), FString::npos) << Output;
}
