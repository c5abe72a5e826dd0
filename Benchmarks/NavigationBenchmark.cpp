// Cost of navigation on a map of match size (20,000 x 20,000 units of rolling ground with 200 blocks):
// the full build, FindPathSync across the map, rebuilding the tiles under one trench-sized area volume,
// and one frame of a crowd of 300 walkers.
#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/NavMeshBoundsVolume.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Framework/Character.h"
#include "Engine/Navigation/CrowdFollowingComponent.h"
#include "Engine/Navigation/CrowdManager.h"
#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavigationPath.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Navigation/RecastNavMesh.h"
#include "Engine/World/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

// Each benchmark builds the same seeded map through MakeMatchMap, does its preparation before the
// measuring loop, and destroys its world at the end. The path and crowd benchmarks draw their
// points with RandomPointOnMesh, so they need a finished mesh first. The crowd benchmarks share
// FCrowdScene, whose destructor destroys the world, while the others do it themselves. The two
// classes supply the area that the trench volume applies and the controller that steers the
// walkers.
class UNavigationBenchmarkTrenchArea : public UNavArea
{
	VORN_CLASS(UNavigationBenchmarkTrenchArea, UNavArea)
};
VORN_IMPLEMENT_CLASS(UNavigationBenchmarkTrenchArea)

class ANavigationBenchmarkController : public AAIController
{
	VORN_CLASS(ANavigationBenchmarkController, AAIController)

public:
	// Handing this component class to the base makes the walkers follow paths through the crowd;
	// with the default component the crowd benchmarks would not exercise it.
	ANavigationBenchmarkController() : AAIController(UCrowdFollowingComponent::StaticClass()) {}
};
VORN_IMPLEMENT_CLASS(ANavigationBenchmarkController)

namespace
{
	constexpr float FrameSeconds = 1.f / 30.f;
	// Also the least distance between the ends of a measured path, which is what makes it half the
	// map.
	constexpr double MapHalfSize = 10000.0;

	// The match-sized map: rolling ground every 250 units, blocks scattered over it, bounds over all.
	UWorld* MakeMatchMap()
	{
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, "NavigationBenchmarkWorld");
		World->SetMapName("L_NavigationBenchmark");
		FHeightField Field;
		Field.Origin = FVector(-MapHalfSize, -MapHalfSize, 0);
		Field.CellSize = 250;
		// 81 samples a side make 80 cells of 250, which is 20,000 units, so the ground runs from
		// -10,000 to 10,000 and matches the bounds volume.
		Field.Columns = Field.Rows = 81;
		for (int32 Row = 0; Row < Field.Rows; ++Row)
			for (int32 Column = 0; Column < Field.Columns; ++Column)
				Field.Heights.push_back(static_cast<float>(60.0 * std::sin(Column * 0.3) * std::cos(Row * 0.25)));
		World->SpawnActor<ALandscape>(FVector::ZeroVector)->SetHeightField(Field);

		// Deferred spawning lets BoxExtent be set before FinishSpawning completes the actor.
		FActorSpawnParameters Deferred;
		Deferred.bDeferConstruction = true;
		ANavMeshBoundsVolume* Bounds = World->SpawnActor<ANavMeshBoundsVolume>(FVector(0, 0, 0), FRotator::ZeroRotator, Deferred);
		Bounds->BoxExtent = FVector(MapHalfSize, MapHalfSize, 1000);
		Bounds->FinishSpawning(FTransform(FVector::ZeroVector));

