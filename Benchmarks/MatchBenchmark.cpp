// Cost of a running match on a dedicated server: L_Sandbox with ten bots (five a side, each with its
// commander, squad and courier), a lane spawner per side sending its waves down the map's one lane to
// the other base, and the match clock running from the start without a preparation.
//   - BM_MatchServerFrame: fixed frames of 1/30 s of the whole server world; counters: the median and
//     90th percentile frame in milliseconds.
//   - BM_MatchTick: the game mode's 1 s match tick alone (phases, passive gold, net worth, runes, radios,
//     rain, abandonment), called back to back on the same running match.
// What happens in the world depends only on the seed and the frame length, never on the clock.
#include "VornBenchmarkWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <benchmark/benchmark.h>

namespace
{
	using namespace VornBenchmark;

	constexpr float FrameSeconds = 1.f / 30.f;
	// 60 s of match.
	constexpr int64 MatchFrames = 1800;

	UWorld* OpenBotsMatch()
	{
		FVornRand::Seed(20261219);
		UWorld* World = LoadServerMap("L_Sandbox");
		if (!World) return nullptr;
		for (const EVornTeam Team : {EVornTeam::West, EVornTeam::East})
		{
			const double Side = TeamSide(Team);
			FActorSpawnParameters Deferred;
			Deferred.bDeferConstruction = true;
			const FTransform Where(FVector(Side * 5500.0, 0.0, 100.0));
			AVornLaneSpawner* Spawner = World->SpawnActor<AVornLaneSpawner>(Where, Deferred);
			Spawner->Team = Team;
			Spawner->LaneName = FName("Estrada");
			Spawner->Waypoints = {FVector(-Side * 5000.0, 0.0, 0.0), FVector(-Side * 11500.0, 0.0, 0.0)};
			Spawner->FinishSpawning(Where);
		}
		BeginMatchPlay(World, "?BotsWest=5?BotsEast=5");
		return World;
	}

	void BM_MatchServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedBotsMatch Match;
		UWorld* World = OpenBotsMatch();
		if (!World)
		{
			State.SkipWithError("L_Sandbox did not open");
			return;
		}
		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(MatchFrames));
		for (auto _ : State)
			TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		const AVornGameState* GameState = AVornGameState::Get(World);
		State.counters["MatchSeconds"] = GameState ? GameState->GetMatchTime() : 0.0;
		State.counters["Units"] = static_cast<double>(World->GetActorsOfClass<AVornUnitBase>().size());
		CloseWorld(World);
	}
	BENCHMARK(BM_MatchServerFrame)->Iterations(MatchFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

	void BM_MatchTick(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedBotsMatch Match;
		UWorld* World = OpenBotsMatch();
		AVornGameMode* GameMode = AVornGameMode::Get(World);
		if (!GameMode)
		{
			State.SkipWithError("L_Sandbox did not open");
			return;
		}
		// A minute into the match, with its rain planned and its first net worth counted.
		for (int32 Frame = 0; Frame < 1800; ++Frame) World->Tick(FrameSeconds);
		for (auto _ : State) GameMode->MatchTick();
		CloseWorld(World);
	}
	BENCHMARK(BM_MatchTick)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
