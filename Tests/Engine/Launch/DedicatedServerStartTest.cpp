// A dedicated server started from the command line that cannot serve what it was asked to serve: it
// says why and ends with a failure, so that whatever started it (a host, a script) can tell.
#include "Common/VornGameProcess.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Net/NetDriverSettings.h"
#include "Engine/Net/NetGameSubsystem.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace
{
	// A UDP socket that holds a port, as another server on the machine would.
	struct FHeldPort
	{
		FHeldPort()
		{
			Fd = ::socket(AF_INET, SOCK_DGRAM, 0);
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_ANY);
			socklen_t Size = sizeof(Address);
			if (Fd < 0 || ::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 ||
				::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
				return;
			Port = ntohs(Address.sin_port);
		}
		~FHeldPort()
		{
			if (Fd >= 0) ::close(Fd);
		}
		int Fd = -1;
		int32 Port = 0;
	};
}

TEST(VornStartupDedicatedServer, AServerThatCannotServeSaysWhyAndFails)
{
	FVornTempFolder Folder("vorn_server_start");
	ASSERT_TRUE(Folder.IsValid());
	const std::filesystem::path Project(FPaths::ProjectDir());
	std::error_code Error;
	std::filesystem::create_directory_symlink(Project / "Config", Folder.GetPath() / "Config", Error);
	ASSERT_FALSE(Error);
	std::filesystem::create_directory_symlink(Project / "Content", Folder.GetPath() / "Content", Error);
	ASSERT_FALSE(Error);
	FHeldPort Held;
	ASSERT_GT(Held.Port, 0);

	struct FCase
	{
		FString Map;
		int32 Port;
		const char* Why;
	};
	const FCase Cases[] = {
		{"L_NoSuchMap", FindFreeUdpPort(), "EngineLoop: the dedicated server cannot open 'L_NoSuchMap'"},
		{"127.0.0.1:7777", FindFreeUdpPort(), "EngineLoop: a dedicated server cannot serve '127.0.0.1:7777'"},
		{"L_UnitArena", Held.Port, "EngineLoop: the dedicated server is not listening"},
	};
	std::vector<std::unique_ptr<FVornGameProcess>> Runs;
	for (const FCase& Case : Cases)
	{
		FVornGameLaunch Launch;
		Launch.Args = {Case.Map, "-VornServer", "-benchmark", "-ExitAfter=30", Printf("-Port=%d", Case.Port)};
		Launch.Root = Folder.GetPath().string();
		Launch.OutputPath = (Folder.GetPath() / Printf("output_%d.txt", static_cast<int32>(Runs.size()))).string();
		Launch.bDiscardStdout = true;
		Runs.push_back(std::make_unique<FVornGameProcess>(Launch));
		ASSERT_TRUE(Runs.back()->Start()) << VORN_GAME_EXECUTABLE;
	}
	for (size_t Index = 0; Index < Runs.size(); ++Index)
	{
		FVornGameProcess& Run = *Runs[Index];
		ASSERT_TRUE(Run.WaitForExit(20)) << "a server that serves nobody runs on\n" << Run.ReadOutput();
		const FString Output = Run.ReadOutput();
		EXPECT_TRUE(WIFEXITED(Run.GetStatus()) && WEXITSTATUS(Run.GetStatus()) != 0) << "status " << Run.GetStatus() << "\n" << Output;
		EXPECT_NE(Output.find(Cases[Index].Why), FString::npos) << Output;
		EXPECT_EQ(Output.find("EngineLoop: running"), FString::npos) << Output;
		EXPECT_EQ(Output.find("opening the default map"), FString::npos) << "never another map in its place\n" << Output;
	}
}

// A -Port that is no port number is refused with a warning, as other bad switches are, and the server
// listens on its configured port instead.
TEST(VornStartupDedicatedServer, ABadPortIsRefusedWithAWarning)
{
	const int32 Configured = FNetDriverSettings::Load().Port;
	for (const char* Bad : {"0", "-5", "65536", "99999999999", "abc", "7777x", ""})
	{
		FTestLogSink Log;
		FCommandLine::Set(Printf("L_Map -VornServer -Port=%s", Bad));
		EXPECT_EQ(UNetGameSubsystem::GetServerPort(), Configured) << Bad;
		EXPECT_TRUE(Log.Contains(Printf("Net: ignoring -Port=%s ", Bad), ELogVerbosity::Warning)) << Bad;
	}
	FTestLogSink Log;
	FCommandLine::Set("L_Map -VornServer -Port=65535");
	EXPECT_EQ(UNetGameSubsystem::GetServerPort(), 65535);
	FCommandLine::Set("L_Map -VornServer");
	EXPECT_EQ(UNetGameSubsystem::GetServerPort(), Configured);
	EXPECT_EQ(Log.Count("-Port"), 0);
	FCommandLine::Set("");
}
