// Cost of the camera's part of a client frame with 400 units in view.
//   - BM_CameraFrame400: the controller's camera step (edge scrolling), the camera-cut director's tick and
//     the camera pawn's tick (team view, pan, clamp, zoom easing, cut view, shake with an explosion every
//     frame, listener, music check over the command posts, snowfall) on a standalone world with 400 units
//     around the view and two command posts. Target: a small share of the 0.2 ms frame of input, hover
//     and camera.
#include "Engine/Core/Log.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornCinematics.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "VornBenchmarkWorld.h"

#include <benchmark/benchmark.h>

namespace
{
	constexpr int32 UnitsInView = 400;
	constexpr float FrameSeconds = 1.f / 60.f;

	void BM_CameraFrame400(benchmark::State& State)
	{
		LogVorn.SetVerbosity(ELogVerbosity::Warning);
		UWorld* World = VornBenchmark::OpenEmptyMatchWorld("CameraBench", NM_Standalone);
		AVornPlayerController* Controller = VornBenchmark::SpawnPlayerOfTeam(World, EVornTeam::West);
		ULocalPlayer* Local = NewObject<ULocalPlayer>();
		UGameViewportClient* Viewport = NewObject<UGameViewportClient>();
		Local->SetViewportClient(Viewport);
		Controller->SetPlayer(Local);
		Viewport->SetMousePosition(FVector2D(5.0, 540.0));
		AVornCameraPawn* Pawn = World->SpawnActor<AVornCameraPawn>();
		Controller->Possess(Pawn);
		for (int32 Index = 0; Index < UnitsInView; ++Index)
		{
			const FTransform Spot(FVector(-2000.0 + 200.0 * (Index % 20), -2000.0 + 200.0 * (Index / 20), 0.0));
			AVornGameMode::SpawnUnit(World, AVornUnitBase::StaticClass(), Spot, Index % 2 ? EVornTeam::West : EVornTeam::East, nullptr, 1);
		}
		AVornGameMode::SpawnUnit(World, AVornAncient::StaticClass(), FTransform(FVector(-6000.0, 0.0, 0.0)), EVornTeam::West, nullptr, 1);
		AVornGameMode::SpawnUnit(World, AVornAncient::StaticClass(), FTransform(FVector(6000.0, 0.0, 0.0)), EVornTeam::East, nullptr, 1);
		World->Tick(FrameSeconds);
		UVornCinematics* Cuts = Controller->GetOrCreateCinematics();

		int64 Frames = 0;
		for (auto _ : State)
		{
			Controller->CameraStep();
			Cuts->Tick(FrameSeconds);
			AVornCameraPawn::AddExplosionShake(World, Pawn->GetActorLocation(), 300.f);
			Pawn->Tick(FrameSeconds);
			if (++Frames % 600 == 0) Pawn->JumpTo(0.0, 0.0);
		}
		State.counters["trauma"] = Pawn->Trauma;
		State.counters["shake_applied"] = Pawn->bShakeApplied ? 1.0 : 0.0;
		World->DestroyWorld();
		Local->MarkAsGarbage();
		Viewport->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
	}
	BENCHMARK(BM_CameraFrame400)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
