#pragma once
// The window front end of a game client: each frame, after the world ticked and the local player's HUD
// drew its canvas, it draws the world from that player's camera view with the canvas on top, shows it,
// and takes the window's events into the viewport for the next frame's input. A frame that would look
// exactly like the one on screen (the same view, world scene, canvas calls and texture contents) is
// neither projected nor drawn again. Closing the window asks the program to quit.
//
// A client opens one when it has a display and was not asked for no rendering ("-nullrhi"); a
// dedicated server never does. Without one the client runs headless, exactly as before.
#include "Engine/Platform/SdlWindow.h"
#include "Engine/Render/CanvasDrawCall.h"
#include "Engine/Render/WorldRenderer.h"

class APlayerController;
class UGameViewportClient;
class UWorld;

class FGameWindow
{
public:
	// Why a run with this command line stays headless; empty when it should open a window.
	static FString GetHeadlessReason(const FString& CommandLine);

	bool Open(const FSdlWindowSettings& Settings, FString& OutError);
	void Close() { Window.Close(); }
	bool IsOpen() const { return Window.IsOpen(); }
	bool WasCloseRequested() const { return Window.WasCloseRequested(); }

	// One frame of the window (see above); returns whether it was drawn.
	bool Tick(UWorld* World, UGameViewportClient* Viewport);
	// Draws the world and the canvas without showing them or taking events (Tick does all three);
	// returns false when the frame is the one already drawn (unless asked to draw it anyway).
	bool DrawFrame(UWorld* World, UGameViewportClient* Viewport, bool bEvenIfUnchanged = false);

	// The local player of the world that looks through the viewport (null without one).
	static APlayerController* FindViewer(UWorld* World, const UGameViewportClient* Viewport);

	FSdlWindow& GetWindow() { return Window; }
	// The scene of the last drawn frame.
	const FWorldScene& GetScene() const { return ShownScene; }
	const FWorldRenderFrame& GetFrame() const { return Frame; }
	// The view the last frame was drawn with.
	const FMinimalViewInfo& GetView() const { return View; }
	int64 GetFramesDrawn() const { return FramesDrawn; }

private:
	bool IsSameAsShown(int32 Width, int32 Height, bool bHasView, const FMinimalViewInfo& NewView, const UCanvas* Canvas) const;

	FSdlWindow Window;
	// This frame's scene and the one on screen, swapped when a frame is drawn.
	FWorldScene Scene;
	FWorldScene ShownScene;
	FWorldRenderFrame Frame;
	FMinimalViewInfo View;
	bool bShownHasView = false;
	TArray<FCanvasDrawCall> ShownCanvasCalls;
	// Every texture the frame samples (the scene's, then the canvas's), by its contents' revision: a
	// texture rewritten in place (the fog) changes the picture without any call changing.
	TArray<uint32> TextureRevisions;
	TArray<uint32> ShownTextureRevisions;
	int64 FramesDrawn = 0;
};
