/*
 * Decides from the viewport's mouse settings whether the mouse is captured and the cursor locked,
 * and lets the game-and-interface mode write those settings. IsLocked takes the capture state as
 * an argument, so a caller works out IsCaptured first.
 */
#include "Engine/Framework/InputMode.h"

bool FViewportMouseSettings::IsCaptured(bool bAnyButtonDown, bool bRightButtonDown) const
{
	switch (CaptureMode)
	{
	case EMouseCaptureMode::CapturePermanently: return true;
	case EMouseCaptureMode::CaptureDuringMouseDown: return bAnyButtonDown;
	case EMouseCaptureMode::CaptureDuringRightMouseDown: return bRightButtonDown;
	default: return false;
	}
}

bool FViewportMouseSettings::IsLocked(bool bCaptured, bool bFullscreen) const
{
	switch (LockMode)
	{
	case EMouseLockMode::LockAlways: return true;
	case EMouseLockMode::LockOnCapture: return bCaptured;
	case EMouseLockMode::LockInFullscreen: return bFullscreen;
	default: return false;
	}
}

void FInputModeGameAndUI::ApplyInputMode(FViewportMouseSettings& Settings) const
{
	// All three fields are written, so nothing of an earlier mode remains.
	Settings.LockMode = LockMode;
	Settings.CaptureMode = EMouseCaptureMode::CaptureDuringMouseDown;
	Settings.bHideCursorDuringCapture = bHideCursorDuringCapture;
}
