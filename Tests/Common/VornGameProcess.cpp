/*
 * Launches the game executable as a child process for a test and follows it until it ends. Start
 * builds the environment, arguments and file redirections and spawns the run; the waiting methods
 * then poll through IsRunning, which collects the exit status by way of Reap. Once Reap has set
 * bExited, Pid is not signalled or waited for again. The output is read back from the file that
 * the child writes.
 */
#include "Common/VornGameProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

#ifndef VORN_TEST_TIME_SCALE
// Multiplies every deadline and grace period that goes through WaitTime; a build with a slower
// game defines a larger value.
#define VORN_TEST_TIME_SCALE 1
#endif

namespace
{
	// A wait for a run of the game, stretched in a sanitized build, whose game runs several times slower.
	std::chrono::milliseconds WaitTime(double Seconds)
	{
		// Scaled before the cast to whole milliseconds: 0.25 seconds at scale 1 gives 250 ms.
		return std::chrono::milliseconds(static_cast<int64>(Seconds * 1000 * VORN_TEST_TIME_SCALE));
	}
}

FString ReadWholeFile(const std::filesystem::path& Path)
{
	std::ifstream File(Path, std::ios::binary);
	std::stringstream Text;
	Text << File.rdbuf();
	return Text.str();
}

int32 FindFreeUdpPort()
{
	const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
	if (Socket < 0) return 0;
	sockaddr_in Address = {};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the system choose an unused port, which getsockname then reads back in network
	// byte order.
	Address.sin_port = 0;
	socklen_t Length = sizeof(Address);
	int32 Port = 0;
	if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
		::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
		Port = ntohs(Address.sin_port);
	::close(Socket);
	return Port;
}

FVornTempFolder::FVornTempFolder(const char* Prefix)
{
	FString Template = FString("/tmp/") + Prefix + "_XXXXXX";
	// mkdtemp fills in the X characters in place. On failure Path stays empty, so IsValid is false
	// and the destructor removes nothing.
	if (::mkdtemp(Template.data())) Path = Template;
}

FVornTempFolder::~FVornTempFolder()
{
	std::error_code Ignored;
	if (!Path.empty()) std::filesystem::remove_all(Path, Ignored);
}

FVornGameProcess::FVornGameProcess(FVornGameLaunch InLaunch) : Launch(std::move(InLaunch))
{
}

FVornGameProcess::~FVornGameProcess()
{
	Stop(Launch.StopGraceSeconds);
}

bool FVornGameProcess::Start()
{
	// The run's environment is this process's, with KORVANDREL_ROOT pointing at its own folder when it
	// has one, and without a display: a game run by a test is headless even on a desktop.
	TArray<FString> EnvText;
	TArray<char*> Env;
	for (char** Entry = environ; *Entry; ++Entry)
	{
		const std::string_view Text(*Entry);
		if (Text.starts_with("DISPLAY=") || Text.starts_with("WAYLAND_DISPLAY=")) continue;
		if (!Launch.Root.empty() && Text.starts_with("KORVANDREL_ROOT=")) continue;
		EnvText.emplace_back(Text);
	}
	if (!Launch.Root.empty()) EnvText.push_back("KORVANDREL_ROOT=" + Launch.Root);
	// Pointers are taken only once EnvText is complete, since adding a string may move the earlier
	// ones.
	for (FString& Text : EnvText) Env.push_back(Text.data());
	Env.push_back(nullptr);

	FString Program = VORN_GAME_EXECUTABLE;
	TArray<FString> Args = Launch.Args;
	TArray<char*> Argv{Program.data()};
	for (FString& Arg : Args) Argv.push_back(Arg.data());
	Argv.push_back(nullptr);

	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, Launch.OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	// File actions run in the order they were added. Standard output is duplicated from the
	// already redirected standard error, so both share one file offset and do not overwrite each
	// other.
	if (Launch.bDiscardStdout)
		posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	else
		posix_spawn_file_actions_adddup2(&Actions, STDERR_FILENO, STDOUT_FILENO);
	const int Error = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Env.data());
	posix_spawn_file_actions_destroy(&Actions);
	StartTime = FClock::now();
	// A failed spawn leaves Pid unspecified; -1 makes IsRunning, WaitForExit and Stop treat the
	// run as never started.
	if (Error != 0) Pid = -1;
	return Error == 0;
}

void FVornGameProcess::Reap(int Options)
{
	// Anything but "still running" ends the run for us: a run that cannot be waited for is not ours.
	if (::waitpid(Pid, &Status, Options) == 0) return;
	bExited = true;
	EndTime = FClock::now();
}

bool FVornGameProcess::IsRunning()
{
	if (Pid <= 0 || bExited) return false;
	Reap(WNOHANG);
	return !bExited;
}

bool FVornGameProcess::WaitForExit(double Seconds)
{
	if (Pid <= 0) return false;
	const FClock::time_point Deadline = FClock::now() + WaitTime(Seconds);
	while (IsRunning())
	{
		if (FClock::now() > Deadline)
		{
			::kill(Pid, SIGKILL);
			// Blocks until the killed child is collected, so no zombie remains and Status holds
			// its final state.
			Reap(0);
			bKilled = true;
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return !bKilled;
}

bool FVornGameProcess::WaitForOutput(std::string_view Text, double Seconds)
{
	const FClock::time_point Deadline = FClock::now() + WaitTime(Seconds);
	while (FClock::now() < Deadline)
	{
		if (ReadOutput().find(Text) != FString::npos) return true;
		// Reads once more, because the run may have written the text between the read above and
		// its end.
		if (!IsRunning()) return ReadOutput().find(Text) != FString::npos;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

void FVornGameProcess::Stop(double GraceSeconds)
{
	// Also covers a run that never started or has already ended, which keeps its recorded status
	// and bKilled value.
	if (!IsRunning()) return;
	if (GraceSeconds > 0.0)
	{
		::kill(Pid, SIGTERM);
		const FClock::time_point Deadline = FClock::now() + WaitTime(GraceSeconds);
		while (FClock::now() < Deadline)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			// A run that ends within the grace period does not count as killed; its own exit
			// status decides ExitedCleanly.
			if (!IsRunning()) return;
		}
	}
	::kill(Pid, SIGKILL);
	Reap(0);
	bKilled = true;
}

bool FVornGameProcess::ExitedCleanly() const
{
	// Status starts at 0, which would decode as a normal exit with code 0, so bExited has to be
	// checked as well.
	return bExited && !bKilled && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

double FVornGameProcess::GetRunSeconds() const
{
	// Meaningful only after the run has ended, when Reap has set EndTime.
	return std::chrono::duration<double>(EndTime - StartTime).count();
}
