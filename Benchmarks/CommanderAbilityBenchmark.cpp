// Cost of commanders casting on a dedicated server.
//   - BM_AllClassesCastServerFrame: on L_UnitBench five commanders a side (one of each class) face each
//     other among 300 lane creeps; every frame each commander casts every learned ability that is ready
//     at the nearest enemy (energy kept full), at 30 Hz. Counters: the median and 90th percentile server
//     frame in milliseconds, and the casts that went through.
// What happens in the world depends only on the seed and the frame length, never on the clock.
#include "VornBenchmarkWorld.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornCommanderDroneOperator.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornCommanderSniper.h"

namespace
{
	using namespace VornBenchmark;

	// The level every unit of the benchmark is spawned at.
	constexpr int32 UnitLevel = 6;

	constexpr float FrameSeconds = 1.f / 30.f;
	constexpr int64 FightFrames = 900;
	constexpr int32 CreepsPerSide = 150;
	constexpr int32 CastSlots = 4;

	UClass* (*const Classes[])() = {&AVornCommanderAssault::StaticClass, &AVornCommanderDroneOperator::StaticClass,
		&AVornCommanderEngineer::StaticClass, &AVornCommanderMedic::StaticClass, &AVornCommanderSniper::StaticClass};

	AVornUnitBase* NearestEnemy(const AVornUnitBase* Caster, const TArray<AVornUnitBase*>& Units)
	{
		AVornUnitBase* Best = nullptr;
		double BestDistance = 0.0;
		for (AVornUnitBase* Unit : Units)
		{
			if (!IsValid(Unit) || !Unit->IsAlive() || Unit->GetTeam() == Caster->GetTeam()) continue;
			const double Distance = FVector::DistSquared2D(Unit->GetActorLocation(), Caster->GetActorLocation());
			if (!Best || Distance < BestDistance)
			{
				Best = Unit;
				BestDistance = Distance;
			}
		}
		return Best;
	}

	// Every ready ability of Caster at its nearest enemy (allied abilities on itself); the casts made.
	int32 CastEverything(AVornUnitBase* Caster, const TArray<AVornUnitBase*>& Units)
	{
		if (!Caster->IsAlive()) return 0;
		if (UAbilitySystemComponent* Component = Caster->GetAbilitySystemComponent())
			Component->SetNumericAttributeBase(UVornAttributeSet::GetEnergyAttribute(), 10000.f);
		AVornUnitBase* Enemy = NearestEnemy(Caster, Units);
		if (!Enemy) return 0;
		int32 Casts = 0;
		for (int32 Slot = 0; Slot < CastSlots; ++Slot)
		{
			const UVornGameplayAbility* Ability = Caster->GetAbilityInSlot(Slot);
			float Remaining = 0.f;
			if (!Ability || Caster->GetCastBlock(Slot, Remaining) != EVornCastBlock::None) continue;
			AVornUnitBase* Target = Ability->TargetsAllies() ? Caster : Enemy;
			// Placements go down between the two, within every cast range.
			const FVector Toward = Enemy->GetActorLocation() - Caster->GetActorLocation();
			const double Reach = std::min(Toward.Size2D(), static_cast<double>(Ability->GetCastRangeFor(Caster, 1)) * 0.9);
			FVornOrder Order;
			Order.Type = EVornOrderType::CastAbility;
			Order.AbilityIndex = Slot;
			Order.TargetActor = Ability->Targeting == EVornTargeting::Unit ? Target : nullptr;
			Order.TargetLocation = Caster->GetActorLocation() + Toward.GetSafeNormal2D() * Reach;
			Caster->CurrentCastOrder = Order;
			Casts += Caster->TryActivateAbilitySlot(Slot, Order) ? 1 : 0;
		}
		return Casts;
	}

	void BM_AllClassesCastServerFrame(benchmark::State& State)
	{
		const FScopedQuietLog Quiet;
		FVornRand::Seed(19);
		UWorld* World = OpenServerWorldOrSkip(State, "L_UnitBench");
		if (!World) return;
		TArray<AVornUnitBase*> Commanders;
		TArray<AVornUnitBase*> Units;
		for (const EVornTeam Team : {EVornTeam::West, EVornTeam::East})
		{
			for (int32 Index = 0; Index < static_cast<int32>(std::size(Classes)); ++Index)
				if (AVornUnitBase* Commander = SpawnFacingFoe(World, Classes[Index](), Team, FVector(TeamSide(Team) * 500.0, (Index - 2.0) * 600.0, 260.0), UnitLevel))
				{
					for (int32 Slot = 0; Slot < 5; ++Slot)
						if (FGameplayAbilitySpec* Spec = Commander->FindOwnAbilitySpec(Slot)) Spec->Level = 3;
					Commanders.push_back(Commander);
				}
			for (int32 Index = 0; Index < CreepsPerSide; ++Index)
			{
				const FVector At(TeamSide(Team) * (900.0 + 120.0 * (Index % 10)), (Index / 10 - 7.0) * 160.0, 260.0);
				if (AVornUnitBase* Creep = SpawnFacingFoe(World, AVornUnitBase::StaticClass(), Team, At, UnitLevel)) Units.push_back(Creep);
			}
		}
		for (AVornUnitBase* Commander : Commanders) Units.push_back(Commander);
		TArray<double> FrameMilliseconds;
		FrameMilliseconds.reserve(static_cast<size_t>(FightFrames));
		int64 Casts = 0;
		for (auto _ : State)
		{
			const auto Start = std::chrono::steady_clock::now();
			for (AVornUnitBase* Commander : Commanders)
				if (IsValid(Commander)) Casts += CastEverything(Commander, Units);
			World->Tick(FrameSeconds);
			const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			State.SetIterationTime(Seconds);
			FrameMilliseconds.push_back(Seconds * 1000.0);
		}
		State.counters["MedianFrameMs"] = Percentile(FrameMilliseconds, 0.5);
		State.counters["P90FrameMs"] = Percentile(FrameMilliseconds, 0.9);
		State.counters["Casts"] = static_cast<double>(Casts);
		CloseWorld(World);
	}
	BENCHMARK(BM_AllClassesCastServerFrame)->Iterations(FightFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
