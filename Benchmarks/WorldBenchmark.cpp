// Cost of one world frame: actor ticks and timers.
#include "Engine/World/Actor.h"
#include "Engine/World/TimerManager.h"
#include "Engine/World/World.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr float FrameSeconds = 1.f / 30.f;
}

// An actor whose tick does nothing: what is measured is the world's dispatch.
class AWorldBenchmarkActor : public AActor
{
	VORN_CLASS(AWorldBenchmarkActor, AActor)

public:
	AWorldBenchmarkActor() { PrimaryActorTick.bCanEverTick = true; }
	void Tick(float DeltaSeconds) override { benchmark::DoNotOptimize(DeltaSeconds); }
};

VORN_IMPLEMENT_CLASS(AWorldBenchmarkActor)

namespace
{
	UWorld* MakeWorld()
	{
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, "BenchmarkWorld");
		World->BeginPlay();
		return World;
	}

	// One frame of N ticking actors with empty ticks.
	void BM_WorldFrameTickingActors(benchmark::State& State)
	{
		UWorld* World = MakeWorld();
		const int64 Count = State.range(0);
		for (int64 I = 0; I < Count; ++I) World->SpawnActor<AWorldBenchmarkActor>(AWorldBenchmarkActor::StaticClass());
		for (auto _ : State) World->Tick(FrameSeconds);
		State.SetItemsProcessed(State.iterations() * Count);
		World->DestroyWorld();
	}
	BENCHMARK(BM_WorldFrameTickingActors)->Arg(1000)->Unit(benchmark::kMicrosecond);

	// One frame with N looping timers that are all due every frame.
	void BM_WorldFrameTimersAllFiring(benchmark::State& State)
	{
		UWorld* World = MakeWorld();
		const int64 Count = State.range(0);
		int64 Calls = 0;
		TArray<FTimerHandle> Handles(static_cast<size_t>(Count));
		for (FTimerHandle& Handle : Handles) World->GetTimerManager().SetTimer(Handle, [&Calls] { ++Calls; }, FrameSeconds, true);
		for (auto _ : State) World->Tick(FrameSeconds);
		benchmark::DoNotOptimize(Calls);
		State.SetItemsProcessed(State.iterations() * Count);
		World->DestroyWorld();
	}
	BENCHMARK(BM_WorldFrameTimersAllFiring)->Arg(10000)->Unit(benchmark::kMicrosecond);

	// One frame with N active looping timers spread over 1 to 10 s, so a frame fires only a few.
	void BM_WorldFrameTimersSpread(benchmark::State& State)
	{
		UWorld* World = MakeWorld();
		const int64 Count = State.range(0);
		int64 Calls = 0;
		TArray<FTimerHandle> Handles(static_cast<size_t>(Count));
		for (int64 I = 0; I < Count; ++I)
			World->GetTimerManager().SetTimer(Handles[I], [&Calls] { ++Calls; }, 1.f + static_cast<float>(I % 900) * 0.01f, true);
		for (auto _ : State) World->Tick(FrameSeconds);
		benchmark::DoNotOptimize(Calls);
		State.counters["FiredPerFrame"] = benchmark::Counter(static_cast<double>(Calls) / static_cast<double>(State.iterations()));
		World->DestroyWorld();
	}
	BENCHMARK(BM_WorldFrameTimersSpread)->Arg(10000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