		// The fixed seed repeats the same draws in every run; adding or removing a draw in the
		// loop shifts all the blocks after it.
		FRandomStream Random(7);
		for (int32 i = 0; i < 200; ++i)
		{
			// With a half height of 300 around 150, a block spans -150 to 450 and so cuts through
			// ground that stays within 60 of zero.
			const FVector Location(Random.FRandRange(-9000, 9000), Random.FRandRange(-9000, 9000), 150);
			ABlockingVolume* Block = World->SpawnActor<ABlockingVolume>(Location, FRotator(0, Random.FRandRange(0, 90), 0), Deferred);
			Block->BoxExtent = FVector(Random.FRandRange(100, 400), Random.FRandRange(100, 400), 300);
			Block->FinishSpawning(FTransform(FRotator(0, Random.FRandRange(0, 90), 0), Location));
		}
		// Runs after the ground, bounds and blocks are in place. Only the full build benchmark
		// calls Build itself; the others use the mesh as it stands when this returns.
		World->BeginPlay();
		return World;
	}

	FVector RandomPointOnMesh(UNavigationSystemV1& NavSys, FRandomStream& Random, double Half)
	{
		// Tries until a point projects onto the mesh, with no limit on attempts, so calling it on
		// a world without a mesh would never return.
		for (;;)
		{
			FNavLocation Location;
			const FVector Point(Random.FRandRange(-Half, Half), Random.FRandRange(-Half, Half), 0);
			if (NavSys.ProjectPointToNavigation(Point, Location, FVector(200, 200, 500))) return Location.Location;
		}
	}

	void BM_NavigationFullBuild(benchmark::State& State)
	{
		UWorld* World = MakeMatchMap();
		UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World);
		for (auto _ : State) NavSys->Build();
		State.counters["tiles"] = NavSys->GetRecastNavMesh()->GetNumTiles();
		State.counters["polygons"] = NavSys->GetRecastNavMesh()->GetNumPolys();
		World->DestroyWorld();
	}
	BENCHMARK(BM_NavigationFullBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

	// Paths between points at least half the map apart; the median of single queries is reported.
	void BM_NavigationFindPathSyncAcrossMap(benchmark::State& State)
	{
		UWorld* World = MakeMatchMap();
		UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World);
		FRandomStream Random(11);
		TArray<std::pair<FVector, FVector>> Pairs;
		while (Pairs.size() < 64)
		{
			const FVector A = RandomPointOnMesh(*NavSys, Random, 9500), B = RandomPointOnMesh(*NavSys, Random, 9500);
			// Closer pairs are thrown away and drawn again, so the loop ends with exactly 64
			// pairs, all chosen before timing starts.
			if (FVector::Dist2D(A, B) >= MapHalfSize) Pairs.emplace_back(A, B);
		}
		TArray<double> Micros;
		size_t Next = 0;
		int64 Points = 0;
		for (auto _ : State)
		{
			// The index wraps, so query 65 runs the first pair again.
			const auto& [A, B] = Pairs[Next++ % Pairs.size()];
			const auto Start = std::chrono::steady_clock::now();
			FPathFindingResult Result = NavSys->FindPathSync(FPathFindingQuery(nullptr, NavSys->GetDefaultNavDataInstance(), A, B));
			Micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count());
			// A query without a path adds no points but still counts as an iteration, which lowers
			// points_per_path.
			if (Result.Path) Points += static_cast<int64>(Result.Path->GetPathPoints().size());
			benchmark::DoNotOptimize(Result);
		}
		std::sort(Micros.begin(), Micros.end());
		// For an even count this takes the upper of the two middle values: with 4 samples, index
		// 2, the third smallest.
		State.counters["median_us"] = Micros.empty() ? 0.0 : Micros[Micros.size() / 2];
		State.counters["points_per_path"] = State.iterations() ? static_cast<double>(Points) / State.iterations() : 0.0;
		World->DestroyWorld();
	}
	BENCHMARK(BM_NavigationFindPathSyncAcrossMap)->Unit(benchmark::kMicrosecond);

	// A trench-sized area volume (200 x 120) placed and removed: each iteration rebuilds the tiles under it.
	void BM_NavigationRebuildTrenchTiles(benchmark::State& State)
	{
		UWorld* World = MakeMatchMap();
		UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World);
		const FTransform Place(FRotator(0, 30, 0), FVector(2000, -3000, 0));
		const FVector Extent(100, 60, 120);
		int32 Volume = INDEX_NONE;
		int64 Tiles = 0;
		for (auto _ : State)
		{
			// INDEX_NONE means no volume is placed, so iterations alternate between placing and
			// removing, and the reported time averages the two.
			if (Volume == INDEX_NONE)
				Volume = NavSys->AddAreaVolume(Place, Extent, UNavigationBenchmarkTrenchArea::StaticClass());
			else
			{
				NavSys->RemoveAreaVolume(Volume);
				Volume = INDEX_NONE;
			}
			// Called inside the timed loop after either change, so the tile rebuild itself is part
			// of the measurement.
			Tiles += NavSys->UpdateDirtyTiles();
		}
		State.counters["tiles_per_rebuild"] = State.iterations() ? static_cast<double>(Tiles) / State.iterations() : 0.0;
		World->DestroyWorld();
	}
	BENCHMARK(BM_NavigationRebuildTrenchTiles)->Unit(benchmark::kMillisecond);

	struct FCrowdScene
	{
		UWorld* World = nullptr;
		TArray<ANavigationBenchmarkController*> Controllers;
		// One stream serves both the start points and every later destination, so the order of
		// calls decides where walkers go.
		FRandomStream Random{3};

		// Walkers in a 6,000 x 6,000 square, each sent to a random point of the square.
		explicit FCrowdScene(int32 Count)
		{
			World = MakeMatchMap();
			UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World);
			for (int32 i = 0; i < Count; ++i)
			{
				const FVector Start = RandomPointOnMesh(*NavSys, Random, 3000);
				ACharacter* Walker = World->SpawnActor<ACharacter>(Start + FVector(0, 0, 100));
				auto* Controller = World->SpawnActor<ANavigationBenchmarkController>(ANavigationBenchmarkController::StaticClass(), FTransform(Start));
				// The controller needs its pawn before SendIdleWalkers gives the first move order
				// below.
				Controller->Possess(Walker);
				Controllers.push_back(Controller);
			}
			SendIdleWalkers();
			// Ten frames, a third of a second, get the walkers moving before anything is measured.
			for (int32 i = 0; i < 10; ++i) World->Tick(FrameSeconds);
		}
		~FCrowdScene() { World->DestroyWorld(); }
		void SendIdleWalkers()
		{
			UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(World);
			// Walkers still on their way keep their destination; only idle ones get a new one.
			for (ANavigationBenchmarkController* Controller : Controllers)
				if (Controller->GetMoveStatus() == EPathFollowingStatus::Idle)
					Controller->MoveToLocation(RandomPointOnMesh(*NavSys, Random, 3000), 50.f);
		}
	};

	// The crowd step alone for 300 moving walkers.
	void BM_NavigationCrowdStep300(benchmark::State& State)
	{
		FCrowdScene Scene(300);
		UCrowdManager* Crowd = UCrowdManager::GetCurrent(Scene.World);
		// The world is not ticked here and no new destinations are given during the loop.
		for (auto _ : State) Crowd->Tick(FrameSeconds);
		State.counters["agents"] = Crowd->GetNumAgents();
	}
	BENCHMARK(BM_NavigationCrowdStep300)->Unit(benchmark::kMicrosecond);

	// A whole frame with 300 walkers: path following, character movement and the crowd step.
	void BM_NavigationCrowdFrame300(benchmark::State& State)
	{
		FCrowdScene Scene(300);
		int64 Frames = 0;
		for (auto _ : State)
		{
			Scene.World->Tick(FrameSeconds);
			// Once per simulated second, first after frame 30, arrived walkers are sent off again
			// so the crowd keeps moving. The timer is paused because choosing points and
			// requesting paths is not part of the frame cost.
			if (++Frames % 30 == 0)
			{
				State.PauseTiming();
				Scene.SendIdleWalkers();
				State.ResumeTiming();
			}
		}
	}
	BENCHMARK(BM_NavigationCrowdFrame300)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
