#pragma once
// A project folder of its own for one test: Content/ files written by the test, the asset cache
// emptied before and after, and a log sink that counts the asset layer's warnings.
#include "Engine/Assets/AssetManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"

#include <filesystem>

class FAssetsTestContent
{
public:
	explicit FAssetsTestContent(const char* Name)
		: Root(std::filesystem::temp_directory_path() / (FString(Name) + "_" + std::to_string(FPlatformMisc::GetCurrentProcessId())))
		, OldProjectDir(FPaths::ProjectDir())
	{
		std::filesystem::remove_all(Root);
		std::filesystem::create_directories(Root / "Content");
		FPaths::SetProjectDir(Root.string());
		FAssetManager::ResetCache();
		// Other tests of the same program may have put a loader of their own in place.
		FAssetManager::Install();
	}
	~FAssetsTestContent()
	{
		FAssetManager::ResetCache();
		FPaths::SetProjectDir(OldProjectDir);
		std::error_code Ignored;
		std::filesystem::remove_all(Root, Ignored);
	}

	// Writes Content/<RelativePath>.
	void Write(const FString& RelativePath, const FString& Text) const
	{
		FFileHelper::SaveStringToFile(Text, (Root / "Content" / RelativePath).string());
	}
	void Remove(const FString& RelativePath) const
	{
		std::error_code Ignored;
		std::filesystem::remove(Root / "Content" / RelativePath, Ignored);
	}

	// Warnings of the asset layer (maps included) since the last Clear.
	TArray<FString> Warnings() const
	{
		TArray<FString> Result;
		for (const FTestLogSink::FLine& Line : Sink.GetLines())
			if (Line.Category == "LogAssets" && Line.Verbosity == ELogVerbosity::Warning) Result.push_back(Line.Message);
		return Result;
	}
	FString WarningsText() const
	{
		FString Text;
		for (const FString& W : Warnings()) Text += W + "\n";
		return Text;
	}
	void ClearLog() { Sink.Clear(); }

private:
	std::filesystem::path Root;
	FString OldProjectDir;
	FTestLogSink Sink;
};
