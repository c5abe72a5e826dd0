#pragma once
// A window on the desktop (SDL2): what a person at the machine sees and types into. It shows the world
// frames of FWorldRenderer with the canvas of the frame on top, and reports what the person does to a
// viewport: its size, the mouse over it, the keyboard focus, and every key, button, wheel notch and
// typed character into the viewport's input queue. Closing the window asks the program to quit.
//
// SDL's renderer picks the graphics device (the GPU on a desktop, software under a virtual display);
// the environment variable SDL_RENDER_DRIVER=software forces the software one.
#include "Engine/Core/Math.h"

#include <memory>
#include <utility>

struct FImage;
struct FWorldRenderFrame;
class UCanvas;
class UGameViewportClient;

struct FSdlWindowSettings
{
	FString Title;
	int32 Width = 1280;
	int32 Height = 720;
	bool bResizable = true;
	// SDL's renderer by name ("software", "opengl", ...); empty leaves the choice to SDL_RENDER_DRIVER
	// or SDL. It holds for renderers made after it in the process.
	FString RenderDriver;
	// Colour behind everything (where no ground is drawn).
	FColor ClearColor = FColor(18, 22, 26, 255);
};

class FSdlWindow
{
public:
	FSdlWindow();
	~FSdlWindow();
	FSdlWindow(const FSdlWindow&) = delete;
	FSdlWindow& operator=(const FSdlWindow&) = delete;

	// Whether a display to connect to is named in the environment (X11 or Wayland). Without one no
	// window is tried at all.
	static bool HasDisplay();

	// Opens the window and its renderer; false, with the reason, when the display refuses.
	bool Open(const FSdlWindowSettings& Settings, FString& OutError);
	void Close();
	bool IsOpen() const;
	// The person closed the window (or the desktop asked the program to quit).
	bool WasCloseRequested() const { return bCloseRequested; }
	// The desktop showed the window again (uncovered, restored, resized): what was on it is gone, so the
	// next frame must be drawn even if nothing moved. Reading it clears it.
	bool ConsumeRedrawRequest() { return std::exchange(bRedrawRequested, false); }

	// Takes every waiting event of the window. With a viewport, its size, mouse position and focus
	// follow the window, and input events go into its input queue; the mouse is kept inside the window
	// and the cursor hidden as the viewport's mouse settings say for the buttons held.
	void PumpEvents(UGameViewportClient* Viewport);
	// The window keeps the mouse inside it (SDL's grab, in force whenever the window has the focus).
	bool IsMouseLocked() const;
	// The cursor is hidden over the window.
	bool IsCursorHidden() const;
	// Size of the drawing area in pixels (larger than the window on a high-density screen).
	void GetDrawableSize(int32& OutWidth, int32& OutHeight) const;

	// Draws a frame without showing it: the clear colour, the world's triangles, then the canvas.
	void Draw(const FWorldRenderFrame& Frame, const UCanvas* Canvas);
	// What Draw drew, read back from the graphics device (before Present).
	bool ReadPixels(FImage& Out) const;
	// Shows what Draw drew.
	void Present();

	// The window system's number for the window (0 when closed): what its events carry.
	uint32 GetId() const;
	// The graphics device SDL chose ("software", "opengl", ...).
	FString GetRendererName() const;

private:
	struct FState;
	std::unique_ptr<FState> State;
	bool bCloseRequested = false;
	bool bRedrawRequested = true;
};
