// Cost of both bases' defences, couriers and lane creeps on a dedicated server.
//   - BM_BaseDefenceServerFrame: on L_UnitBench each side has its command post, four tier-4 bunkers with
//     their gunners, three barracks, two turrets, a defence tank, five couriers and 40 lane creeps (28
//     riflemen, 6 shooters, 4 drone operators, 2 siege cars) that walk at the enemy and fight, in fixed
//     frames of 1/30 s. Counters: the median and 90th percentile server frame in milliseconds, the units
//     alive, the deaths.
//   - BM_ClassTick: 40 units of one roster class per side facing each other within reach, 300 frames;
//     the counter is the median frame divided by the units of that class (microseconds per unit and frame).
// What happens in the worlds depends only on the seed and the frame length, never on the clock.
#include "VornBenchmarkWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornBarracks.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornDefenseTank.h"
#include "Korvandrel/Units/VornLaneCreep.h"
#include "Korvandrel/Units/VornLaneCreepDroneOperator.h"
#include "Korvandrel/Units/VornLaneCreepRanged.h"
#include "Korvandrel/Units/VornLaneCreepSiege.h"
#include "Korvandrel/Units/VornStructure.h"
#include "Korvandrel/Units/VornTurret.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

namespace
{
	using namespace VornBenchmark;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr int64 FightFrames = 900;
	constexpr int64 ClassFrames = 300;
	constexpr int32 CreepsPerSide = 40;

	using FUnits = TArray<TWeakObjectPtr<AVornUnitBase>>;

	AVornUnitBase* Spawn(UWorld* World, UClass* Class, EVornTeam Team, const FVector& Location, int32 Tier = 0)
	{
		AVornUnitBase* Unit = SpawnFacingFoe(World, Class, Team, Location, 1);
		if (AVornStructure* Structure = Cast<AVornStructure>(Unit); Structure && Tier > 0) Structure->Tier = Tier;
		return Unit;
	}

	// One side's base at the map's West or East end, and its creeps toward the middle.
	void SpawnSide(UWorld* World, EVornTeam Team, FUnits& Creeps, FUnits& All)
	{
		const double S = TeamSide(Team);
		auto Add = [&All](AVornUnitBase* Unit) {
			if (Unit) All.push_back(Unit);
			return Unit;
		};
		Add(Spawn(World, AVornAncient::StaticClass(), Team, FVector(S * 3400.0, 0.0, 300.0)));
		for (int32 Index = 0; Index < 4; ++Index)
			Add(Spawn(World, AVornStructure::StaticClass(), Team, FVector(S * 2600.0, (Index - 1.5) * 900.0, 250.0), 4));
		for (int32 Index = 0; Index < 3; ++Index)
			Add(Spawn(World, AVornBarracks::StaticClass(), Team, FVector(S * 3300.0, (Index - 1.0) * 1500.0 + 800.0, 200.0)));
		for (int32 Index = 0; Index < 2; ++Index)
			Add(Spawn(World, AVornTurret::StaticClass(), Team, FVector(S * 1800.0, (Index - 0.5) * 1200.0, 120.0)));
		Add(Spawn(World, AVornDefenseTank::StaticClass(), Team, FVector(S * 2200.0, 0.0, 150.0)));
		for (int32 Index = 0; Index < 5; ++Index)
			Add(Spawn(World, AVornCourierDrone::StaticClass(), Team, FVector(S * 3600.0, (Index - 2.0) * 300.0, 450.0)));
		for (int32 Index = 0; Index < CreepsPerSide; ++Index)
		{
			UClass* Class = Index < 28 ? AVornLaneCreep::StaticClass()
				: Index < 34           ? AVornLaneCreepRanged::StaticClass()
				: Index < 38           ? AVornLaneCreepDroneOperator::StaticClass()
									   : AVornLaneCreepSiege::StaticClass();
			const FVector At(S * (600.0 + (Index / 10) * 150.0), ((Index % 10) - 4.5) * 180.0, 100.0);
			if (AVornUnitBase* Creep = Add(Spawn(World, Class, Team, At))) Creeps.push_back(Creep);
		}
	}

