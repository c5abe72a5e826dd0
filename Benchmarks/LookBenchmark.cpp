// Cost of building a unit's look record; built once per unit when it is made, never per frame.
//   - BM_BuildSoldierLook: the pack soldier with a lane creep's random gear, then its scale and gear list
//     drawn from a seed (microseconds per look).
//   - BM_BuildCommanderLook: a commander's look record of one class with both outfits.
#include <benchmark/benchmark.h>

#include "Korvandrel/Units/VornCommanderLook.h"
#include "Korvandrel/Units/VornSoldierLook.h"

namespace
{
	void BM_BuildSoldierLook(benchmark::State& State)
	{
		using VornUnitUtil::MakePartChoice;
		int32 Seed = 1;
		for (auto _ : State)
		{
			FVornUnitVisuals Visuals;
			VornUnitUtil::MakeSoldierVisuals(Visuals, {"SK_Belt"}, 0.95f);
			Visuals.SetRandomParts({MakePartChoice(0.75f, {{"SK_Helmet"}, {"SK_Helmet"}, {"SK_Helmet", "SK_Glass"}, {"SK_Glass"}}),
				MakePartChoice(1.f, {{"SK_Belly_Pouches"}, {"SK_Chest_Pouches"}, {"SK_Chest_Pouches", "SK_Belly_Pouches"}}),
				MakePartChoice(0.3f, {{"SK_Backpack"}}), MakePartChoice(0.4f, {{"SK_Leg_Holster_L"}, {"SK_Leg_Holster_R"}}),
				MakePartChoice(0.2f, {{"SK_Elbow_Guard_L", "SK_Elbow_Guard_R"}, {"SK_Leg_Guard_L", "SK_Leg_Guard_R"}})});
			benchmark::DoNotOptimize(VornUnitUtil::GetSoldierBodyScale(Visuals, Seed));
			benchmark::DoNotOptimize(VornUnitUtil::GetSoldierGearPaths(Visuals, Seed, (Seed & 1) ? -1 : Seed % 4));
			++Seed;
		}
	}
	BENCHMARK(BM_BuildSoldierLook)->Unit(benchmark::kMicrosecond);

	void BM_BuildCommanderLook(benchmark::State& State)
	{
		const char* const Classes[] = {"Assault", "Drones", "Sniper", "Engineer", "Medic"};
		size_t Index = 0;
		for (auto _ : State)
		{
			FVornCommanderLook Look;
			VornUnitUtil::BuildCommanderLook(Look, Classes[Index++ % 5]);
			benchmark::DoNotOptimize(Look);
		}
	}
	BENCHMARK(BM_BuildCommanderLook)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
