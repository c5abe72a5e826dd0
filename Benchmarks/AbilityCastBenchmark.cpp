// Cost of commanders casting on a dedicated server.
//   - BM_AbilityFightServerFrame: on L_UnitBench five Assault commanders per side, among 300 units in all
//     (the rest lane soldiers of both sides), cast every ability (charge, smoke, burst, coordinated
//     assault, teleport, grenade) as soon as it is ready, and each side calls an air strike whenever its
//     sky is free; fixed frames of 1/30 s. Counters: median and 90th percentile server frame (ms), casts.
// What happens depends only on the seed and the frame length, never on the clock.
#include "VornBenchmarkWorld.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Units/VornCommanderAssault.h"

namespace
{
	using namespace VornBenchmark;

	// The level every unit of the benchmark is spawned at.
	constexpr int32 UnitLevel = 6;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr int64 FightFrames = 900;
	constexpr int32 CommandersPerSide = 5;
	constexpr int32 TotalUnits = 300;
	constexpr int32 CastSlots = 7;

	AVornUnitBase* NearestEnemy(UWorld* World, const AVornUnitBase* Caster)
	{
		AVornUnitBase* Best = nullptr;
		double BestDistance = 0.0;
		for (AVornUnitBase* Unit : World->GetActorsOfClass<AVornUnitBase>())
		{
			if (!Unit->IsAlive() || !Caster->IsEnemyOf(Unit)) continue;
			const double Distance = FVector::DistSquared2D(Unit->GetActorLocation(), Caster->GetActorLocation());
			if (!Best || Distance < BestDistance)
			{
				Best = Unit;
				BestDistance = Distance;
			}
		}
		return Best;
	}

	int32 CastEverything(UWorld* World, const TArray<AVornCommander*>& Commanders)
	{
		int32 Casts = 0;
		for (AVornCommander* Commander : Commanders)
		{
			if (!Commander->IsAlive()) continue;
			Commander->GetAbilitySystemComponent()->SetNumericAttributeBase(UVornAttributeSet::GetEnergyAttribute(), 1000.f);
			AVornUnitBase* Enemy = NearestEnemy(World, Commander);
			if (!Enemy) continue;
			for (int32 Slot = 0; Slot < CastSlots; ++Slot)
			{
				FVornOrder Order;
				Order.Type = EVornOrderType::CastAbility;
				Order.AbilityIndex = Slot;
				Order.TargetActor = Slot == 0 ? Enemy : nullptr;
				Order.TargetLocation = Enemy->GetActorLocation();
				Casts += Commander->TryActivateAbilitySlot(Slot, Order) ? 1 : 0;
			}
			if (!AVornAirstrike::IsTeamAirstrikeActive(World, Commander->GetTeam()) && AVornAirstrike::CallAirstrike(Commander, Enemy->GetActorLocation()))
				++Casts;
		}
		return Casts;
	}

	void BM_AbilityFightServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		FVornRand::Seed(19);
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		TArray<AVornCommander*> Commanders;
		for (const EVornTeam Team : {EVornTeam::West, EVornTeam::East})
			for (int32 Index = 0; Index < CommandersPerSide; ++Index)
				if (AVornCommander* Commander = Cast<AVornCommander>(
						SpawnFacingFoe(World, AVornCommanderAssault::StaticClass(), Team, FVector(TeamSide(Team) * 400.0, (Index - 2.0) * 500.0, 260.0), UnitLevel)))
				{
					for (int32 Slot = 0; Slot < CastSlots; ++Slot)
						if (FGameplayAbilitySpec* Spec = Commander->FindOwnAbilitySpec(Slot)) Spec->Level = 1;
					Commanders.push_back(Commander);
				}
		const int32 Fillers = TotalUnits - static_cast<int32>(Commanders.size());
		for (int32 Index = 0; Index < Fillers; ++Index)
		{
			const EVornTeam Team = Index % 2 == 0 ? EVornTeam::West : EVornTeam::East;
			const int32 Row = Index / 2;
			SpawnFacingFoe(World, AVornUnitBase::StaticClass(), Team, FVector(TeamSide(Team) * (700.0 + 120.0 * (Row % 10)), (Row / 10 - 7.0) * 150.0, 260.0), UnitLevel);
		}
		int32 Casts = 0;
		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(FightFrames));
		int64 Frame = 0;
		for (auto _ : State)
		{
			// Bots try their keys a few times a second, not every frame.
			if (Frame++ % 3 == 0) Casts += CastEverything(World, Commanders);
			TimedFrame(State, World, FrameSeconds, FrameMilliseconds);
		}
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		State.counters["Casts"] = Casts;
		CloseWorld(World);
	}
	BENCHMARK(BM_AbilityFightServerFrame)->Iterations(FightFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
