#pragma once
// The program's main loop: start-up (command line, log file, configuration, modules, the game engine and
// its first map), a fixed-step tick that the worlds of the process hang on, and shutdown that ends every
// world.
#include "Engine/Core/CoreTypes.h"

#include <functional>
#include <memory>

class FGameWindow;
class UGameEngine;

struct FEngineLoopSettings
{
	static constexpr double DefaultFramesPerSecond = 30.0;
	static constexpr double MinFramesPerSecond = 1.0;
	static constexpr double MaxFramesPerSecond = 1000.0;
	// A year of simulated time: far beyond any match, and it keeps step counts within range.
	static constexpr double MaxExitAfterSeconds = 365.0 * 24.0 * 3600.0;

	// Seconds of simulated time per tick ("-fps=N" gives 1/N).
	double FixedStepSeconds = 1.0 / DefaultFramesPerSecond;
	// "-benchmark": steps run back to back instead of at real-time pace.
	bool bBenchmark = false;
	// "-ExitAfter=SECONDS": the loop stops after that much simulated time.
	bool bHasExitAfter = false;
	double ExitAfterSeconds = 0.0;

	// Values that do not parse, are not finite or are negative are ignored with a warning; numbers out
	// of range are clamped.
	static FEngineLoopSettings FromCommandLine(const FString& CommandLine);
};

class FEngineLoop
{
public:
	using FTickHandler = std::function<void(float DeltaSeconds)>;

	FEngineLoop();
	~FEngineLoop();
	FEngineLoop(const FEngineLoop&) = delete;
	FEngineLoop& operator=(const FEngineLoop&) = delete;

	// Takes the command line, opens the log file, loads the configuration and starts the modules
	// (the game module may end a second copy of the game from here), then starts the game engine and
	// opens the command line's map or address (else the default map; when not even that opens, the
	// loop runs without a world after an error). Returns 0 on success. A dedicated server fails (with an
	// error that says why) when it cannot open the map it was asked for or the map it opened cannot
	// listen for players.
	int32 PreInit(int32 Argc, const char* const* Argv);

	// Called once per fixed step, in the order added.
	int32 AddTickHandler(FTickHandler Handler);
	void RemoveTickHandler(int32 Handle);

	// One fixed step of simulated time.
	void Tick();
	// Ticks until MaxSimulatedSeconds of simulated time have passed or an exit is requested (also by
	// SIGINT or SIGTERM); paced to real time unless the settings say benchmark.
	void Run(double MaxSimulatedSeconds);
	// Ticks until an exit is requested.
	void RunUntilExitRequested();
	// Runs for "-ExitAfter" when given. Without it, a run that shows a window, or that opened the map or
	// address its command line named, goes on until an exit is requested (closing the window is one);
	// any other run only starts up and shuts down.
	void RunFromCommandLine();

	// Ends every world, stops the game engine and the modules and closes the log file; safe to call more
	// than once.
	void Exit();

	// The game engine PreInit started; null before and after.
	UGameEngine* GetGameEngine() const { return GameEngine; }
	// The window of a client run with a display (see FGameWindow); null when the run is headless.
	FGameWindow* GetGameWindow() const { return GameWindow.get(); }

	const FEngineLoopSettings& GetSettings() const { return Settings; }
	// Replaces what PreInit read from the command line (tools and tests that run the loop by hand).
	void SetSettings(const FEngineLoopSettings& InSettings) { Settings = InSettings; }
	double GetSimulatedSeconds() const { return static_cast<double>(FrameCount) * Settings.FixedStepSeconds; }
	int64 GetFrameCount() const { return FrameCount; }
	const FString& GetLogBaseName() const { return LogBaseName; }

private:
	bool ClaimLogFile();
	// Opens the dedicated server's map (never another in place of a named one) and checks that it
	// listens.
	int32 StartDedicatedServer(const FString& CommandLine);
	// A client with a display shows the game in a window; otherwise it stays headless and says why.
	void OpenGameWindow(const FString& CommandLine);
	// Runs up to MaxSteps steps (paced to real time unless benchmarking); stops early on an exit request.
	int64 RunSteps(int64 MaxSteps);

	FEngineLoopSettings Settings;
	TArray<std::pair<int32, FTickHandler>> TickHandlers;
	int32 NextTickHandle = 1;
	int64 FrameCount = 0;
	bool bInitialized = false;
	FString LogBaseName;
	int LogLockFd = -1;
	// Made by PreInit, ended and deleted by Exit.
	UGameEngine* GameEngine = nullptr;
	int32 GameEngineTickHandle = 0;
	bool bOpenedCommandLineURL = false;
	std::unique_ptr<FGameWindow> GameWindow;
	int32 GameWindowTickHandle = 0;
};
