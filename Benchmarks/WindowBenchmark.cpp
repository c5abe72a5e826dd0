// The window's cost on a client joined over loopback to L_Zuzez, under the software renderer of a
// virtual display: one drawn frame with 400 units in view (scene, projection, the device's triangles and
// showing it), and what the window adds to a client frame when nothing on screen moves.
#include "Common/VornNetSession.h"
#include "Common/VornTestCameraRig.h"
#include "Common/VornTestDisplay.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Launch/GameWindow.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "VornBenchmarkWorld.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>


namespace
{
	constexpr int32 Width = 1280;
	constexpr int32 Height = 720;
	constexpr int32 Units = 400;

	// A West client on L_Zuzez looking at 400 units (300 of its own, 100 enemies in their sight) in a
	// window of its own.
	struct FWindowScene
	{
		std::unique_ptr<FVornNetSession> Session;
		ULocalPlayer* Local = nullptr;
		UGameViewportClient* Viewport = nullptr;
		FGameWindow Window;
		FString Error;

		bool Open()
		{
			if (!VornTestDisplay::Ensure(Error)) return false;
			// What the benchmark measures: the software renderer a virtual display gives (SDL_RENDER_DRIVER
			// set beforehand picks another).
			::setenv("SDL_RENDER_DRIVER", "software", /*overwrite=*/0);
			FVornNetSessionSettings Settings;
			Settings.GameModeClass = AVornGameMode::StaticClass();
			Settings.MapName = "L_Zuzez";
			Settings.AdjustGameMode = [](AGameModeBase& Mode) {
				if (AVornGameMode* GameMode = Cast<AVornGameMode>(&Mode))
				{
					GameMode->DefaultCommanderClass = {};
					GameMode->CommanderClasses.clear();
					GameMode->CourierClass = {};
				}
			};
			Session = std::make_unique<FVornNetSession>(Settings);
			if (!Session->IsReady())
			{
				Error = "the client did not join";
				return false;
			}
			AVornPlayerState* Player = Cast<AVornPlayerController>(Session->GetServerController(0))->GetVornPlayerState();
			Player->SetTeam(EVornTeam::West);

			const FVector Centre(-1500, -1500, 0);
			for (int32 Index = 0; Index < Units; ++Index)
			{
				const EVornTeam Team = Index < Units * 3 / 4 ? EVornTeam::West : EVornTeam::East;
				const FVector Spot = Centre + FVector((Index % 20) * 90.0 - 900.0, (Index / 20) * 90.0 - 900.0, 0.0);
				AVornUnitBase* Unit = AVornGameMode::SpawnUnit(Session->GetServerWorld(), AVornUnitBase::StaticClass(), FTransform(Spot),
					Team, Team == EVornTeam::West ? Player : nullptr, 1);
				Unit->UnitKind = EVornUnitKind::LaneCreep;
				Unit->GetOrderComponent()->bAutoAttack = false;
			}
			Session->Tick(2.f);

			Local = NewObject<ULocalPlayer>();
			Viewport = NewObject<UGameViewportClient>();
			Local->SetViewportClient(Viewport);
			Viewport->SetViewportSize(Width, Height);
			APlayerController* Controller = Session->GetClientController(0);
			Controller->SetPlayer(Local);
			// The match camera's pitch and field of view, zoomed out.
			AVornTestCameraRig* Rig = Session->GetClientWorld(0)->SpawnActor<AVornTestCameraRig>(Centre);
			Rig->Configure(-40.f, 3400.f, 45.f);
			Controller->SetViewTarget(Rig);
			Controller->PlayerCameraManager->UpdateCamera(0.f);

			FSdlWindowSettings WindowSettings;
			WindowSettings.Title = "WindowBenchmark";
			WindowSettings.Width = Width;
			WindowSettings.Height = Height;
			WindowSettings.bResizable = false;
			return Window.Open(WindowSettings, Error);
		}

