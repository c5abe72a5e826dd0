#include "Engine/Launch/GameWindow.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Render/Canvas.h"
#include "Engine/Render/Texture2D.h"
#include "Engine/World/ActorIterator.h"

#include <cstring>

FString FGameWindow::GetHeadlessReason(const FString& CommandLine)
{
	if (IsRunningDedicatedServer() || !GIsClient) return "a server has nobody at the machine";
	if (FParse::Param(CommandLine, "nullrhi")) return "-nullrhi asks for no rendering";
	if (!FSdlWindow::HasDisplay()) return "no display";
	return FString();
}

bool FGameWindow::Open(const FSdlWindowSettings& Settings, FString& OutError)
{
	FramesDrawn = 0;
	ShownVertices.clear();
	ShownBatches.clear();
	return Window.Open(Settings, OutError);
}

APlayerController* FGameWindow::FindViewer(UWorld* World, const UGameViewportClient* Viewport)
{
	if (!World) return nullptr;
	for (APlayerController* Controller : TActorRange<APlayerController>(World))
	{
		const ULocalPlayer* Local = Controller->GetLocalPlayer();
		if (Local && Local->GetViewportClient() == Viewport && Controller->IsLocalController() && !Controller->IsActorBeingDestroyed()) return Controller;
	}
	return nullptr;
}

bool FGameWindow::IsSameAsShown(const UCanvas* Canvas) const
{
	const bool bHasCanvas = Canvas && !Canvas->GetDrawCalls().empty();
	if (bHasCanvas || bShownHadCanvas) return false;
	if (Frame.Vertices.size() != ShownVertices.size() || Frame.Batches.size() != ShownBatches.size()) return false;
	if (!Frame.Vertices.empty() && std::memcmp(Frame.Vertices.data(), ShownVertices.data(), Frame.Vertices.size() * sizeof(FWorldRenderVertex)) != 0)
		return false;
	for (size_t Index = 0; Index < Frame.Batches.size(); ++Index)
	{
		const FWorldRenderBatch& A = Frame.Batches[Index];
		const FWorldRenderBatch& B = ShownBatches[Index];
		if (A.Texture != B.Texture || A.FirstVertex != B.FirstVertex || A.NumVertices != B.NumVertices) return false;
		// A texture rewritten in place (the fog) changes the picture without moving a vertex.
		if (A.Texture && A.Texture->GetResourceRevision() != ShownTextureRevisions[Index]) return false;
	}
	return true;
}

bool FGameWindow::DrawFrame(UWorld* World, UGameViewportClient* Viewport, bool bEvenIfUnchanged)
{
	if (!Window.IsOpen()) return false;
	int32 Width = 0, Height = 0;
	Window.GetDrawableSize(Width, Height);
	Frame.Reset(Width, Height);
	Scene.Reset();
	APlayerController* Viewer = FindViewer(World, Viewport);
	const APlayerCameraManager* Camera = Viewer ? Viewer->PlayerCameraManager.Get() : nullptr;
	if (Camera)
	{
		View = Camera->GetCameraCacheView();
		FWorldViewContext Context;
		Context.World = World;
		Context.Viewer = Viewer;
		Context.View = View;
		Context.ViewportSize = FVector2D(Width, Height);
		FWorldRenderer::BuildScene(Context, Scene);
		FWorldRenderer::Render(Scene, View, Frame);
	}
	const UCanvas* Canvas = Viewport ? Viewport->GetCanvas() : nullptr;
	const bool bRedraw = Window.ConsumeRedrawRequest();
	if (!bRedraw && !bEvenIfUnchanged && IsSameAsShown(Canvas)) return false;

	Window.Draw(Frame, Canvas);
	ShownVertices = Frame.Vertices;
	ShownBatches = Frame.Batches;
	ShownTextureRevisions.clear();
	for (const FWorldRenderBatch& Batch : Frame.Batches) ShownTextureRevisions.push_back(Batch.Texture ? Batch.Texture->GetResourceRevision() : 0u);
	bShownHadCanvas = Canvas && !Canvas->GetDrawCalls().empty();
	++FramesDrawn;
	return true;
}

bool FGameWindow::Tick(UWorld* World, UGameViewportClient* Viewport)
{
	const bool bDrawn = DrawFrame(World, Viewport);
	if (bDrawn) Window.Present();
	Window.PumpEvents(Viewport);
	if (Window.WasCloseRequested() && !FPlatformMisc::IsExitRequested()) FPlatformMisc::RequestExit(false, "the window was closed");
	return bDrawn;
}
