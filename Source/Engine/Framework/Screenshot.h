#pragma once
// A request for a picture of the next drawn frame. The viewport writes it as PNG under
// Saved/Screenshots when it draws, then forgets the request.
#include "Engine/Core/CoreTypes.h"

class FScreenshotRequest
{
public:
	// Name without folder or extension; with bAddUniqueSuffix a number is added that no file there has yet.
	// bShowUI keeps the HUD in the picture (headless the picture is what the HUD drew).
	static void RequestScreenshot(const FString& Name, bool bShowUI, bool bAddUniqueSuffix);
	static bool IsScreenshotRequested();
	// The full path the next picture goes to; empty without a request.
	static const FString& GetFilename();
	static bool ShouldShowUI();
	static void Reset();
};
