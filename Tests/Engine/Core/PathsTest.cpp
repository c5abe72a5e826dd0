/*
 * Exercises path helpers, project folders, whole-file loading and saving, and the platform's
 * environment and exit calls. The path helpers are checked as text against tables, while file
 * tests work on disk inside a temporary folder that removes itself. The project folder, the
 * environment and the exit request belong to the whole process, so the tests that change them put
 * them back before they end. A forced exit ends the process, so it is run in a child.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
	// A fresh folder per test process, removed afterwards.
	struct FTempFolder
	{
		std::filesystem::path Path;
		// The process id keeps test processes running side by side apart, as in
		// "CorePathsTest_4242".
		explicit FTempFolder(const char* Name)
			: Path(std::filesystem::temp_directory_path() / (FString(Name) + "_" + std::to_string(FPlatformMisc::GetCurrentProcessId())))
		{
			// Clears what an earlier process with the same id may have left, since the test
			// expects its file to be missing at first.
			std::filesystem::remove_all(Path);
			std::filesystem::create_directories(Path);
		}
		~FTempFolder() { std::filesystem::remove_all(Path); }
		// Returns a string because the helpers under test are called with strings, not filesystem
		// paths.
		FString operator/(const char* Child) const { return (Path / Child).string(); }
	};
}

TEST(CorePaths, FileNameHelpers)
{
	// Only the part after the last slash counts, so the dot in "b.c" gives "file" no extension.
	// The base loses just its last extension: "archive.tar.gz" becomes "archive.tar".
	const std::tuple<const char*, const char*, const char*, const char*> Cases[] = {
		// path, clean, base, extension
		{"Saved/Logs/Korvandrel.log", "Korvandrel.log", "Korvandrel", "log"},
		{"/a/b.c/file", "file", "file", ""},
		{"archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
		{"Folder/", "", "", ""},
		{"", "", "", ""},
	};
	for (const auto& [Path, Clean, Base, Extension] : Cases)
	{
		EXPECT_EQ(FPaths::GetCleanFilename(Path), Clean) << Path;
		EXPECT_EQ(FPaths::GetBaseFilename(Path), Base) << Path;
		EXPECT_EQ(FPaths::GetExtension(Path), Extension) << Path;
	}

	// Slashes at the seam shrink to one, and an empty side adds none. The lone "/" must survive,
	// or "/tmp" would turn into a relative path.
	const std::tuple<const char*, const char*, const char*> Joins[] = {
		{"Saved/", "Logs", "Saved/Logs"}, {"Saved", "/Logs", "Saved/Logs"}, {"Saved//", "//Logs", "Saved/Logs"},
		{"", "Logs", "Logs"}, {"Saved", "", "Saved"}, {"/", "tmp", "/tmp"},
	};
	for (const auto& [A, B, Expected] : Joins) EXPECT_EQ(FPaths::Combine(A, B), Expected) << A << " + " << B;
}

TEST(CorePaths, ProjectFolders)
{
	// Holds the project folder itself, kept so that it can be restored below.
	const FString Saved = FPaths::ProjectDir();
	ASSERT_FALSE(Saved.empty());
	EXPECT_EQ(Saved.back(), '/');
	// Tests run from the project root, which holds Config/.
	EXPECT_TRUE(FPaths::DirectoryExists(FPaths::ConfigDir())) << FPaths::ConfigDir();

	// Given without a closing slash to show that one is added; restoring the old value, which
	// already ends in one, must not double it.
	FPaths::SetProjectDir("/tmp/SomeProject");
	EXPECT_EQ(FPaths::ProjectDir(), "/tmp/SomeProject/");
	EXPECT_EQ(FPaths::ConfigDir(), "/tmp/SomeProject/Config/");
	EXPECT_EQ(FPaths::ContentDir(), "/tmp/SomeProject/Content/");
	EXPECT_EQ(FPaths::SavedDir(), "/tmp/SomeProject/Saved/");
	FPaths::SetProjectDir(Saved);
	EXPECT_EQ(FPaths::ProjectDir(), Saved);
}

TEST(CorePaths, SaveAndLoadFiles)
{
	const FTempFolder Temp("CorePathsTest");
	const FString File = Temp / "Deep/Er/Settings.ini";
	FString Text;
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, File));
	EXPECT_FALSE(FPaths::FileExists(File));

	// Missing folders are made; binary content survives unchanged.
	const FString Content = FString("[Section]\nKey=Value\n") + FString(1, '\0') + "tail\r\n";
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Content, File));
	EXPECT_TRUE(FPaths::FileExists(File));
	EXPECT_FALSE(FPaths::FileExists(Temp / "Deep/Er"));
	EXPECT_TRUE(FPaths::DirectoryExists(Temp / "Deep/Er"));
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, File));
	// The text holds a zero byte and both kinds of line ending, so equality rules out a cut at the
	// zero and any newline conversion.
	EXPECT_EQ(Text, Content);

	// Shorter than the first content, so a save that did not truncate would leave the old tail
	// behind.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("short", File));
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, File));
	EXPECT_EQ(Text, "short");
	// Nothing but the file itself is left in the folder.
	int32 Entries = 0;
	// Counts every entry, so a temporary file left over from saving would raise the total to 2.
	for (const auto& Entry : std::filesystem::directory_iterator(Temp / "Deep/Er")) { (void)Entry; ++Entries; }
	EXPECT_EQ(Entries, 1);

	// A folder cannot be loaded as a file, and a file cannot be written where a folder stands.
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, Temp / "Deep"));
	EXPECT_FALSE(FFileHelper::SaveStringToFile("x", Temp / "Deep"));
	EXPECT_TRUE(FPaths::DirectoryExists(Temp / "Deep"));
	EXPECT_TRUE(FPaths::MakeDirectories(Temp / "A/B/C"));
	EXPECT_TRUE(FPaths::MakeDirectories(Temp / "A/B/C")); // already there
	EXPECT_FALSE(FPaths::MakeDirectories(File));         // a file stands there
}

TEST(CorePaths, EnvironmentAndExitRequests)
{
	setenv("CORE_PATHS_TEST_VAR", "valor", 1);
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable("CORE_PATHS_TEST_VAR"), "valor");
	unsetenv("CORE_PATHS_TEST_VAR");
	EXPECT_EQ(FPlatformMisc::GetEnvironmentVariable("CORE_PATHS_TEST_VAR"), "");
	EXPECT_EQ(FPlatformMisc::GetCurrentProcessId(), static_cast<uint32>(getpid()));

	// The request is a process-wide flag, so it is cleared first in case something set it earlier.
	FPlatformMisc::ResetExitRequest();
	EXPECT_FALSE(FPlatformMisc::IsExitRequested());
	// With false the call only raises the flag and returns, leaving the caller to act on it.
	FPlatformMisc::RequestExit(false, "CorePathsTest");
	EXPECT_TRUE(FPlatformMisc::IsExitRequested());
	FPlatformMisc::ResetExitRequest();
	EXPECT_FALSE(FPlatformMisc::IsExitRequested());
}

TEST(CorePathsDeathTest, ForcedExitLeavesAtOnceWithCodeZero)
{
	// In this style the child runs the test binary afresh up to the exit statement, instead of
	// continuing from a fork that may have copied locks held by other threads.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The log line before the exit must have been flushed.
	EXPECT_EXIT(FPlatformMisc::RequestExit(true, "CorePathsTest"), testing::ExitedWithCode(0), "RequestExit\\(1, CorePathsTest\\)");
}
