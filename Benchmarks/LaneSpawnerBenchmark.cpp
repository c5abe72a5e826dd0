// Cost of lane waves on a dedicated server: L_Sandbox with one lane spawner a side sending paced waves
// toward each other from match time 0 (no preparation, no players needed), creeps meeting and fighting
// in the middle of the lane.
//   - BM_LaneWavesServerFrame: fixed frames of 1/30 s of the whole server world over five minutes of
//     match; counters: the median and 90th percentile frame in milliseconds and the creeps alive at the end.
//   - BM_LaneSpawnerIdleTick: one spawner's 0.1 s tick between waves (its cost on every server tick).
#include "VornBenchmarkWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <benchmark/benchmark.h>

namespace
{
	using namespace VornBenchmark;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr int64 MatchFrames = 9000;

	// The sandbox lane with a spawner at each base, each sending its waves to the other base.
	UWorld* OpenWaveMatch(benchmark::State& State, TArray<AVornLaneSpawner*>& OutSpawners)
	{
		FVornRand::Seed(20261219);
		UWorld* World = OpenServerWorldOrSkip(State, "L_Sandbox");
		if (!World) return nullptr;
		// The map's own lane spawners stay quiet: the benchmark's two make the waves.
		for (TActorIterator<AVornLaneSpawner> It(World); It; ++It) It->bEnabled = false;
		for (const EVornTeam Team : {EVornTeam::West, EVornTeam::East})
		{
			const double Side = TeamSide(Team);
			AVornLaneSpawner* Spawner = World->SpawnActor<AVornLaneSpawner>(FVector(5500.0 * Side, 0.0, 0.0), FRotator(0.0, Side > 0 ? 180.0 : 0.0, 0.0));
			Spawner->Team = Team;
			// Relative to the spawner, which faces the other base.
			Spawner->Waypoints = {FVector(5500.0, 0.0, 0.0), FVector(11000.0, 0.0, 0.0)};
			OutSpawners.push_back(Spawner);
		}
		return World;
	}

	void BM_LaneWavesServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedBotsMatch Match;
		TArray<AVornLaneSpawner*> Spawners;
		UWorld* World = OpenWaveMatch(State, Spawners);
		if (!World) return;
		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(MatchFrames));
		for (auto _ : State) TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		int32 Creeps = 0;
		for (TActorIterator<AVornUnitBase> It(World); It; ++It)
			if (It->IsAlive() && It->GetUnitKind() == EVornUnitKind::LaneCreep) ++Creeps;
		State.counters["CreepsAlive"] = Creeps;
		State.counters["Waves"] = Spawners.front()->GetWaveIndex();
		CloseWorld(World);
	}
	BENCHMARK(BM_LaneWavesServerFrame)->Iterations(MatchFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

	void BM_LaneSpawnerIdleTick(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedBotsMatch Match;
		TArray<AVornLaneSpawner*> Spawners;
		UWorld* World = OpenWaveMatch(State, Spawners);
		if (!World) return;
		// Past the first wave, its creeps out, the next wave not yet due.
		for (int32 Frame = 0; Frame < 300; ++Frame) World->Tick(FrameSeconds);
		AVornLaneSpawner* Spawner = Spawners.front();
		for (auto _ : State) Spawner->Tick(0.1f);
		CloseWorld(World);
	}
	BENCHMARK(BM_LaneSpawnerIdleTick)->Unit(benchmark::kNanosecond);
}

BENCHMARK_MAIN();
