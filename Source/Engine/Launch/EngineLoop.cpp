#include "Engine/Launch/EngineLoop.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Config.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ModuleManager.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/Ticker.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Launch/GameWindow.h"
#include "Engine/Net/NetGameSubsystem.h"
#include "Engine/Travel/URL.h"
#include "Engine/World/GameInstance.h"
#include "Engine/Travel/GameEngine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
	// Reads "Key=" as a number; absent gives false quietly, present but unusable warns and gives false.
	bool ReadNumber(const FString& CommandLine, std::string_view Key, double& Out)
	{
		FString Text;
		if (!FParse::Value(CommandLine, Key, Text)) return false;
		double Value = 0.0;
		if (!StringUtil::ParseDouble(Text, Value) || !std::isfinite(Value) || Value < 0.0)
		{
			VORN_LOG(LogEngine, Warning, "EngineLoop: ignoring -%s%s (not a non-negative number)", FString(Key).c_str(), Text.c_str());
			return false;
		}
		Out = Value;
		return true;
	}

	// Set by SIGINT and SIGTERM; the loop turns it into an exit request on the game thread.
	std::atomic<bool> GSignalledExit{false};
	static_assert(std::atomic<bool>::is_always_lock_free);

	void OnExitSignal(int)
	{
		GSignalledExit.store(true);
	}

	void InstallExitSignals()
	{
		struct sigaction Action = {};
		Action.sa_handler = OnExitSignal;
		sigemptyset(&Action.sa_mask);
		::sigaction(SIGINT, &Action, nullptr);
		::sigaction(SIGTERM, &Action, nullptr);
	}

	bool ShouldStop()
	{
		if (GSignalledExit.exchange(false)) FPlatformMisc::RequestExit(false, "signal");
		return FPlatformMisc::IsExitRequested();
	}

	constexpr const char* LogFileBase = "Korvandrel";
	// Processes beyond this many sharing one project folder write their log under their process id.
	constexpr int32 MaxNumberedLogFiles = 32;
}

FEngineLoopSettings FEngineLoopSettings::FromCommandLine(const FString& CommandLine)
{
	FEngineLoopSettings Result;
	Result.bBenchmark = FParse::Param(CommandLine, "benchmark");

	double FramesPerSecond = DefaultFramesPerSecond;
	if (ReadNumber(CommandLine, "fps=", FramesPerSecond))
	{
		FramesPerSecond = std::clamp(FramesPerSecond, MinFramesPerSecond, MaxFramesPerSecond);
	}
	else
	{
		FramesPerSecond = DefaultFramesPerSecond;
	}
	Result.FixedStepSeconds = 1.0 / FramesPerSecond;

	double ExitAfter = 0.0;
	if (ReadNumber(CommandLine, "ExitAfter=", ExitAfter))
	{
		Result.bHasExitAfter = true;
		Result.ExitAfterSeconds = std::min(ExitAfter, MaxExitAfterSeconds);
	}
	return Result;
}

FEngineLoop::FEngineLoop() = default;

FEngineLoop::~FEngineLoop()
{
	Exit();
}

bool FEngineLoop::ClaimLogFile()
{
	// Several processes may share one project folder (servers beside a client, a second copy that is
	// about to close): each one takes a log file nobody else holds instead of truncating a live one.
	const FString LogDir = FPaths::Combine(FPaths::SavedDir(), "Logs");
	FPaths::MakeDirectories(LogDir);
	for (int32 Number = 1; Number <= MaxNumberedLogFiles; ++Number)
	{
		const FString Base = Number == 1 ? FString(LogFileBase) : Printf("%s_%d", LogFileBase, Number);
		const FString LockPath = FPaths::Combine(LogDir, Base + ".lock");
		const int Fd = ::open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
		if (Fd < 0) break;
		if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
		{
			LogLockFd = Fd;
			LogBaseName = Base;
			return FLog::OpenLogFile(Base);
		}
		::close(Fd);
	}
	LogBaseName = Printf("%s_%u", LogFileBase, FPlatformMisc::GetCurrentProcessId());
	return FLog::OpenLogFile(LogBaseName);
}

