#pragma once
// How the game takes the mouse. A controller sets an input mode (APlayerController::SetInputMode); its
// local player's viewport keeps the settings and a window front end honours them: whether the viewport
// holds the mouse (captures it) while a button is down, whether the cursor is kept inside the window
// then, and whether it is hidden while captured.
#include "Engine/Core/Enum.h"

class UGameViewportClient;

// When the cursor is confined to the viewport.
VORN_ENUM(EMouseLockMode, uint8, DoNotLock, LockOnCapture, LockAlways, LockInFullscreen)
// When the viewport holds the mouse.
VORN_ENUM(EMouseCaptureMode, uint8, NoCapture, CapturePermanently, CaptureDuringMouseDown, CaptureDuringRightMouseDown)

// What a viewport does with the mouse; the viewport client keeps one. Until a controller sets a mode
// the mouse moves freely, over the window and off it.
struct FViewportMouseSettings
{
	EMouseLockMode LockMode = EMouseLockMode::DoNotLock;
	EMouseCaptureMode CaptureMode = EMouseCaptureMode::NoCapture;
	bool bHideCursorDuringCapture = true;

	// Whether the mouse is held with these buttons down.
	bool IsCaptured(bool bAnyButtonDown, bool bRightButtonDown) const;
	// Whether the cursor is kept inside the viewport.
	bool IsLocked(bool bCaptured, bool bFullscreen) const;
	bool IsCursorHidden(bool bCaptured) const { return bCaptured && bHideCursorDuringCapture; }
	bool operator==(const FViewportMouseSettings&) const = default;
};

class FInputModeDataBase
{
public:
	virtual ~FInputModeDataBase() = default;
	virtual void ApplyInputMode(FViewportMouseSettings& Settings) const = 0;
};

// Game and interface input together: the mouse is held while a button is down, so a drag that leaves
// the window keeps going; the cursor stays visible for the interface.
class FInputModeGameAndUI : public FInputModeDataBase
{
public:
	FInputModeGameAndUI& SetLockMouseToViewportBehavior(EMouseLockMode InLockMode)
	{
		LockMode = InLockMode;
		return *this;
	}
	FInputModeGameAndUI& SetHideCursorDuringCapture(bool bInHide)
	{
		bHideCursorDuringCapture = bInHide;
		return *this;
	}
	void ApplyInputMode(FViewportMouseSettings& Settings) const override;

private:
	EMouseLockMode LockMode = EMouseLockMode::DoNotLock;
	bool bHideCursorDuringCapture = true;
};
