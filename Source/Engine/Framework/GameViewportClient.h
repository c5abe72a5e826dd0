#pragma once
// The screen the local players look at: its size (1920 x 1080 until a window or a test says otherwise),
// the mouse over it, and the canvas their HUDs draw on. A window front end (or a test) sets the size and
// the mouse; headless it is the same object without a window.
//
// A frame on a machine with local players: TickInput before the world ticks, Draw after it.
#include "Engine/Core/Math.h"
#include "Engine/Framework/InputMode.h"
#include "Engine/Input/InputEventQueue.h"
#include "Engine/Input/MouseCursor.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <memory>

class UCanvas;
class UGameInstance;
class UWorld;

// A widget that takes the keyboard while it holds the focus (a text box): key presses and typed text go
// to it instead of the local players' input. Key releases, mouse buttons, moves and the wheel still reach
// the players, so a key held before the widget took the focus is released as usual.
class IViewportKeyboardFocus
{
public:
	virtual ~IViewportKeyboardFocus() = default;
	virtual void OnFocusKeyDown(FKey Key, bool bRepeat) = 0;
	virtual void OnFocusText(const FString& Text) = 0;
};

class UGameViewportClient : public UObject
{
	VORN_CLASS(UGameViewportClient, UObject)

public:
	UGameViewportClient();

	static constexpr int32 DefaultSizeX = 1920;
	static constexpr int32 DefaultSizeY = 1080;

	void GetViewportSize(FVector2D& OutSize) const { OutSize = FVector2D(SizeX, SizeY); }
	FVector2D GetViewportSize() const { return FVector2D(SizeX, SizeY); }
	int32 GetViewportSizeX() const { return SizeX; }
	int32 GetViewportSizeY() const { return SizeY; }
	// Negative sizes become 0.
	void SetViewportSize(int32 InSizeX, int32 InSizeY);

	// The cursor in viewport pixels; false while it is not over the viewport. A change reaches the local
	// players' input as a mouse move (or leave) at the next TickInput, so a front end reports it once.
	bool GetMousePosition(FVector2D& OutPosition) const;
	void SetMousePosition(const FVector2D& InPosition);
	void ClearMousePosition() { bHasMousePosition = false; }

	// Keys, buttons, the wheel, mouse moves and typed text that a window front end (or a test) reports,
	// in order; the next TickInput hands them to every local player of this viewport. A front end that
	// reports a move here also sets the mouse position, which then is not reported a second time.
	FInputEventQueue& GetInputQueue() { return InputQueue; }
	// Whether the window has the keyboard. Losing it releases every held key of the local players.
	bool HasFocus() const { return bHasFocus; }
	void SetFocus(bool bInHasFocus);
	// The widget that has the keyboard, or none (the game has it). The window losing the focus takes it
	// away from the widget too; the widget's owner gives it back.
	void SetKeyboardFocus(const std::shared_ptr<IViewportKeyboardFocus>& Widget) { KeyboardFocus = Widget; }
	void ClearKeyboardFocus() { KeyboardFocus.reset(); }
	std::shared_ptr<IViewportKeyboardFocus> GetKeyboardFocus() const { return KeyboardFocus.lock(); }

	// The input of every local player of this viewport with a controller in the world: events queued
	// since the last frame become key state, action events and calls to the bound handlers.
	void TickInput(UWorld* World, float DeltaSeconds);
	// One rendered frame: the canvas is sized to the viewport and every local player controller of this
	// viewport in the world draws its HUD on it with its camera's view. A null world means the game
	// instance's current world.
	void Draw(UWorld* World = nullptr);

	// The canvas of the last frame (what its HUDs drew).
	UCanvas* GetCanvas() const;

	// Replaces the image of a cursor shape with the file at CursorPath (relative to the content folder,
	// without extension; .ani, .cur, .png and the scaled .png images are looked for, in that order). HotSpot is in fractions of
	// the image. False when no such file exists; the shape then keeps its system image.
	bool SetHardwareCursor(EMouseCursor Shape, const FString& CursorPath, const FVector2D& HotSpot);
	struct FHardwareCursor
	{
		FString File;
		FVector2D HotSpot;
	};
	// The image installed for a shape, or null.
	const FHardwareCursor* FindHardwareCursor(EMouseCursor Shape) const;

private:
	UWorld* ResolveWorld(UWorld* World) const;
	// The requested picture of this frame (FScreenshotRequest).
	void WriteScreenshot(const UCanvas& FrameCanvas);

	int32 SizeX = DefaultSizeX;
	int32 SizeY = DefaultSizeY;
	FVector2D MousePosition;
	bool bHasMousePosition = false;
	// What the local players' input was last told.
	FVector2D ForwardedMousePosition;
	bool bForwardedHasMousePosition = false;
	FWeakObjectPtr Canvas;
	FInputEventQueue InputQueue;
	bool bHasFocus = true;
	std::weak_ptr<IViewportKeyboardFocus> KeyboardFocus;
	TMap<uint8, FHardwareCursor> HardwareCursors;

	// Mouse capture and lock (set through the controller's input mode, honoured by the window).
public:
	const FViewportMouseSettings& GetMouseSettings() const { return MouseSettings; }
	void SetMouseSettings(const FViewportMouseSettings& InSettings) { MouseSettings = InSettings; }

private:
	FViewportMouseSettings MouseSettings;
};