int32 FEngineLoop::PreInit(int32 Argc, const char* const* Argv)
{
	if (bInitialized) return 0;
	bInitialized = true;

	FCommandLine::Set(Argc, Argv);
	const FString& CommandLine = FCommandLine::Get();
	if (FParse::Param(CommandLine, "NoStdErrLog")) FLog::SetStdErrEnabled(false);
	// Before any module or world draws its first number.
	GUseFixedSeed = FParse::Param(CommandLine, "FixedSeed");

	if (!ClaimLogFile())
	{
		VORN_LOG(LogEngine, Warning, "EngineLoop: could not open the log file %s.log under %s", LogBaseName.c_str(),
			FPaths::SavedDir().c_str());
	}

	Settings = FEngineLoopSettings::FromCommandLine(CommandLine);

	// The game executable is a client unless the game module decides otherwise at start-up.
	if (!IsRunningCommandlet()) GIsClient = true;

	FConfigCache::Get("Engine");
	FConfigCache::Get("Game");

	VORN_LOG(LogEngine, Log, "EngineLoop: starting %s (process %u)", GetBuildTargetName().c_str(), FPlatformMisc::GetCurrentProcessId());
	if (GUseFixedSeed) VORN_LOG(LogEngine, Log, "EngineLoop: random streams start from a fixed seed (-FixedSeed)");
	FModuleManager::Get().StartupModules();
	InstallExitSignals();

	GameEngine = NewObject<UGameEngine>(nullptr, nullptr, FName("GameEngine"));
	GameEngine->Init();
	GameEngineTickHandle = AddTickHandler([this](float DeltaSeconds) {
		if (GameEngine) GameEngine->Tick(DeltaSeconds);
	});
	if (IsRunningDedicatedServer()) return StartDedicatedServer(CommandLine);
	// Without any map (a project folder without Content/) the process still runs its loop and ends
	// cleanly; the error above says why nothing happens.
	GameEngine->BrowseToInitialURL(CommandLine, &bOpenedCommandLineURL);
	OpenGameWindow(CommandLine);
	return 0;
}

void FEngineLoop::OpenGameWindow(const FString& CommandLine)
{
	const FString Headless = FGameWindow::GetHeadlessReason(CommandLine);
	UGameViewportClient* Viewport = GameEngine ? GameEngine->GetGameViewport() : nullptr;
	if (!Headless.empty() || !Viewport)
	{
		VORN_LOG(LogEngine, Log, "EngineLoop: no window (%s)", Headless.empty() ? "no viewport" : Headless.c_str());
		return;
	}
	FSdlWindowSettings WindowSettings;
	WindowSettings.Title = GetBuildTargetName();
	WindowSettings.Width = Viewport->GetViewportSizeX() > 0 ? std::min(Viewport->GetViewportSizeX(), 1600) : 1280;
	WindowSettings.Height = Viewport->GetViewportSizeY() > 0 ? std::min(Viewport->GetViewportSizeY(), 900) : 720;
	auto Window = std::make_unique<FGameWindow>();
	FString Error;
	if (!Window->Open(WindowSettings, Error))
	{
		VORN_LOG(LogEngine, Warning, "EngineLoop: the window did not open (%s); running without one", Error.c_str());
		return;
	}
	int32 Width = 0, Height = 0;
	Window->GetWindow().GetDrawableSize(Width, Height);
	Viewport->SetViewportSize(Width, Height);
	GameWindow = std::move(Window);
	// After the engine's tick: the world has moved and the HUD has drawn its canvas. The window's events
	// reach the next frame's input.
	GameWindowTickHandle = AddTickHandler([this](float) {
		if (GameWindow && GameEngine) GameWindow->Tick(GameEngine->GetWorld(), GameEngine->GetGameViewport());
	});
}

int32 FEngineLoop::StartDedicatedServer(const FString& CommandLine)
{
	// A server exists to serve its map to players: one that cannot open the map it was asked for (it
	// never serves another in its place), or that nobody can reach, says why and ends with a failure
	// instead of running on for nobody.
	const FString Token = FParse::FirstPlainToken(CommandLine);
	FString Error;
	if (Token.empty())
	{
		// Nothing named: the default map, and without even that (a project folder without Content/)
		// the process still runs its loop and ends cleanly after the error that says why.
		if (!GameEngine->BrowseToInitialURL(CommandLine)) return 0;
	}
	else
	{
		FURL URL;
		if (!FURL::Parse(Token, URL, Error) || URL.IsAddress())
		{
			VORN_LOG(LogEngine, Error, "EngineLoop: a dedicated server cannot serve '%s': %s", Token.c_str(),
				Error.empty() ? "it is an address, not a map" : Error.c_str());
			return 1;
		}
		if (!GameEngine->Browse(URL, Error))
		{
			VORN_LOG(LogEngine, Error, "EngineLoop: the dedicated server cannot open '%s': %s", Token.c_str(),
				Error.empty() ? "the map did not load" : Error.c_str());
			return 1;
		}
		bOpenedCommandLineURL = true;
	}
	UGameInstance* Instance = GameEngine->GetGameInstance();
	const UNetGameSubsystem* Network = Instance ? Instance->GetSubsystem<UNetGameSubsystem>() : nullptr;
	if (!Network || !Network->GetNetDriver())
	{
		VORN_LOG(LogEngine, Error, "EngineLoop: the dedicated server is not listening (%s); nobody could join",
			Network && !Network->GetLastNetworkError().empty() ? Network->GetLastNetworkError().c_str() : "no network");
		return 1;
	}
	return 0;
}

