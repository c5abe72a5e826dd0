// Cost of the fog of war and of digging on a dedicated server.
//   - BM_VisionUpdate: both sides' full vision update (the 0.2 s step) with 400 unit sources (200 a side,
//     one in ten flying, one in twenty detecting) spread over the map square, among 40 VisionBlocker
//     boxes and hills. Argument 1: between updates every source walks 60 units (300 a second), so its
//     cell changes now and then as in a match (new cells cost a line-of-sight walk once); argument 0:
//     the sources stand still. Target: under 0.3 ms per update.
//   - BM_VisionUnitQuery / BM_VisionPointQuery: one IsUnitVisibleToTeam / IsVisibleToTeam. Target: under
//     50 ns.
//   - BM_TrenchDigStep: the dig step of 20 segments being dug by two soldiers each. Target: under 20 us.
#include "VornBenchmarkWorld.h"

#include "Engine/Assets/BlockingVolume.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
	using namespace VornBenchmark;

	constexpr int32 SourcesPerSide = 200;
	constexpr double StepPerUpdate = 60.0;

	AVornUnitBase* SpawnUnit(UWorld* World, EVornTeam Team, EVornUnitKind Kind, const FVector& Location)
	{
		const FTransform Transform(Location);
		AVornUnitBase* Unit = World->SpawnActorDeferred<AVornUnitBase>(
			AVornUnitBase::StaticClass(), Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		if (!Unit) return nullptr;
		Unit->UnitKind = Kind;
		Unit->SetTeam(Team);
		Unit->MarkLifeStart();
		Unit->FinishSpawning(Transform);
		if (UVornOrderComponent* Orders = Unit->GetOrderComponent()) Orders->bAutoAttack = false;
		return Unit;
	}

	// The map square with blockers and hills, as the vision grid reads a real map.
	struct FVisionScene
	{
		UWorld* World = nullptr;
		UVornVisionSubsystem* Vision = nullptr;
		TArray<AVornUnitBase*> Units;
		FRandomStream Random{1234};

		FVisionScene()
		{
			World = OpenServerWorld("L_Sandbox");
			if (!World) return;
			Vision = UVornVisionSubsystem::Get(World);
			for (int32 Index = 0; Index < 40; ++Index)
			{
				ABlockingVolume* Blocker = World->SpawnActor<ABlockingVolume>(FVector(Random.FRandRange(-7500.f, 7500.f), Random.FRandRange(-7500.f, 7500.f), 0.f));
				Blocker->BoxExtent = FVector(Random.FRandRange(100.f, 400.f), Random.FRandRange(100.f, 400.f), 300.f);
				Blocker->Tags.push_back(FName("VisionBlocker"));
			}
			FHeightField Field;
			Field.Origin = FVector(-8000, -8000, 0);
			Field.CellSize = 250;
			Field.Columns = 65;
			Field.Rows = 65;
			for (int32 Row = 0; Row < 65; ++Row)
				for (int32 Column = 0; Column < 65; ++Column)
					Field.Heights.push_back(static_cast<float>(std::max(0.0, 400.0 * std::sin(Row * 0.3) * std::cos(Column * 0.25) - 150.0)));
			World->SpawnActor<ALandscape>()->SetHeightField(std::move(Field));
			Vision->BuildBlockerCells();
			Vision->BuildCellHeights();
			for (EVornTeam Team : {EVornTeam::West, EVornTeam::East})
				for (int32 Index = 0; Index < SourcesPerSide; ++Index)
				{
					const FVector Location(Random.FRandRange(-7800.f, 7800.f), Random.FRandRange(-7800.f, 7800.f), 100.f);
					AVornUnitBase* Unit = SpawnUnit(World, Team, Index % 10 == 0 ? EVornUnitKind::Drone : EVornUnitKind::SquadSoldier, Location);
					if (!Unit) continue;
					Unit->VisionComponent->bFlying = Index % 10 == 0;
					Unit->VisionComponent->bRevealsInvisible = Index % 20 == 5;
					Units.push_back(Unit);
				}
		}
		~FVisionScene() { CloseWorld(World); }

		// False, with the benchmark marked as skipped, when the map or its vision is missing.
		bool IsReady(benchmark::State& State) const
		{
			if (Vision && !Units.empty()) return true;
			State.SkipWithError("no map or no vision subsystem");
			return false;
		}

		void Walk()
		{
			for (AVornUnitBase* Unit : Units)
			{
				FVector Location = Unit->GetActorLocation();
				const double Angle = Random.FRandRange(0.f, 6.2831853f);
				Location.X = std::clamp(Location.X + StepPerUpdate * std::cos(Angle), -7900.0, 7900.0);
				Location.Y = std::clamp(Location.Y + StepPerUpdate * std::sin(Angle), -7900.0, 7900.0);
				Unit->SetActorLocation(Location);
			}
		}
	};

	void BM_VisionUpdate(benchmark::State& State)
	{
		FScopedQuietLog Quiet;
		FVisionScene Scene;
		if (!Scene.IsReady(State)) return;
		// A match's first seconds: the masks of the cells the sources stand in are worked out once.
		for (int32 Warm = 0; Warm < 50; ++Warm)
		{
			Scene.Walk();
			Scene.Vision->RecomputeVision();
		}
		for (auto _ : State)
		{
			State.PauseTiming();
			if (State.range(0)) Scene.Walk();
			State.ResumeTiming();
			Scene.Vision->RecomputeVision();
		}
		State.counters["sources"] = static_cast<double>(Scene.Vision->GetNumSources());
		State.counters["west_seen_cells"] = Scene.Vision->GetTeamGrids(EVornTeam::West)->Ground.CountSet();
	}
	BENCHMARK(BM_VisionUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

	void BM_VisionUnitQuery(benchmark::State& State)
	{
		FScopedQuietLog Quiet;
		FVisionScene Scene;
		if (!Scene.IsReady(State)) return;
		Scene.Vision->RecomputeVision();
		size_t Index = 0;
		int64 Seen = 0;
		for (auto _ : State)
		{
			const AVornUnitBase* Unit = Scene.Units[Index];
			Index = Index + 1 == Scene.Units.size() ? 0 : Index + 1;
			Seen += Scene.Vision->IsUnitVisibleToTeam(Unit, Unit->GetTeam() == EVornTeam::West ? EVornTeam::East : EVornTeam::West);
		}
		benchmark::DoNotOptimize(Seen);
		State.counters["seen_share"] = benchmark::Counter(static_cast<double>(Seen), benchmark::Counter::kAvgIterations);
	}
	BENCHMARK(BM_VisionUnitQuery);

	void BM_VisionPointQuery(benchmark::State& State)
	{
		FScopedQuietLog Quiet;
		FVisionScene Scene;
		if (!Scene.IsReady(State)) return;
		Scene.Vision->RecomputeVision();
		TArray<FVector> Points;
		for (int32 Index = 0; Index < 1024; ++Index) Points.push_back(FVector(Scene.Random.FRandRange(-8000.f, 8000.f), Scene.Random.FRandRange(-8000.f, 8000.f), 0.f));
		size_t Index = 0;
		int64 Seen = 0;
		for (auto _ : State)
		{
			Seen += Scene.Vision->IsVisibleToTeam(Points[Index], EVornTeam::West);
			Index = (Index + 1) & 1023;
		}
		benchmark::DoNotOptimize(Seen);
	}
	BENCHMARK(BM_VisionPointQuery);

	void BM_TrenchDigStep(benchmark::State& State)
	{
		FScopedQuietLog Quiet;
		UWorld* World = OpenServerWorldOrSkip(State, "L_Sandbox");
		if (!World) return;
		// Ten a side: a side keeps at most twelve.
		TArray<AVornTrenchSegment*> Segments;
		for (int32 Index = 0; Index < 20; ++Index)
		{
			const EVornTeam Team = Index % 2 ? EVornTeam::East : EVornTeam::West;
			const FVector Ground(-5000.0 + 500.0 * Index, 0.0, 0.0);
			AVornTrenchSegment* Segment = AVornTrenchSegment::SpawnSegment(World, Team, Ground, FRotator::ZeroRotator, 1.f, 0.f);
			for (double Side : {1.0, -1.0})
			{
				AVornUnitBase* Digger = SpawnUnit(World, Team, EVornUnitKind::SquadSoldier, Ground + FVector(0.0, 140.0 * Side, 100.0));
				FVornOrder Order;
				Order.Type = EVornOrderType::Dig;
				Order.TargetActor = Segment;
				Digger->GetOrderComponent()->IssueOrder(Order, false);
				Segment->SetDigger(Digger, 1.f);
			}
			Segments.push_back(Segment);
		}
		for (auto _ : State)
			for (AVornTrenchSegment* Segment : Segments)
			{
				Segment->AdvanceDig(0.25f);
				// Kept digging: the step, not the completion, is measured.
				if (Segment->Progress > 0.5f) Segment->Progress = 0.f;
			}
		int32 Diggers = 0;
		for (const AVornTrenchSegment* Segment : Segments) Diggers += Segment->GetNumDiggers();
		State.counters["diggers"] = Diggers;
		CloseWorld(World);
	}
	BENCHMARK(BM_TrenchDigStep)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
