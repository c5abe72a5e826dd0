// Cost of a battle on a dedicated server, and how fast the unit arena runs headless.
//   - BM_UnitFightServerFrame: 300 riflemen (150 West, 150 East) in two facing blocks on L_UnitBench walk
//     into reach of each other and fight in fixed frames of 1/30 s. Counters: the median and the 90th
//     percentile server frame in milliseconds, the units alive per side, the deaths and the landed shots. The
//     argument is the fog of war (1 as shipped: units fight what their side sees; 0: everything is seen).
//   - BM_UnitFightScale: the same fight with fog of war at other sizes, on L_UnitBenchWide (250 x 250 m,
//     so that even the 40 ranks of a 1,200-unit block stand on ground); the argument is the number of
//     units (half a side, in blocks 30 wide and as deep as they need). Run one size per process
//     (--benchmark_filter=BM_UnitFightScale/Units:1200) to compare the cost per live unit. Counters as
//     above, the median frame per unit alive at the end in microseconds, and the units alive that are still
//     falling at the end (none, unless a block stands beyond the field's ground: units that fall for the
//     whole fight are alive and out of it, and would make the cost per unit look lower than it is).
//   Both fights also print a hash of every unit's place, health and landed shots at the end, so that a
//   change meant to be only faster can be checked to leave every unit where it was, bit for bit.
//   - BM_UnitsOnOneSpot: a hundred idle riflemen put down on one spot against the same in a block.
//   - BM_UnitArenaRun: one bounded run of L_UnitArena (120 s of simulated time at 30 Hz, as
//     `korvandrel L_UnitArena -VornServer -benchmark -fps=30 -ExitAfter=120` runs it). Counters:
//     simulated seconds per real second, and the deaths.
// What happens in the worlds depends only on the seed and the frame length, never on the clock.
#include "VornBenchmarkWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
	using namespace VornBenchmark;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr int32 UnitsPerSide = 150;
	// Blocks 30 wide and 5 deep: ranks 120 apart, files 200 apart with every other rank shifted by half
	// a file, so that a rank can walk up through the gaps of the one before it. The front ranks stand
	// 900 apart: inside the riflemen's acquisition range, outside their attack range, so the blocks walk
	// before they shoot; the rear ranks stay within sight of the enemy front.
	constexpr int32 BlockColumns = 30;
	constexpr double RowSpacing = 120.0;
	constexpr double ColumnSpacing = 200.0;
	constexpr double FrontGap = 900.0;
	// 30 s of battle.
	constexpr int64 FightFrames = 900;
	// The arena run of the README command line.
	constexpr double ArenaRunSeconds = 120.0;

	struct FArmy
	{
		TArray<TWeakObjectPtr<AVornUnitBase>> Units;
		// The landed shots of each unit as last seen: corpses leave the world, their shots still count.
		TArray<int32> Hits;

		void NoteHits()
		{
			Hits.resize(Units.size(), 0);
			for (size_t Index = 0; Index < Units.size(); ++Index)
				if (const AVornUnitBase* Unit = Units[Index].Get()) Hits[Index] = Unit->AttackCount;
		}
		int32 CountHits() const
		{
			int32 Total = 0;
			for (const int32 Count : Hits) Total += Count;
			return Total;
		}

		// Folds each unit's final place, health and landed shots into Hash, bit for bit.
		void HashState(uint64& Hash) const
		{
			const auto Fold = [&Hash](uint64 Bits) { Hash = (Hash ^ Bits) * 0x100000001b3ull; };
			for (size_t Index = 0; Index < Units.size(); ++Index)
			{
				const AVornUnitBase* Unit = Units[Index].Get();
				Fold(Index < Hits.size() ? static_cast<uint64>(Hits[Index]) : 0);
				if (!Unit) continue;
				const FVector Place = Unit->GetActorLocation();
				for (const double Coordinate : {Place.X, Place.Y, Place.Z, static_cast<double>(Unit->GetHealth())})
				{
					uint64 Bits = 0;
					std::memcpy(&Bits, &Coordinate, sizeof(Bits));
					Fold(Bits);
				}
			}
		}

		int32 CountAlive() const { return VornBenchmark::CountAlive(Units); }
		// Units still alive and falling: a block deeper than the field puts its rear ranks where there is no
		// ground, and they fall for the whole fight, alive and out of it.
		int32 CountFalling() const
		{
			int32 Falling = 0;
			for (const TWeakObjectPtr<AVornUnitBase>& Weak : Units)
			{
				const AVornUnitBase* Unit = Weak.Get();
				const UCharacterMovementComponent* Movement = Unit && Unit->IsAlive() ? Unit->GetCharacterMovement() : nullptr;
				if (Movement && Movement->IsFalling()) ++Falling;
			}
			return Falling;
		}
	};

	FArmy SpawnBlock(UWorld* World, EVornTeam Team, int32 Count)
	{
		FArmy Army;
		const double Side = TeamSide(Team);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const int32 Row = Index / BlockColumns;
			const int32 Column = Index % BlockColumns;
			const double X = Side * (FrontGap / 2.0 + Row * RowSpacing);
			const double Y = (Column - (BlockColumns - 1) / 2.0 + (Row % 2) * 0.5) * ColumnSpacing;
			if (AVornUnitBase* Unit = SpawnFacingFoe(World, AVornUnitBase::StaticClass(), Team, FVector(X, Y, 100.0), 1))
				Army.Units.push_back(Unit);
		}
		return Army;
	}

	// The stand-in for the players: a unit with no order and nothing it fights by itself is sent at the
	// nearest enemy its side sees (an idle unit only takes on what is already in reach).
	void OrderIdleUnits(FArmy& Army, const FArmy& Enemies)
	{
		TArray<std::pair<double, AVornUnitBase*>> ByDistance;
		for (const TWeakObjectPtr<AVornUnitBase>& Weak : Army.Units)
		{
			AVornUnitBase* Unit = Weak.Get();
			UVornOrderComponent* Orders = Unit && Unit->IsAlive() ? Unit->GetOrderComponent() : nullptr;
			if (!Orders || Orders->GetCurrentOrderType() != EVornOrderType::None || Orders->GetCurrentTarget() || Unit->IsAttacking()) continue;
			// Nearest first, so that visibility (the dearer question) is asked of few enemies.
			ByDistance.clear();
			for (const TWeakObjectPtr<AVornUnitBase>& Other : Enemies.Units)
			{
				AVornUnitBase* Enemy = Other.Get();
				if (Enemy && Enemy->IsAlive()) ByDistance.emplace_back(FVector::DistSquared2D(Unit->GetActorLocation(), Enemy->GetActorLocation()), Enemy);
			}
			std::sort(ByDistance.begin(), ByDistance.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
			const auto Seen = std::find_if(ByDistance.begin(), ByDistance.end(), [Unit](const auto& Entry) { return Unit->CanSee(Entry.second); });
			if (Seen == ByDistance.end()) continue;
			FVornOrder Order;
			Order.Type = EVornOrderType::Attack;
			Order.TargetActor = Seen->second;
			Orders->IssueOrder(Order, false);
		}
	}

	// Two facing blocks of PerSide units fight; the frame counters go into State.
	void RunFight(benchmark::State& State, int32 PerSide, const char* MapName)
	{
		FVornRand::Seed(300);
		UWorld* World = OpenServerWorldOrSkip(State, MapName);
		if (!World) return;
		FArmy West = SpawnBlock(World, EVornTeam::West, PerSide);
		FArmy East = SpawnBlock(World, EVornTeam::East, PerSide);

		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(FightFrames));
		for (auto _ : State)
		{
			// Orders come from outside the server frame (players and bots send them).
			OrderIdleUnits(West, East);
			OrderIdleUnits(East, West);
			TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
			West.NoteHits();
			East.NoteHits();
		}

		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		State.counters["AliveWest"] = West.CountAlive();
		State.counters["AliveEast"] = East.CountAlive();
		const int32 Alive = West.CountAlive() + East.CountAlive();
		State.counters["Deaths"] = 2 * PerSide - Alive;
		State.counters["Hits"] = West.CountHits() + East.CountHits();
		State.counters["Falling"] = West.CountFalling() + East.CountFalling();
		State.counters["MedianFrameUsPerLiveUnit"] = Alive > 0 ? Percentile(FrameMilliseconds, 0.5) * 1000.0 / Alive : 0.0;
		uint64 Hash = 0xcbf29ce484222325ull;
		West.HashState(Hash);
		East.HashState(Hash);
		std::printf("Fight of %d units: state hash %016llx\n", 2 * PerSide, static_cast<unsigned long long>(Hash));
		CloseWorld(World);
	}

	void BM_UnitFightServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedFogOfWar Fog(State.range(0) != 0);
		RunFight(State, UnitsPerSide, "L_UnitBench");
	}
	BENCHMARK(BM_UnitFightServerFrame)
		->ArgName("FogOfWar")
		->Arg(1)
		->Arg(0)
		->Iterations(FightFrames)
		->UseManualTime()
		->Unit(benchmark::kMicrosecond);

	void BM_UnitFightScale(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FScopedFogOfWar Fog(true);
		// A field as large as the largest playable map, so that the deepest blocks stand on ground.
		RunFight(State, static_cast<int32>(State.range(0) / 2), "L_UnitBenchWide");
	}
	BENCHMARK(BM_UnitFightScale)
		->ArgName("Units")
		->Arg(100)
		->Arg(300)
		->Arg(600)
		->Arg(1200)
		->Arg(2400)
		->Iterations(FightFrames)
		->UseManualTime()
		->Unit(benchmark::kMicrosecond);

	// A hundred riflemen of one side idle for 60 s, put down on one spot (argument 1: spawned, then all
	// moved onto the first one's place, as a teleport or a spawn without room leaves them) or standing in
	// a block (0). Pushing the stack apart should cost about what the block costs. Counters: the median
	// and 90th percentile frame, and simulated seconds per real second.
	void BM_UnitsOnOneSpot(benchmark::State& State)
	{
		constexpr int32 Units = 100;
		constexpr int64 Frames = 1800;
		const FScopedQuietLog Quiet;
		FVornRand::Seed(300);
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		FArmy Army = SpawnBlock(World, EVornTeam::West, Units);
		if (State.range(0) != 0)
			for (const TWeakObjectPtr<AVornUnitBase>& Unit : Army.Units)
				if (AVornUnitBase* U = Unit.Get()) U->SetActorLocation(Army.Units.front()->GetActorLocation());
		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(Frames));
		double WallSeconds = 0.0;
		for (auto _ : State)
		{
			TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
			WallSeconds += FrameMilliseconds.back() / 1000.0;
		}
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		State.counters["SimulatedSecondsPerRealSecond"] = WallSeconds > 0.0 ? static_cast<double>(FrameMilliseconds.size()) * FrameSeconds / WallSeconds : 0.0;
		CloseWorld(World);
	}
	BENCHMARK(BM_UnitsOnOneSpot)->ArgName("Stacked")->Arg(1)->Arg(0)->Iterations(1800)->UseManualTime()->Unit(benchmark::kMicrosecond);

	// Counts the death lines of the game's log.
	class FDeathLineCounter : public FLogSink
	{
	public:
		void Receive(const FLogCategory& Category, ELogVerbosity /*Verbosity*/, const FString& Message) override
		{
			if (&Category == &LogVorn && Message.find(") morreu. Assassino: ") != FString::npos) ++Deaths;
		}
		int32 Deaths = 0;
	};

	void BM_UnitArenaRun(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		FDeathLineCounter Counter;
		FLog::AddSink(&Counter);
		const int64 Frames = static_cast<int64>(ArenaRunSeconds / FrameSeconds + 0.5);
		double WallSeconds = 0.0;
		int64 Runs = 0;
		for (auto _ : State)
		{
			FVornRand::Seed(7);
			const auto Start = std::chrono::steady_clock::now();
			UWorld* World = OpenServerWorldOrSkip(State, "L_UnitArena");
			if (!World) break;
			for (int64 Frame = 0; Frame < Frames; ++Frame) World->Tick(FrameSeconds);
			CloseWorld(World);
			const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			State.SetIterationTime(Seconds);
			WallSeconds += Seconds;
			++Runs;
		}
		FLog::RemoveSink(&Counter);
		State.counters["SimulatedSecondsPerRealSecond"] = WallSeconds > 0.0 ? static_cast<double>(Runs) * ArenaRunSeconds / WallSeconds : 0.0;
		State.counters["DeathsPerRun"] = Runs > 0 ? static_cast<double>(Counter.Deaths) / static_cast<double>(Runs) : 0.0;
	}
	BENCHMARK(BM_UnitArenaRun)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