int32 FEngineLoop::AddTickHandler(FTickHandler Handler)
{
	const int32 Handle = NextTickHandle++;
	TickHandlers.emplace_back(Handle, std::move(Handler));
	return Handle;
}

void FEngineLoop::RemoveTickHandler(int32 Handle)
{
	std::erase_if(TickHandlers, [Handle](const auto& Entry) { return Entry.first == Handle; });
}

void FEngineLoop::Tick()
{
	const float DeltaSeconds = static_cast<float>(Settings.FixedStepSeconds);
	// A copy, so that a handler may add or remove handlers during the tick.
	const auto Handlers = TickHandlers;
	for (const auto& Entry : Handlers)
	{
		if (Entry.second) Entry.second(DeltaSeconds);
	}
	FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
	++FrameCount;
}

int64 FEngineLoop::RunSteps(int64 MaxSteps)
{
	using FClock = std::chrono::steady_clock;
	using FSeconds = std::chrono::duration<double>;

	const double Step = Settings.FixedStepSeconds;
	// A loop that falls this far behind real time slows the simulation down rather than catching up in
	// a burst.
	constexpr double MaxLagSeconds = 0.25;
	FClock::time_point Start = FClock::now();
	int64 Done = 0;
	for (; Done < MaxSteps; ++Done)
	{
		if (ShouldStop()) break;
		Tick();
		if (Settings.bBenchmark) continue;

		const FClock::time_point Due = Start + std::chrono::duration_cast<FClock::duration>(FSeconds(static_cast<double>(Done + 1) * Step));
		const FClock::time_point Now = FClock::now();
		if (Now > Due + std::chrono::duration_cast<FClock::duration>(FSeconds(MaxLagSeconds)))
		{
			Start += Now - Due;
			continue;
		}
		std::this_thread::sleep_until(Due);
	}
	return Done;
}

void FEngineLoop::Run(double MaxSimulatedSeconds)
{
	if (!std::isfinite(MaxSimulatedSeconds) || MaxSimulatedSeconds <= 0.0) return;
	const double Step = Settings.FixedStepSeconds;
	const double Seconds = std::min(MaxSimulatedSeconds, FEngineLoopSettings::MaxExitAfterSeconds);
	const int64 Steps = static_cast<int64>(std::ceil(Seconds / Step - 1e-9));

	VORN_LOG(LogEngine, Log, "EngineLoop: running %.3f s of simulated time (fixed step %.4f s, %s)", Seconds, Step,
		Settings.bBenchmark ? "benchmark" : "real time");
	const auto WallStart = std::chrono::steady_clock::now();
	const int64 Done = RunSteps(Steps);
	const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - WallStart).count();
	VORN_LOG(LogEngine, Log, "EngineLoop: stopped after %lld frames (%.3f s simulated, %.3f s wall)%s", static_cast<long long>(Done),
		static_cast<double>(Done) * Step, Wall, FPlatformMisc::IsExitRequested() ? ", exit requested" : "");
}

void FEngineLoop::RunUntilExitRequested()
{
	VORN_LOG(LogEngine, Log, "EngineLoop: running until an exit is requested (fixed step %.4f s, %s)", Settings.FixedStepSeconds,
		Settings.bBenchmark ? "benchmark" : "real time");
	const int64 Done = RunSteps(std::numeric_limits<int64>::max());
	VORN_LOG(LogEngine, Log, "EngineLoop: stopped after %lld frames (%.3f s simulated), exit requested", static_cast<long long>(Done),
		static_cast<double>(Done) * Settings.FixedStepSeconds);
}

void FEngineLoop::RunFromCommandLine()
{
	if (Settings.bHasExitAfter)
	{
		Run(Settings.ExitAfterSeconds);
		return;
	}
	if (bOpenedCommandLineURL || GameWindow) RunUntilExitRequested();
}

void FEngineLoop::Exit()
{
	if (!bInitialized) return;
	bInitialized = false;
	if (GameWindow)
	{
		RemoveTickHandler(GameWindowTickHandle);
		GameWindow.reset();
	}
	if (GameEngine)
	{
		RemoveTickHandler(GameEngineTickHandle);
		GameEngine->Shutdown();
		GameEngine->MarkAsGarbage();
		GameEngine = nullptr;
		FUObjectArray::CollectGarbage();
	}
	FModuleManager::Get().ShutdownModules();
	VORN_LOG(LogEngine, Log, "EngineLoop: exit");
	FLog::CloseLogFile();
	if (LogLockFd >= 0)
	{
		::close(LogLockFd);
		LogLockFd = -1;
	}
}
