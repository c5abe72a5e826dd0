/*
 * Works out one project folder, once per process, and builds the config, content and saved folders
 * from it; the folder is kept with a trailing slash so that these can simply append to it. The
 * rest is path text handling, whole-file reads and writes, and process services. Saving a file
 * leans on the folder and process helpers: it makes the parent folder, writes a temporary file
 * beside the target and renames it into place. An exit request is either immediate or a flag that
 * the running program has to poll.
 */
#include "Engine/Core/Paths.h"

#include "Engine/Core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

#ifndef VORN_PROJECT_DIR
#define VORN_PROJECT_DIR "."
#endif

namespace
{
	// An empty folder becomes "./", not "/", which would point at the root of the file system.
	FString WithTrailingSlash(FString Dir)
	{
		if (Dir.empty()) Dir = ".";
		if (Dir.back() != '/') Dir += '/';
		return Dir;
	}

	FString ResolveProjectDir()
	{
		const FString FromEnvironment = FPlatformMisc::GetEnvironmentVariable("KORVANDREL_ROOT");
		if (!FromEnvironment.empty()) return WithTrailingSlash(FromEnvironment);

		std::error_code Error;
		// The error_code overloads keep a deleted or unreadable current folder from throwing; the
		// search then falls through to the built-in folder.
		const std::filesystem::path Current = std::filesystem::current_path(Error);
		if (!Error && std::filesystem::is_directory(Current / "Config", Error)) return WithTrailingSlash(Current.string());

		return WithTrailingSlash(VORN_PROJECT_DIR);
	}

	struct FProjectDirState
	{
		std::once_flag Resolved;
		FString Dir;
	};

	FProjectDirState& GetProjectDirState()
	{
		// Built at first use, so code running during static initialization can already ask for the
		// folder.
		static FProjectDirState State;
		return State;
	}

	std::atomic<bool> GExitRequested{false};
}

const FString& FPaths::ProjectDir()
{
	FProjectDirState& State = GetProjectDirState();
	std::call_once(State.Resolved, [&State] {
		if (State.Dir.empty()) State.Dir = ResolveProjectDir();
	});
	return State.Dir;
}

void FPaths::SetProjectDir(const FString& Dir)
{
	FProjectDirState& State = GetProjectDirState();
	// Resolve first so that a later first call to ProjectDir cannot overwrite the chosen folder.
	ProjectDir();
	State.Dir = WithTrailingSlash(Dir);
}

FString FPaths::ConfigDir()
{
	return ProjectDir() + "Config/";
}

FString FPaths::ContentDir()
{
	return ProjectDir() + "Content/";
}

FString FPaths::SavedDir()
{
	return ProjectDir() + "Saved/";
}

// Exactly one slash joins the parts: "a//" and "/b" give "a/b". An empty part returns the other
// unchanged.
FString FPaths::Combine(std::string_view A, std::string_view B)
{
	if (A.empty()) return FString(B);
	if (B.empty()) return FString(A);
	while (A.size() > 1 && A.back() == '/') A.remove_suffix(1);
	while (!B.empty() && B.front() == '/') B.remove_prefix(1);
	FString Result(A);
	// The trimming above leaves a lone "/" in A, which already is the separator: "/" and "b" give
	// "/b".
	if (Result != "/") Result += '/';
	Result += B;
	return Result;
}

bool FPaths::FileExists(const FString& Path)
{
	std::error_code Error;
	return std::filesystem::is_regular_file(Path, Error);
}

bool FPaths::DirectoryExists(const FString& Path)
{
	std::error_code Error;
	return std::filesystem::is_directory(Path, Error);
}

bool FPaths::MakeDirectories(const FString& Path)
{
	if (Path.empty()) return false;
	std::error_code Error;
	std::filesystem::create_directories(Path, Error);
	// The answer comes from the folder's presence, not from create_directories, so one that
	// existed already, or that another process made meanwhile, counts as success.
	return std::filesystem::is_directory(Path, Error);
}