	// The lane's stand-in: an idle creep is sent at the nearest living enemy unit or building.
	void OrderIdle(FUnits& Creeps, const FUnits& Enemies)
	{
		for (const TWeakObjectPtr<AVornUnitBase>& Weak : Creeps)
		{
			AVornUnitBase* Creep = Weak.Get();
			UVornOrderComponent* Orders = Creep && Creep->IsAlive() ? Creep->GetOrderComponent() : nullptr;
			if (!Orders || Orders->GetCurrentOrderType() != EVornOrderType::None || Orders->GetCurrentTarget() || Creep->IsAttacking()) continue;
			AVornUnitBase* Best = nullptr;
			double BestDistance = 0.0;
			for (const TWeakObjectPtr<AVornUnitBase>& Other : Enemies)
			{
				AVornUnitBase* Enemy = Other.Get();
				if (!Enemy || !Enemy->IsAlive() || !Enemy->IsTargetable() || Enemy->UnitKind == EVornUnitKind::Drone) continue;
				const double Distance = FVector::DistSquared2D(Creep->GetActorLocation(), Enemy->GetActorLocation());
				if (!Best || Distance < BestDistance)
				{
					Best = Enemy;
					BestDistance = Distance;
				}
			}
			if (!Best) continue;
			FVornOrder Order;
			Order.Type = EVornOrderType::Attack;
			Order.TargetActor = Best;
			Orders->IssueOrder(Order, false);
		}
	}

	void BM_BaseDefenceServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		FVornRand::Seed(13);
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		FUnits WestCreeps, EastCreeps, West, East;
		SpawnSide(World, EVornTeam::West, WestCreeps, West);
		SpawnSide(World, EVornTeam::East, EastCreeps, East);
		const int32 Spawned = static_cast<int32>(West.size() + East.size());

		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(FightFrames));
		for (auto _ : State)
		{
			OrderIdle(WestCreeps, East);
			OrderIdle(EastCreeps, West);
			TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
		}
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		State.counters["Units"] = Spawned;
		State.counters["Alive"] = CountAlive(West) + CountAlive(East);
		State.counters["Deaths"] = Spawned - CountAlive(West) - CountAlive(East);
		CloseWorld(World);
	}
	BENCHMARK(BM_BaseDefenceServerFrame)->Iterations(FightFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

	const FClassCase ClassCases[] = {
		{"Fuzileiro", &AVornLaneCreep::StaticClass},
		{"Atirador", &AVornLaneCreepRanged::StaticClass},
		{"OperadorDeDrone", &AVornLaneCreepDroneOperator::StaticClass},
		{"BlindadoLeve", &AVornLaneCreepSiege::StaticClass},
		{"Bunker", &AVornStructure::StaticClass},
		{"Torreta", &AVornTurret::StaticClass},
		{"Tanque", &AVornDefenseTank::StaticClass},
		{"PostoDeComando", &AVornAncient::StaticClass},
		{"DronePessoal", &AVornCourierDrone::StaticClass},
	};

	void BM_ClassTick(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FClassCase& Case = ClassCases[State.range(0)];
		State.SetLabel(Case.Name);
		FVornRand::Seed(17);
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		// Two facing lines 500 apart: everything that shoots has something in reach.
		for (int32 Index = 0; Index < CreepsPerSide; ++Index)
			for (const EVornTeam Team : {EVornTeam::West, EVornTeam::East})
			{
				const double S = TeamSide(Team);
				Spawn(World, Case.Class(), Team, FVector(S * (250.0 + (Index / 20) * 600.0), ((Index % 20) - 9.5) * 350.0, 260.0));
			}
		TArray<double> FrameMilliseconds;
		for (auto _ : State)
			TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["UsPerUnit"] = Percentile(FrameMilliseconds, 0.5) * 1000.0 / (2.0 * CreepsPerSide);
		CloseWorld(World);
	}
	BENCHMARK(BM_ClassTick)->DenseRange(0, static_cast<int64>(std::size(ClassCases)) - 1)->Iterations(ClassFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
