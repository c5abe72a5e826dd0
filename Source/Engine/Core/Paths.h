#pragma once
// Folders of the project: Config/, Content/ and Saved/ under the project directory.
#include "Engine/Core/CoreTypes.h"

struct FPaths
{
	// The folder holding Config/ and Content/: the KORVANDREL_ROOT environment variable, else the current
	// folder when it holds Config/, else the source folder the program was built from.
	static const FString& ProjectDir();
	static void SetProjectDir(const FString& Dir); // tests point it at a temporary folder
	static FString ConfigDir();                    // ends with '/'
	static FString ContentDir();
	static FString SavedDir();
	static FString Combine(std::string_view A, std::string_view B);
	static bool FileExists(const FString& Path);
	static bool DirectoryExists(const FString& Path);
	static bool MakeDirectories(const FString& Path);
	static FString GetCleanFilename(std::string_view Path); // the part after the last '/'
	static FString GetBaseFilename(std::string_view Path);  // that without its extension
	static FString GetExtension(std::string_view Path);     // without the dot
};

struct FFileHelper
{
	static bool LoadFileToString(FString& Out, const FString& Path);
	// Writes through a temporary file in the same folder and renames it into place.
	static bool SaveStringToFile(const FString& Text, const FString& Path);
};

struct FPlatformMisc
{
	static FString GetEnvironmentVariable(const char* Name); // "" when unset
	static uint32 GetCurrentProcessId();
	// Asks the main loop to stop; bForce exits the process at once with code 0.
	static void RequestExit(bool bForce, const char* CallSite);
	static bool IsExitRequested();
	static void ResetExitRequest(); // tests
};
