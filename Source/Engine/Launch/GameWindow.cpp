/*
 * Shows a player's view and the viewport's canvas in a window, and passes the window's events to
 * the viewport. On each tick DrawFrame gathers the scene, canvas and texture revisions and
 * compares them with those of the last drawn frame; rendering and presenting are skipped when
 * nothing differs. Scene and TextureRevisions hold the state being gathered, their Shown
 * counterparts the state on screen, and the pairs are swapped after a draw.
 */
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

#include <utility>

FString FGameWindow::GetHeadlessReason(const FString& CommandLine)
{
	// An empty result means a window may open. The display is asked about last, so a server or a
	// -nullrhi run returns before that query.
	if (IsRunningDedicatedServer() || !GIsClient) return "a server has nobody at the machine";
	if (FParse::Param(CommandLine, "nullrhi")) return "-nullrhi asks for no rendering";
	if (!FSdlWindow::HasDisplay()) return "no display";
	return FString();
}

bool FGameWindow::Open(const FSdlWindowSettings& Settings, FString& OutError)
{
	// With no frames drawn IsSameAsShown gives false, so the first frame after opening is drawn
	// whatever it contains.
	FramesDrawn = 0;
	ShownScene.Reset();
	ShownCanvasCalls.clear();
	ShownTextureRevisions.clear();
	return Window.Open(Settings, OutError);
}

APlayerController* FGameWindow::FindViewer(UWorld* World, const UGameViewportClient* Viewport)
{
	if (!World) return nullptr;
	for (APlayerController* Controller : TActorRange<APlayerController>(World))
	{
		const ULocalPlayer* Local = Controller->GetLocalPlayer();
		// The first match wins. A controller being destroyed is passed over, so its camera is not
		// used for the frame.
		if (Local && Local->GetViewportClient() == Viewport && Controller->IsLocalController() && !Controller->IsActorBeingDestroyed()) return Controller;
	}
	return nullptr;
}

namespace
{
	bool IsSameView(const FMinimalViewInfo& A, const FMinimalViewInfo& B)
	{
		return A.Location == B.Location && A.Rotation == B.Rotation && A.FOV == B.FOV && A.AspectRatio == B.AspectRatio;
	}

	// Collects revisions in a fixed order, scene groups first and then canvas calls, skipping
	// entries without a texture. A changed revision makes the lists differ and forces a redraw
	// even when the scene and draw calls compare equal.
	void GatherTextureRevisions(const FWorldScene& Scene, const UCanvas* Canvas, TArray<uint32>& Out)
	{
		Out.clear();
		for (const FWorldSceneGroup& Group : Scene.GetGroups())
			if (Group.Texture) Out.push_back(Group.Texture->GetResourceRevision());
		if (!Canvas) return;
		for (const FCanvasDrawCall& Call : Canvas->GetDrawCalls())
			if (const UTexture2D* Texture = Call.Texture.Get()) Out.push_back(Texture->GetResourceRevision());
	}
}

bool FGameWindow::IsSameAsShown(int32 Width, int32 Height, bool bHasView, const FMinimalViewInfo& NewView, const UCanvas* Canvas) const
{
	if (FramesDrawn == 0 || Width != Frame.Width || Height != Frame.Height || bHasView != bShownHasView) return false;
	if (bHasView && !IsSameView(NewView, View)) return false;
	if (TextureRevisions != ShownTextureRevisions || !(Scene == ShownScene)) return false;
	// A missing canvas matches a last frame whose canvas had no draw calls.
	return Canvas ? Canvas->GetDrawCalls() == ShownCanvasCalls : ShownCanvasCalls.empty();
}

bool FGameWindow::DrawFrame(UWorld* World, UGameViewportClient* Viewport, bool bEvenIfUnchanged)
{
	if (!Window.IsOpen()) return false;
	int32 Width = 0, Height = 0;
	Window.GetDrawableSize(Width, Height);
	Scene.Reset();
	APlayerController* Viewer = FindViewer(World, Viewport);
	const APlayerCameraManager* Camera = Viewer ? Viewer->PlayerCameraManager.Get() : nullptr;
	// Without a camera the previous view is kept; IsSameAsShown does not compare views in that
	// case.
	FMinimalViewInfo NewView = View;
	if (Camera)
	{
		NewView = Camera->GetCameraCacheView();
		FWorldViewContext Context;
		Context.World = World;
		Context.Viewer = Viewer;
		Context.View = NewView;
		Context.ViewportSize = FVector2D(Width, Height);
		FWorldRenderer::BuildScene(Context, Scene);
	}
	const UCanvas* Canvas = Viewport ? Viewport->GetCanvas() : nullptr;
	GatherTextureRevisions(Scene, Canvas, TextureRevisions);
	// A pending request forces a draw even when the content is unchanged.
	const bool bRedraw = Window.ConsumeRedrawRequest();
	if (!bRedraw && !bEvenIfUnchanged && IsSameAsShown(Width, Height, Camera != nullptr, NewView, Canvas)) return false;

	View = NewView;
	bShownHasView = Camera != nullptr;
	Frame.Reset(Width, Height);
	if (Camera) FWorldRenderer::Render(Scene, View, Frame);
	Window.Draw(Frame, Canvas);
	// Must follow Render, which reads Scene. Swapping avoids copying the scene, and the old one
	// left behind is reset on the next call.
	std::swap(Scene, ShownScene);
	std::swap(TextureRevisions, ShownTextureRevisions);
	if (Canvas)
		ShownCanvasCalls = Canvas->GetDrawCalls();
	else
		ShownCanvasCalls.clear();
	++FramesDrawn;
	return true;
}

bool FGameWindow::Tick(UWorld* World, UGameViewportClient* Viewport)
{
	const bool bDrawn = DrawFrame(World, Viewport);
	if (bDrawn) Window.Present();
	// Runs even when nothing was drawn, so input and a close request still get through while the
	// picture stands still.
	Window.PumpEvents(Viewport);
	// The exit check keeps a close from issuing another request once an exit is under way.
	if (Window.WasCloseRequested() && !FPlatformMisc::IsExitRequested()) FPlatformMisc::RequestExit(false, "the window was closed");
	return bDrawn;
}
