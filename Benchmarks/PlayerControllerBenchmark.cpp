// Cost of the player's order call on the server.
//   - BM_ServerIssueOrder32: one ServerIssueOrder with 32 own units (the most a call may carry) on a
//     dedicated server with the match game mode: the call's checks, each unit's checks and each unit's
//     copy of the order handed to its order component. The rate window is reopened before each call so
//     that every call takes the full road. Target: under 20 us per call.
#include "Engine/Core/Log.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 UnitsPerOrder = 32;

	void BM_ServerIssueOrder32(benchmark::State& State)
	{
		LogVorn.SetVerbosity(ELogVerbosity::Warning);
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("OrderBench"), NM_DedicatedServer);
		FString Error;
		AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, AVornGameMode::StaticClass(), FString(), Error);
		GameMode->StartPlay();
		World->BeginPlay();

		AVornPlayerController* Controller = World->SpawnActor<AVornPlayerController>();
		Controller->InitPlayerState();
		AVornPlayerState* Player = Controller->GetVornPlayerState();
		Player->SetTeam(EVornTeam::West);
		TArray<AVornUnitBase*> Units;
		for (int32 Index = 0; Index < UnitsPerOrder; ++Index)
		{
			const FTransform Spot(FVector(200.0 * (Index % 8), 200.0 * (Index / 8), 0.0));
			Units.push_back(AVornGameMode::SpawnUnit(World, AVornUnitBase::StaticClass(), Spot, EVornTeam::West, Player, 1));
		}
		World->Tick(1.f / 30.f);

		FVornOrder Order;
		Order.Type = EVornOrderType::AttackMove;
		int64 Calls = 0;
		for (auto _ : State)
		{
			Controller->OrderWindowCount = 0;
			Order.TargetLocation = FVector(3000.0, static_cast<double>(Calls % 64), 0.0);
			Controller->ServerIssueOrder(Units, Order, false);
			++Calls;
		}
		State.counters["units_ordered"] = static_cast<double>(Units.size());
		const bool bArrived = Units.back()->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::AttackMove;
		State.counters["orders_arrived"] = bArrived ? 1.0 : 0.0;
		World->DestroyWorld();
		FUObjectArray::CollectGarbage();
	}
	BENCHMARK(BM_ServerIssueOrder32)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