FString FPaths::GetCleanFilename(std::string_view Path)
{
	// Backslashes separate too. A path ending in a separator has an empty file name.
	const size_t Slash = Path.find_last_of("/\\");
	return FString(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

FString FPaths::GetBaseFilename(std::string_view Path)
{
	FString Clean = GetCleanFilename(Path);
	// Only the last dot counts: "a.tar.gz" gives "a.tar" here and "gz" from GetExtension, while
	// ".ini" gives "" and "ini".
	const size_t Dot = Clean.rfind('.');
	if (Dot != FString::npos) Clean.resize(Dot);
	return Clean;
}

FString FPaths::GetExtension(std::string_view Path)
{
	const FString Clean = GetCleanFilename(Path);
	const size_t Dot = Clean.rfind('.');
	return Dot == FString::npos ? FString() : Clean.substr(Dot + 1);
}

// ---------------------------------------------------------------------------------------------------

bool FFileHelper::LoadFileToString(FString& Out, const FString& Path)
{
	std::ifstream File(Path, std::ios::binary);
	if (!File || !FPaths::FileExists(Path)) return false;
	std::ostringstream Buffer;
	Buffer << File.rdbuf();
	// An empty file sets a fail bit on Buffer, not on File, so it loads as empty text and
	// succeeds. Out is written only on success.
	if (File.bad()) return false;
	Out = Buffer.str();
	return true;
}

bool FFileHelper::SaveStringToFile(const FString& Text, const FString& Path)
{
	if (Path.empty()) return false;
	const std::filesystem::path Target(Path);
	const std::filesystem::path Folder = Target.parent_path();
	if (!Folder.empty() && !FPaths::MakeDirectories(Folder.string())) return false;

	// A unique temporary name per process and call, so that concurrent writers never share one.
	static std::atomic<uint32> Counter{0};
	const FString TempPath = Printf("%s.tmp%u.%u", Path.c_str(), FPlatformMisc::GetCurrentProcessId(), Counter.fetch_add(1));

	const int Fd = ::open(TempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (Fd < 0) return false;
	const char* Data = Text.data();
	size_t Left = Text.size();
	bool bOk = true;
	while (Left > 0)
	{
		const ssize_t Written = ::write(Fd, Data, Left);
		// A signal that interrupts the write before any byte went out is no failure. A short write
		// goes round again with the remaining bytes.
		if (Written < 0 && errno == EINTR) continue;
		if (Written <= 0) { bOk = false; break; }
		Data += Written;
		Left -= static_cast<size_t>(Written);
	}
	// On disk before it takes the place of the old file: a crash leaves either the old or the new text.
	if (bOk && ::fsync(Fd) != 0) bOk = false;
	// Closed even after a failed write, so that the descriptor is not leaked; close can itself
	// report a write error.
	if (::close(Fd) != 0) bOk = false;
	// A failed write skips the rename, so the old file stays untouched, and the temporary file is
	// removed either way.
	if (!bOk || std::rename(TempPath.c_str(), Path.c_str()) != 0)
	{
		std::remove(TempPath.c_str());
		return false;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------------

FString FPlatformMisc::GetEnvironmentVariable(const char* Name)
{
	if (!Name) return FString();
	const char* Value = std::getenv(Name);
	return Value ? FString(Value) : FString();
}

uint32 FPlatformMisc::GetCurrentProcessId()
{
	return static_cast<uint32>(::getpid());
}

void FPlatformMisc::RequestExit(bool bForce, const char* CallSite)
{
	VORN_LOG(LogEngine, Log, "RequestExit(%d, %s)", bForce ? 1 : 0, CallSite ? CallSite : "?");
	if (bForce)
	{
		// _Exit runs no destructors or atexit handlers, so the log has to be flushed by hand
		// first.
		FLog::Flush();
		std::_Exit(0);
	}
	GExitRequested.store(true);
}

bool FPlatformMisc::IsExitRequested()
{
	return GExitRequested.load();
}

void FPlatformMisc::ResetExitRequest()
{
	GExitRequested.store(false);
}