		~FWindowScene()
		{
			Window.Close();
			Session.reset();
			for (UObject* Object : {static_cast<UObject*>(Local), static_cast<UObject*>(Viewport)})
				if (Object) Object->MarkAsGarbage();
			FUObjectArray::CollectGarbage();
			VornTestDisplay::Release();
		}
	};

	// Opens the scene for one benchmark; false (the benchmark skipped with the reason) when it cannot.
	bool OpenOrSkip(benchmark::State& State, FWindowScene& Scene)
	{
		if (Scene.Open()) return true;
		State.SkipWithError(Scene.Error.c_str());
		return false;
	}

	void ReportScene(benchmark::State& State, FWindowScene& Scene)
	{
		State.counters["Triangles"] = Scene.Window.GetFrame().GetNumTriangles();
		State.SetLabel(Scene.Window.GetWindow().GetRendererName());
	}
}

static void BM_WindowFrameZuzez400Units(benchmark::State& State)
{
	VornBenchmark::FScopedQuietLog Quiet;
	VornBenchmark::FScopedFogOfWar Fog(true);
	FWindowScene Scene;
	if (!OpenOrSkip(State, Scene)) return;
	UWorld* World = Scene.Session->GetClientWorld(0);
	// Where a frame's time goes: making and drawing it, and showing it through the display.
	double DrawSeconds = 0, PresentSeconds = 0;
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		Scene.Window.DrawFrame(World, Scene.Viewport, /*bEvenIfUnchanged=*/true);
		const auto Drawn = std::chrono::steady_clock::now();
		Scene.Window.GetWindow().Present();
		DrawSeconds += std::chrono::duration<double>(Drawn - Start).count();
		PresentSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Drawn).count();
	}
	const double Frames = std::max<double>(double(State.iterations()), 1.0);
	State.counters["DrawMs"] = DrawSeconds * 1000.0 / Frames;
	State.counters["PresentMs"] = PresentSeconds * 1000.0 / Frames;
	ReportScene(State, Scene);
}
BENCHMARK(BM_WindowFrameZuzez400Units)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The part of a frame before the graphics device: the scene from the game's state, projected and sorted.
static void BM_WindowSceneZuzez400Units(benchmark::State& State)
{
	VornBenchmark::FScopedQuietLog Quiet;
	FWindowScene Scene;
	if (!OpenOrSkip(State, Scene)) return;
	UWorld* World = Scene.Session->GetClientWorld(0);
	APlayerController* Viewer = FGameWindow::FindViewer(World, Scene.Viewport);
	FWorldViewContext Context;
	Context.World = World;
	Context.Viewer = Viewer;
	Context.View = Viewer->PlayerCameraManager->GetCameraCacheView();
	Context.ViewportSize = FVector2D(Width, Height);
	FWorldScene WorldScene;
	FWorldRenderFrame Frame;
	Frame.Reset(Width, Height);
	for (auto _ : State)
	{
		FWorldRenderer::BuildScene(Context, WorldScene);
		FWorldRenderer::Render(WorldScene, Context.View, Frame);
	}
	State.counters["Triangles"] = Frame.GetNumTriangles();
	// What the game handed over, before culling.
	State.counters["SceneTriangles"] = WorldScene.GetNumTriangles();
	State.counters["Groups"] = static_cast<double>(WorldScene.GetGroups().size());
}
BENCHMARK(BM_WindowSceneZuzez400Units)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Nothing moves (the worlds do not tick): the window builds and projects the frame, finds it the one on
// screen and takes its events.
static void BM_WindowTickWhenNothingMoves(benchmark::State& State)
{
	VornBenchmark::FScopedQuietLog Quiet;
	FWindowScene Scene;
	if (!OpenOrSkip(State, Scene)) return;
	UWorld* World = Scene.Session->GetClientWorld(0);
	Scene.Window.Tick(World, Scene.Viewport);
	int64 Drawn = 0;
	for (auto _ : State) Drawn += Scene.Window.Tick(World, Scene.Viewport) ? 1 : 0;
	State.counters["FramesDrawn"] = static_cast<double>(Drawn);
	ReportScene(State, Scene);
}
BENCHMARK(BM_WindowTickWhenNothingMoves)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
