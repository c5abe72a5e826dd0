// The main job's speed: the whole five-against-five bots match on L_Zuzez, played headless on one core in
// fixed frames of 1/30 s from the start to the fall of a command post (or an hour of match time), as
// `korvandrel "L_Zuzez?game=Match?BotsWest=5?BotsEast=5" -VornServer -benchmark -fps=30 -FixedSeed` plays it.
//   - BM_BotsMatchRun: counters: match seconds per real second, the match's length in seconds and its
//     winner (1 West, 2 East, 0 none), the peak resident memory of the process in MB, and the median and
//     99th percentile server frame of the late game (the last ten minutes of the match) with the units
//     alive then (the median of one count a second).
// Every random stream starts from the fixed seed, so each run plays the same match.
#include "VornBenchmarkWorld.h"

#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>

namespace
{
	using namespace VornBenchmark;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr double MatchBoundSeconds = 3600.0;
	constexpr double LateGameSeconds = 600.0;

	struct FFrameSample
	{
		double MatchSeconds = 0.0;
		double Milliseconds = 0.0;
	};

	int32 CountLiveUnits(UWorld* World)
	{
		int32 Alive = 0;
		for (AVornUnitBase* Unit : World->GetActorsOfClass<AVornUnitBase>())
			if (Unit->IsAlive()) ++Alive;
		return Alive;
	}

	void BM_BotsMatchRun(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		UVornGameSettings* Settings = GetMutableDefault<UVornGameSettings>();
		const int32 SavedMinPlayers = Settings->MinPlayersToStart;
		// A server with no human player starts its clock at once, as the command line's override asks.
		Settings->MinPlayersToStart = 0;
		for (auto _ : State)
		{
			const auto Start = std::chrono::steady_clock::now();
			UWorld* World = OpenServerWorld("L_Zuzez", "?BotsWest=5?BotsEast=5");
			const AVornGameState* GameState = World ? AVornGameState::Get(World) : nullptr;
			if (!GameState)
			{
				State.SkipWithError("L_Zuzez could not be opened");
				break;
			}
			TArray<FFrameSample> Frames;
			TArray<std::pair<double, int32>> UnitCounts;
			int64 Frame = 0;
			while (GameState->GetWinnerTeam() == EVornTeam::None && GameState->GetMatchTime() < MatchBoundSeconds)
			{
				const auto FrameStart = std::chrono::steady_clock::now();
				World->Tick(FrameSeconds);
				const double Milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - FrameStart).count();
				Frames.push_back({GameState->GetMatchTime(), Milliseconds});
				if (++Frame % 30 == 0) UnitCounts.emplace_back(GameState->GetMatchTime(), CountLiveUnits(World));
			}
			const double WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			State.SetIterationTime(WallSeconds);

			const double MatchSeconds = GameState->GetMatchTime();
			TArray<double> LateFrames;
			for (const FFrameSample& Sample : Frames)
				if (Sample.MatchSeconds >= MatchSeconds - LateGameSeconds) LateFrames.push_back(Sample.Milliseconds);
			TArray<double> LateCounts;
			for (const auto& [When, Count] : UnitCounts)
				if (When >= MatchSeconds - LateGameSeconds) LateCounts.push_back(Count);
			const EVornTeam Winner = GameState->GetWinnerTeam();
			State.counters["MatchSecondsPerRealSecond"] = WallSeconds > 0.0 ? MatchSeconds / WallSeconds : 0.0;
			State.counters["MatchSeconds"] = MatchSeconds;
			State.counters["Winner"] = Winner == EVornTeam::West ? 1 : Winner == EVornTeam::East ? 2 : 0;
			State.counters["LateMedianFrameMs"] = Percentile(LateFrames, 0.5);
			State.counters["LateP99FrameMs"] = Percentile(LateFrames, 0.99);
			State.counters["LateUnitsAlive"] = Percentile(LateCounts, 0.5);
			CloseWorld(World);
		}
		Settings->MinPlayersToStart = SavedMinPlayers;
		rusage Usage{};
		getrusage(RUSAGE_SELF, &Usage);
		State.counters["PeakResidentMB"] = static_cast<double>(Usage.ru_maxrss) / 1024.0;
	}
	BENCHMARK(BM_BotsMatchRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

BENCHMARK_MAIN();
