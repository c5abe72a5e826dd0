// Cost of the capture-point match's objectives on a dedicated server: L_Ofensiva with its five capture
// points, each held by West with three commanders standing in it and two East creeps in its gun's range.
//   - BM_CapturePointSteps: one 0.2 s step of all five points (occupants, gun, outpost pay, capture).
#include "VornBenchmarkWorld.h"

#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <benchmark/benchmark.h>

namespace
{
	using namespace VornBenchmark;

	AVornUnitBase* SpawnAt(UWorld* World, EVornTeam Team, EVornUnitKind Kind, const FVector& Location)
	{
		const FTransform Transform(Location);
		AVornUnitBase* Unit = World->SpawnActorDeferred<AVornUnitBase>(AVornUnitBase::StaticClass(), Transform);
		if (!Unit) return nullptr;
		Unit->Team = Team;
		Unit->UnitKind = Kind;
		Unit->Stats.MaxHealth = 1.0e9f;
		World->FinishSpawning(Unit, Transform);
		return Unit;
	}

	void BM_CapturePointSteps(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		UWorld* World = OpenServerWorldOrSkip(State, "L_Ofensiva");
		if (!World) return;
		TArray<AVornCapturePoint*> Points;
		for (TActorIterator<AVornCapturePoint> It(World); It; ++It) Points.push_back(*It);
		for (AVornCapturePoint* Point : Points)
		{
			const FVector Centre = Point->GetActorLocation();
			for (int32 Index = 0; Index < 3; ++Index)
				SpawnAt(World, EVornTeam::West, EVornUnitKind::Commander, Centre + FVector(-100.0 + Index * 100.0, -150.0, 60.0));
			for (int32 Index = 0; Index < 2; ++Index)
				SpawnAt(World, EVornTeam::East, EVornUnitKind::LaneCreep, Centre + FVector(550.0, -200.0 + Index * 400.0, 60.0));
			// Held by West from the start, so the gun and the pay run too.
			Point->StepServer(8.f, 1, 0);
		}
		World->Tick(0.05f);
		for (auto _ : State)
			for (AVornCapturePoint* Point : Points) Point->Tick(0.2f);
		State.counters["Points"] = static_cast<double>(Points.size());
		CloseWorld(World);
	}
	BENCHMARK(BM_CapturePointSteps)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
