// Cost of the player's order call on the server.
//   - BM_ServerIssueOrder32: one ServerIssueOrder with 32 own units (the most a call may carry) on a
//     dedicated server with the match game mode: the call's checks, each unit's checks and each unit's
//     copy of the order handed to its order component. The rate window is reopened before each call so
//     that every call takes the full road. Target: under 20 us per call.
#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/Log.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "VornBenchmarkWorld.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 UnitsPerOrder = 32;

	void BM_ServerIssueOrder32(benchmark::State& State)
	{
		LogVorn.SetVerbosity(ELogVerbosity::Warning);
		UWorld* World = VornBenchmark::OpenEmptyMatchWorld("OrderBench", NM_DedicatedServer);
		AVornPlayerController* Controller = VornBenchmark::SpawnPlayerOfTeam(World, EVornTeam::West);
		AVornPlayerState* Player = Controller->GetVornPlayerState();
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

// ---------------------------------------------------------------------------------------------------
// The player's input on his own machine, with 400 units in view of a camera looking straight down:
//   - BM_ClientInputFrame400: one frame of the local player's input: the viewport's input queue with a
//     mouse move, the mapping context's actions and handlers, the controller's frame (selection upkeep,
//     box tracking, the cursor kind under the mouse) and the hover trace. Target: under 0.2 ms.
//   - BM_BoxSelection400: one box over the whole screen selecting among 400 own units by screen
//     projection. Target: under 50 us.
// ---------------------------------------------------------------------------------------------------
namespace
{
	constexpr int32 UnitsInView = 400;

	class AVornBenchTopCamera : public APawn
	{
		VORN_CLASS(AVornBenchTopCamera, APawn)

	public:
		AVornBenchTopCamera()
		{
			SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
			UCameraComponent* View = CreateDefaultSubobject<UCameraComponent>("Camera");
			View->SetupAttachment(GetRootComponent());
			View->SetRelativeRotation(FRotator(-90, 0, 0));
		}
	};

	struct FInputBenchWorld
	{
		UWorld* World = nullptr;
		ULocalPlayer* Local = nullptr;
		UGameViewportClient* Viewport = nullptr;
		AVornPlayerController* Controller = nullptr;
		TArray<AVornUnitBase*> Units;

		FInputBenchWorld()
		{
			LogVorn.SetVerbosity(ELogVerbosity::Warning);
			World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("InputBench"), NM_Standalone);
			FMapLoader::LoadMap(World, "L_TestArena");
			FString Error;
			AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, AVornGameMode::StaticClass(), FString(), Error);
			if (AVornGameMode* Match = Cast<AVornGameMode>(GameMode))
			{
				Match->DefaultCommanderClass = {};
				Match->CommanderClasses.clear();
				Match->CourierClass = {};
			}
			GameMode->DefaultPawnClass = AVornBenchTopCamera::StaticClass();
			GameMode->StartPlay();
			World->BeginPlay();
			Local = NewObject<ULocalPlayer>();
			Viewport = NewObject<UGameViewportClient>();
			Local->SetViewportClient(Viewport);
			Controller = Cast<AVornPlayerController>(GameMode->SpawnLocalPlayerController(Local, FString(), &Error));
			Controller->GetPawn()->SetActorLocation(FVector(0, 0, 3200));
			AVornPlayerState* Player = Controller->GetVornPlayerState();
			Player->SetTeam(EVornTeam::West);
			for (int32 Index = 0; Index < UnitsInView; ++Index)
			{
				const FTransform Spot(FVector(-1900.0 + 190.0 * (Index % 20), -1900.0 + 190.0 * (Index / 20), 100.0));
				const EVornTeam Team = Index % 4 == 0 ? EVornTeam::East : EVornTeam::West;
				AVornUnitBase* Unit = AVornGameMode::SpawnUnit(World, AVornUnitBase::StaticClass(), Spot, Team, Team == EVornTeam::West ? Player : nullptr, 1);
				Unit->UnitKind = EVornUnitKind::SquadSoldier;
				Units.push_back(Unit);
			}
			Viewport->SetMousePosition(FVector2D(960, 540));
			for (int32 Frame = 0; Frame < 3; ++Frame)
			{
				Viewport->TickInput(World, 1.f / 60.f);
				World->Tick(1.f / 60.f);
			}
		}

		~FInputBenchWorld()
		{
			World->DestroyWorld();
			Local->MarkAsGarbage();
			Viewport->MarkAsGarbage();
			FUObjectArray::CollectGarbage();
		}
	};

	void BM_ClientInputFrame400(benchmark::State& State)
	{
		FInputBenchWorld Bench;
		int64 Frame = 0;
		int64 Hovered = 0;
		for (auto _ : State)
		{
			// The mouse wanders over the units; every eighth frame a key goes down or up.
			Bench.Viewport->SetMousePosition(FVector2D(200.0 + double(Frame * 37 % 1500), 100.0 + double(Frame * 53 % 880)));
			if (Frame % 8 == 0) Bench.Local->GetInputSubsystem()->GetEventQueue().PushKey(EKeys::X, Frame % 16 == 0);
			Bench.Viewport->TickInput(Bench.World, 1.f / 60.f);
			Bench.Controller->PlayerTick(1.f / 60.f);
			FVector2D Mouse;
			Bench.Controller->GetMousePosition(Mouse);
			if (Bench.Controller->GetHoverUnit(Mouse)) ++Hovered;
			++Frame;
		}
		State.counters["units"] = static_cast<double>(Bench.Units.size());
		State.counters["hover_share"] = Frame > 0 ? static_cast<double>(Hovered) / static_cast<double>(Frame) : 0.0;
	}
	BENCHMARK(BM_ClientInputFrame400)->Unit(benchmark::kMicrosecond);

	void BM_BoxSelection400(benchmark::State& State)
	{
		FInputBenchWorld Bench;
		Bench.Controller->BoxStart = FVector2D(0, 0);
		Bench.Controller->BoxEnd = FVector2D(1920, 1080);
		for (auto _ : State) Bench.Controller->SelectUnitsInBox();
		State.counters["selected"] = static_cast<double>(Bench.Controller->GetSelectedUnits().size());
	}
	BENCHMARK(BM_BoxSelection400)->Unit(benchmark::kMicrosecond);
}
VORN_IMPLEMENT_CLASS(AVornBenchTopCamera)
