#pragma once
// Runs of the game executable (VORN_GAME_EXECUTABLE) for tests: started with its own arguments, an
// optional project folder of its own (KORVANDREL_ROOT) and its output in a file, then waited for with
// a deadline or left running in the background, as a server is.
#include "Engine/Core/CoreTypes.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string_view>

// The whole file as it is on disk; empty when it cannot be read.
FString ReadWholeFile(const std::filesystem::path& Path);

// A UDP port nobody holds right now, so that a run never competes with another server for its port;
// 0 when none could be found.
int32 FindFreeUdpPort();

// A fresh folder under /tmp ("/tmp/<Prefix>_XXXXXX"), removed with everything in it at the end.
class FVornTempFolder
{
public:
	explicit FVornTempFolder(const char* Prefix);
	~FVornTempFolder();
	FVornTempFolder(const FVornTempFolder&) = delete;
	FVornTempFolder& operator=(const FVornTempFolder&) = delete;

	bool IsValid() const { return !Path.empty(); }
	const std::filesystem::path& GetPath() const { return Path; }

private:
	std::filesystem::path Path;
};

struct FVornGameLaunch
{
	// The command line after the program's own name.
	TArray<FString> Args;
	// The project folder the run reads and writes (KORVANDREL_ROOT); empty passes this process's
	// environment on as it is.
	FString Root;
	// The file that takes the run's standard error, and its standard output too unless that is
	// discarded. Standard input is always /dev/null.
	FString OutputPath;
	bool bDiscardStdout = false;
	// A run still going when the process object ends gets SIGTERM and this long to end before it is
	// killed; 0 kills it at once.
	double StopGraceSeconds = 0.0;
};

class FVornGameProcess
{
public:
	explicit FVornGameProcess(FVornGameLaunch InLaunch);
	~FVornGameProcess();
	FVornGameProcess(const FVornGameProcess&) = delete;
	FVornGameProcess& operator=(const FVornGameProcess&) = delete;

	// Starts the executable; false when it could not be spawned.
	bool Start();
	bool IsRunning();
	// True once the run has ended by itself within the time; a run still going then is killed.
	bool WaitForExit(double Seconds);
	// True once Text stands in the output file within the time (or stood there when the run ended).
	bool WaitForOutput(std::string_view Text, double Seconds);
	// SIGTERM, then SIGKILL for a run that has not ended after GraceSeconds.
	void Stop(double GraceSeconds);

	bool HasExited() const { return bExited; }
	bool WasKilled() const { return bKilled; }
	bool ExitedCleanly() const;
	// The wait status as waitpid reported it.
	int GetStatus() const { return Status; }
	double GetRunSeconds() const;
	pid_t GetPid() const { return Pid; }
	FString ReadOutput() const { return ReadWholeFile(Launch.OutputPath); }
	const FVornGameLaunch& GetLaunch() const { return Launch; }

private:
	using FClock = std::chrono::steady_clock;

	void Reap(int Options);

	FVornGameLaunch Launch;
	pid_t Pid = -1;
	int Status = 0;
	bool bExited = false;
	bool bKilled = false;
	FClock::time_point StartTime;
	FClock::time_point EndTime;
};
