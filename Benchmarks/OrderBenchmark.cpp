// Cost of orders on a dedicated server.
//   - BM_AttackMoveServerFrame: 300 lane creeps (150 West, 150 East) in two blocks on L_UnitBench, each
//     with an attack-move to the far side of the field, and two commanders per side behind their block
//     with the same order, so they walk through their own troops while those fight (passages). Fixed
//     frames of 1/30 s. Counters: the median and 90th percentile server frame in milliseconds, the order
//     components' share of the frame, shots begun, back-offs, sidesteps and passages, and the deaths.
//   - BM_IssueOrder32Units: one move order handed to 32 units, as the server order call does it; the
//     time of the 32 calls (each plans its unit's path).
// What happens in the worlds depends only on the seed and the frame length, never on the clock.
#include "VornBenchmarkWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Orders/VornStallStats.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
	using namespace VornBenchmark;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr int32 UnitsPerSide = 150;
	constexpr int32 CommandersPerSide = 2;
	constexpr int32 BlockColumns = 30;
	constexpr double RowSpacing = 120.0;
	constexpr double ColumnSpacing = 200.0;
	// The fronts start 1600 apart: beyond reach, so the blocks walk before they meet.
	constexpr double FrontGap = 1600.0;
	// Each side walks to this far edge of the field.
	constexpr double GoalX = 3500.0;
	// 30 s of battle.
	constexpr int64 FightFrames = 900;

	FVornOrder AttackMoveTo(const FVector& Point)
	{
		FVornOrder Order;
		Order.Type = EVornOrderType::AttackMove;
		Order.TargetLocation = Point;
		return Order;
	}

	TArray<TWeakObjectPtr<AVornUnitBase>> SpawnSide(UWorld* World, EVornTeam Team)
	{
		TArray<TWeakObjectPtr<AVornUnitBase>> Units;
		const double Side = TeamSide(Team);
		auto Place = [&](const FVector& Location, EVornUnitKind Kind) {
			AVornUnitBase* Unit = SpawnFacingFoe(World, AVornUnitBase::StaticClass(), Team, Location, 1);
			if (!Unit) return;
			Unit->UnitKind = Kind;
			Units.push_back(Unit);
			Unit->GetOrderComponent()->IssueOrder(AttackMoveTo(FVector(-Side * GoalX, Location.Y, Location.Z)), false);
		};
		for (int32 Index = 0; Index < UnitsPerSide; ++Index)
		{
			const int32 Row = Index / BlockColumns;
			const int32 Column = Index % BlockColumns;
			const double X = Side * (FrontGap / 2.0 + Row * RowSpacing);
			const double Y = (Column - (BlockColumns - 1) / 2.0 + (Row % 2) * 0.5) * ColumnSpacing;
			Place(FVector(X, Y, 100.0), EVornUnitKind::LaneCreep);
		}
		for (int32 Index = 0; Index < CommandersPerSide; ++Index)
			Place(FVector(Side * (FrontGap / 2.0 + 6 * RowSpacing), (Index - 0.5) * 1200.0, 100.0), EVornUnitKind::Commander);
		return Units;
	}

	void BM_AttackMoveServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedFogOfWar Fog(true);
		FVornRand::Seed(300);
		VornStallStats::Reset();
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		const TArray<TWeakObjectPtr<AVornUnitBase>> West = SpawnSide(World, EVornTeam::West);
		const TArray<TWeakObjectPtr<AVornUnitBase>> East = SpawnSide(World, EVornTeam::East);
		const UVornOrderComponent::FSpacingCounts CountsBefore = UVornOrderComponent::SpacingCounts;
		const int32 PassagesBefore = VornStallStats::GetPassagesRequested(false) + VornStallStats::GetPassagesRequested(true);

		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(FightFrames));
		double FrameTotal = 0.0;
		UVornOrderComponent::bMeasureTickCost = true;
		UVornOrderComponent::MeasuredTickSeconds = 0.0;
		for (auto _ : State)
		{
			const auto Start = std::chrono::steady_clock::now();
			World->Tick(FrameSeconds);
			const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			State.SetIterationTime(Seconds);
			FrameMilliseconds.push_back(Seconds * 1000.0);
			FrameTotal += Seconds;
		}
		UVornOrderComponent::bMeasureTickCost = false;

		const UVornOrderComponent::FSpacingCounts& Counts = UVornOrderComponent::SpacingCounts;
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		State.counters["OrderShare"] = FrameTotal > 0.0 ? UVornOrderComponent::MeasuredTickSeconds / FrameTotal : 0.0;
		State.counters["Shots"] = static_cast<double>(Counts.Shots - CountsBefore.Shots);
		State.counters["BackOffs"] =
			static_cast<double>(Counts.BackOffsFromTarget + Counts.BackOffsFromOthers - CountsBefore.BackOffsFromTarget - CountsBefore.BackOffsFromOthers);
		State.counters["Sidesteps"] = static_cast<double>(Counts.Sidesteps - CountsBefore.Sidesteps);
		State.counters["Passages"] =
			VornStallStats::GetPassagesRequested(false) + VornStallStats::GetPassagesRequested(true) - PassagesBefore;
		State.counters["Deaths"] = static_cast<double>(West.size() + East.size()) - CountAlive(West) - CountAlive(East);
		CloseWorld(World);
	}
	BENCHMARK(BM_AttackMoveServerFrame)->Iterations(FightFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

	void BM_IssueOrder32Units(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		TArray<UVornOrderComponent*> Orders;
		for (int32 Index = 0; Index < 32; ++Index)
		{
			const FVector Location(-2000.0 + (Index % 8) * 150.0, -600.0 + (Index / 8) * 150.0, 100.0);
			if (AVornUnitBase* Unit = AVornGameMode::SpawnUnit(World, AVornUnitBase::StaticClass(), FTransform(Location), EVornTeam::West, nullptr, 1))
				Orders.push_back(Unit->GetOrderComponent());
		}
		World->Tick(FrameSeconds);
		FVornOrder Order;
		Order.Type = EVornOrderType::Move;
		int64 Calls = 0;
		for (auto _ : State)
		{
			// A new point each time, as a player clicks: no request is skipped as a repeat.
			Order.TargetLocation = FVector(2000.0, -1500.0 + static_cast<double>(Calls % 30) * 100.0, 100.0);
			for (UVornOrderComponent* Component : Orders) Component->IssueOrder(Order, false);
			++Calls;
		}
		State.counters["Units"] = static_cast<double>(Orders.size());
		CloseWorld(World);
	}
	BENCHMARK(BM_IssueOrder32Units)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
