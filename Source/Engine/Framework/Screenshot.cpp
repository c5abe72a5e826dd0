/*
 * Holds a single pending request in file-wide variables, so a second request made before Reset
 * replaces the first. A non-empty filename is what marks a request as pending.
 */
#include "Engine/Framework/Screenshot.h"

#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"

#include <filesystem>

namespace
{
	FString PendingFilename;
	bool bPendingShowUI = true;
}

void FScreenshotRequest::RequestScreenshot(const FString& Name, bool bShowUI, bool bAddUniqueSuffix)
{
	// Only the last path chunk of the name: a request cannot write outside the screenshot folder.
	const FString Base = std::filesystem::path(Name).filename().string();
	const FString Folder = FPaths::Combine(FPaths::SavedDir(), "Screenshots");
	FString Path = FPaths::Combine(Folder, (Base.empty() ? FString("Screenshot") : Base) + ".png");
	// Takes the first free number: if shot00000.png exists, "shot" becomes shot00001.png. Without
	// the suffix the loop is skipped and the plain name stays, even if that file exists.
	for (int32 Index = 0; bAddUniqueSuffix && Index < 100000; ++Index)
	{
		Path = FPaths::Combine(Folder, Printf("%s%05d.png", Base.c_str(), Index));
		if (!std::filesystem::exists(Path)) break;
	}
	PendingFilename = Path;
	bPendingShowUI = bShowUI;
}

bool FScreenshotRequest::IsScreenshotRequested()
{
	return !PendingFilename.empty();
}

const FString& FScreenshotRequest::GetFilename()
{
	return PendingFilename;
}

bool FScreenshotRequest::ShouldShowUI()
{
	return bPendingShowUI;
}

void FScreenshotRequest::Reset()
{
	// The UI flag can stay, since each request sets it anew.
	PendingFilename.clear();
}
