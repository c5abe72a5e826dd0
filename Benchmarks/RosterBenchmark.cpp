// Cost of commanders and their squads on a dedicated server.
//   - BM_SquadFightServerFrame: on L_UnitBench each side fields the five commander classes, each with
//     four soldiers of its class's soldier kind in its squad, facing the other side within reach, in fixed
//     frames of 1/30 s. Counters: the median and 90th percentile server frame in milliseconds, the deaths.
//   - BM_CommanderClassTick: 10 commanders of one class per side facing each other within reach, 300
//     frames; the counter is the median frame divided by the commanders (microseconds per unit and frame).
// What happens in the worlds depends only on the seed and the frame length, never on the clock.
#include "VornBenchmarkWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornCommanderDroneOperator.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/Units/VornSquadSoldier.h"

namespace
{
	using namespace VornBenchmark;

	// The level every unit of the benchmark is spawned at.
	constexpr int32 UnitLevel = 1;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr int64 FightFrames = 900;
	constexpr int64 ClassFrames = 300;
	constexpr int32 SoldiersPerSquad = 4;
	constexpr int32 CommandersPerSide = 10;

	const FClassCase ClassCases[] = {
		{"Martelo", &AVornCommanderAssault::StaticClass},
		{"Colmeia", &AVornCommanderDroneOperator::StaticClass},
		{"Pa", &AVornCommanderEngineer::StaticClass},
		{"Cruz", &AVornCommanderMedic::StaticClass},
		{"Mira", &AVornCommanderSniper::StaticClass},
	};

	int32 CountDead(UWorld* World)
	{
		int32 Dead = 0;
		for (const AVornUnitBase* Unit : World->GetActorsOfClass<AVornUnitBase>()) Dead += Unit->IsAlive() ? 0 : 1;
		return Dead;
	}

	void BM_SquadFightServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		FVornRand::Seed(13);
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		for (const EVornTeam Team : {EVornTeam::West, EVornTeam::East})
			for (int32 Index = 0; Index < static_cast<int32>(std::size(ClassCases)); ++Index)
			{
				const double Y = (Index - 2.0) * 700.0;
				AVornCommander* Leader = Cast<AVornCommander>(SpawnFacingFoe(World, ClassCases[Index].Class(), Team, FVector(TeamSide(Team) * 450.0, Y, 260.0), UnitLevel));
				if (!Leader) continue;
				for (int32 Soldier = 0; Soldier < SoldiersPerSquad; ++Soldier)
				{
					const FVector At(TeamSide(Team) * 650.0, Y + (Soldier - 1.5) * 120.0, 260.0);
					AVornSquadSoldier* Unit = Cast<AVornSquadSoldier>(SpawnFacingFoe(World, Leader->SoldierClass.Get(), Team, At, UnitLevel));
					if (!Unit) continue;
					Unit->SetCommander(Leader);
					if (UVornSquadComponent* Squad = Leader->GetSquadComponent()) Squad->AddSoldier(Unit);
				}
			}
		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(FightFrames));
		for (auto _ : State) TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		State.counters["Deaths"] = CountDead(World);
		CloseWorld(World);
	}
	BENCHMARK(BM_SquadFightServerFrame)->Iterations(FightFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

	void BM_CommanderClassTick(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		const FClassCase& Case = ClassCases[State.range(0)];
		State.SetLabel(Case.Name);
		FVornRand::Seed(17);
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		// Two facing lines: every commander has an enemy in reach of its band.
		for (int32 Index = 0; Index < CommandersPerSide; ++Index)
			for (const EVornTeam Team : {EVornTeam::West, EVornTeam::East})
				SpawnFacingFoe(World, Case.Class(), Team, FVector(TeamSide(Team) * 200.0, (Index - 4.5) * 400.0, 260.0), UnitLevel);
		TArray<double> FrameMilliseconds;
		for (auto _ : State) TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["UsPerUnit"] = Percentile(FrameMilliseconds, 0.5) * 1000.0 / (2.0 * CommandersPerSide);
		CloseWorld(World);
	}
	BENCHMARK(BM_CommanderClassTick)
		->DenseRange(0, static_cast<int64>(std::size(ClassCases)) - 1)
		->Iterations(ClassFrames)
		->UseManualTime()
		->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
