/*
 * Checks how the engine loop turns command-line switches into settings and how it steps time with
 * them. Settings are parsed from a string and handed to a loop, whose tick handlers then record or
 * count the fixed steps it runs. Most runs pass -benchmark so that they need not wait for real
 * time; the last one leaves it out and measures the clock. The exit request is shared by the whole
 * process, so a test that raises it resets it before it ends.
 */
#include "Engine/Launch/EngineLoop.h"

#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(VornStartupEngineLoop, ReadsTheLoopSwitchesAndIgnoresBadValues)
{
	constexpr double Year = FEngineLoopSettings::MaxExitAfterSeconds;
	struct FCase
	{
		const char* Line;
		bool bBenchmark;
		double Step;
		bool bHasExitAfter;
		double ExitAfter;
	};
	// A finite value out of range is clamped, while text, a negative number or a non-finite value
	// leaves the default. So -fps=0 gives the longest step of 1 second and -fps=1e30 the shortest
	// of 1/1000, but -fps=-30 stays at 1/30. Likewise 1e999 overflows to infinity and is ignored,
	// while twenty nines still fit a double and are cut to the maximum.
	const FCase Cases[] = {
		{"", false, 1.0 / 30, false, 0},
		{"L_TestField -VornServer -ExitAfter=6", false, 1.0 / 30, true, 6},
		{"-ExitAfter=0", false, 1.0 / 30, true, 0},
		{"-ExitAfter=2.5 -benchmark -fps=60", true, 1.0 / 60, true, 2.5},
		{"-benchmark -fps=30", true, 1.0 / 30, false, 0},
		{"-ExitAfter=", false, 1.0 / 30, false, 0},
		{"-ExitAfter=abc", false, 1.0 / 30, false, 0},
		{"-ExitAfter=-5", false, 1.0 / 30, false, 0},
		{"-ExitAfter=nan", false, 1.0 / 30, false, 0},
		{"-ExitAfter=inf", false, 1.0 / 30, false, 0},
		{"-ExitAfter=1e999", false, 1.0 / 30, false, 0},
		{"-ExitAfter=99999999999999999999", false, 1.0 / 30, true, Year},
		{"-fps=0", false, 1.0, false, 0},
		{"-fps=0.001", false, 1.0, false, 0},
		{"-fps=1e30", false, 1.0 / 1000, false, 0},
		{"-fps=abc", false, 1.0 / 30, false, 0},
		{"-fps=-30", false, 1.0 / 30, false, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Line);
		const FEngineLoopSettings Settings = FEngineLoopSettings::FromCommandLine(Case.Line);
		EXPECT_EQ(Settings.bBenchmark, Case.bBenchmark);
		EXPECT_DOUBLE_EQ(Settings.FixedStepSeconds, Case.Step);
		EXPECT_EQ(Settings.bHasExitAfter, Case.bHasExitAfter);
		// Without an accepted -ExitAfter the table's 0 is only a filler, so the seconds are not
		// compared.
		if (Case.bHasExitAfter)
		{
			EXPECT_DOUBLE_EQ(Settings.ExitAfterSeconds, Case.ExitAfter);
		}
	}
}

TEST(VornStartupEngineLoop, RunsFixedStepsForTheSimulatedTime)
{
	FEngineLoop Loop;
	FEngineLoopSettings Settings = FEngineLoopSettings::FromCommandLine("-benchmark -fps=30");
	Loop.SetSettings(Settings);

	TArray<float> Deltas;
	const int32 Handle = Loop.AddTickHandler([&Deltas](float DeltaSeconds) { Deltas.push_back(DeltaSeconds); });
	Loop.Run(1.0);
	ASSERT_EQ(Deltas.size(), 30u);
	EXPECT_FLOAT_EQ(Deltas.front(), 1.f / 30);
	EXPECT_NEAR(Loop.GetSimulatedSeconds(), 1.0, 1e-9);

	// A part of a step still runs as a whole step; nothing runs for no time.
	Loop.Run(0.05);
	// 0.05 s is one and a half steps of 1/30 s, so two run: 30 + 2 = 32.
	EXPECT_EQ(Deltas.size(), 32u);
	Loop.Run(0.0);
	Loop.Run(-3.0);
	EXPECT_EQ(Deltas.size(), 32u);

	Loop.RemoveTickHandler(Handle);
	Loop.Run(1.0);
	EXPECT_EQ(Deltas.size(), 32u);
	// Frames go on without a handler: 30 + 2 + 30 = 62.
	EXPECT_EQ(Loop.GetFrameCount(), 62);
}

TEST(VornStartupEngineLoop, StopsWhenAnExitIsRequested)
{
	FEngineLoop Loop;
	Loop.SetSettings(FEngineLoopSettings::FromCommandLine("-benchmark"));
	int32 Ticks = 0;
	Loop.AddTickHandler([&Ticks](float) {
		if (++Ticks == 5) FPlatformMisc::RequestExit(false, "EngineLoopTest");
	});
	// 100 s would be 3000 steps; the request made in the fifth tick ends the run after that tick.
	Loop.Run(100.0);
	EXPECT_EQ(Ticks, 5);
	FPlatformMisc::ResetExitRequest();
}

TEST(VornStartupEngineLoop, RunsUntilAnExitIsRequested)
{
	FEngineLoop Loop;
	Loop.SetSettings(FEngineLoopSettings::FromCommandLine("-benchmark -fps=60"));
	Loop.AddTickHandler([&Loop](float) {
		// The frame count rises after the handlers ran, so 299 is seen during the 300th tick.
		if (Loop.GetFrameCount() == 299) FPlatformMisc::RequestExit(false, "EngineLoopTest");
	});
	Loop.RunUntilExitRequested();
	EXPECT_EQ(Loop.GetFrameCount(), 300);
	EXPECT_NEAR(Loop.GetSimulatedSeconds(), 5.0, 1e-9);
	FPlatformMisc::ResetExitRequest();

	// Without PreInit there is no engine and no map, so a run from the command line has nothing to wait for.
	EXPECT_EQ(Loop.GetGameEngine(), nullptr);
	Loop.RunFromCommandLine();
	EXPECT_EQ(Loop.GetFrameCount(), 300);
}

TEST(VornStartupEngineLoop, PacesToRealTimeWithoutBenchmark)
{
	// Not a speed target: only that a real-time run does not finish in a burst.
	FEngineLoop Loop;
	Loop.SetSettings(FEngineLoopSettings::FromCommandLine("-fps=50"));
	const auto Start = std::chrono::steady_clock::now();
	Loop.Run(0.3);
	const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	EXPECT_EQ(Loop.GetFrameCount(), 15);
	// 15 steps of 20 ms take 0.3 s; the lower bound leaves room for a wait or two less.
	EXPECT_GE(Elapsed, 0.25);
}
