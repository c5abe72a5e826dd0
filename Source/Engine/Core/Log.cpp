/*
 * Sends each log line to stderr, the open log file and the registered sinks, with one process-wide
 * recursive mutex guarding the shared state. FLog::Write drops a line its category does not let
 * through, builds the text once with FormatLine, writes it, hands the unescaped message to the
 * sinks and, for a Fatal line, flushes and aborts. Categories enter and leave the shared list in
 * their constructor and destructor, which is how FindCategory can reach them by name. FTestLogSink
 * registers itself for its lifetime and keeps what it receives under a mutex of its own.
 */
#include "Engine/Core/Log.h"

#include "Engine/Core/Paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

DEFINE_LOG_CATEGORY(LogEngine, Log, All)
DEFINE_LOG_CATEGORY(LogTemp, Log, All)

namespace
{
	// Categories register from static initialisers and unregister from static destructors, and lines may
	// be written from either, so the state is created on first use and never destroyed.
	struct FLogState
	{
		// Recursive: a sink may itself log while receiving a line.
		std::recursive_mutex Mutex;
		// Not owned: each category takes its pointer out again when it is destroyed.
		TArray<FLogCategory*> Categories;
		// Not owned, free of duplicates, and called in the order they were added.
		TArray<FLogSink*> Sinks;
		// Null while no log file is open; closed when another file replaces it or by CloseLogFile.
		std::FILE* File = nullptr;
		FString FilePath;
		bool bStdErr = true;
	};

	FLogState& GetState()
	{
		// The language runs this initialisation once, even when several threads arrive together.
		static FLogState* State = new FLogState;
		return *State;
	}

	FString FileTimeStamp()
	{
		const auto Now = std::chrono::system_clock::now();
		const std::time_t Seconds = std::chrono::system_clock::to_time_t(Now);
		// Taken from the same clock reading as the seconds; a count ending in 4123 gives 123.
		const auto Millis =
			std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count() % 1000;
		std::tm Local{};
		localtime_r(&Seconds, &Local);
		// tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024.01.
		return Printf("[%04d.%02d.%02d-%02d.%02d.%02d:%03d]", Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday,
			Local.tm_hour, Local.tm_min, Local.tm_sec, static_cast<int>(Millis));
	}
}

const char* LexToString(ELogVerbosity Verbosity)
{
	switch (Verbosity)
	{
		case ELogVerbosity::NoLogging: return "NoLogging";
		case ELogVerbosity::Fatal: return "Fatal";
		case ELogVerbosity::Error: return "Error";
		case ELogVerbosity::Warning: return "Warning";
		case ELogVerbosity::Display: return "Display";
		case ELogVerbosity::Log: return "Log";
		case ELogVerbosity::Verbose: return "Verbose";
		case ELogVerbosity::VeryVerbose: return "VeryVerbose";
	}
	return "Unknown";
}

// Out is left untouched when no name matches.
bool LexFromString(std::string_view Text, ELogVerbosity& Out)
{
	const FString Trimmed = StringUtil::Trim(Text);
	// Walks the values and compares their names, so LexToString stays the only name table. This
	// needs the values to be contiguous from NoLogging to VeryVerbose.
	for (int32 V = static_cast<int32>(ELogVerbosity::NoLogging); V <= static_cast<int32>(ELogVerbosity::VeryVerbose); ++V)
	{
		const ELogVerbosity Verbosity = static_cast<ELogVerbosity>(V);
		if (StringUtil::EqualsIgnoreCase(Trimmed, LexToString(Verbosity)))
		{
			Out = Verbosity;
			return true;
		}
	}
	// All shares its value with VeryVerbose, so the loop can't produce this name.
	if (StringUtil::EqualsIgnoreCase(Trimmed, "All"))
	{
		Out = ELogVerbosity::All;
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------------------------------

FLogCategory::FLogCategory(const char* InName, ELogVerbosity InDefault, ELogVerbosity InCompileTime)
	: Name(InName), Verbosity(std::min(InDefault, InCompileTime)), CompileTimeVerbosity(InCompileTime)
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	State.Categories.push_back(this);
}

FLogCategory::~FLogCategory()
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// Without this, FindCategory and GetCategories would hand out a dangling pointer.
	std::erase(State.Categories, this);
}

void FLogCategory::SetVerbosity(ELogVerbosity V)
{
	// Lower values are more severe, so the minimum is the stricter one: asking for Verbose (6) on
	// a category compiled at Warning (3) stores 3.
	Verbosity = std::min(V, CompileTimeVerbosity);
}

// ---------------------------------------------------------------------------------------------------

FString FLog::EscapeControlCharacters(std::string_view Text)
{
	FString Out;
	Out.reserve(Text.size());
	for (const char C : Text)
	{
		// Plain char may be signed; a UTF-8 byte such as 0xC3 would then be negative and be
		// escaped as a control character.
		const unsigned char Byte = static_cast<unsigned char>(C);
		if (Byte >= 0x20 && Byte != 0x7F)
			Out += C;
		else if (C == '\t')
			Out += C;
		else if (C == '\n')
			Out += "\\n";
		else if (C == '\r')
			Out += "\\r";
		else
			Out += Printf("\\x%02X", static_cast<unsigned>(Byte));
	}
	return Out;
}

FString FLog::FormatLine(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message)
{
	FString Line = Category.GetName();
	Line += ": ";
	// Log is the ordinary level and goes unnamed: "LogTemp: text", but "LogTemp: Warning: text".
	if (Verbosity != ELogVerbosity::Log)
	{
		Line += LexToString(Verbosity);
		Line += ": ";
	}
	// Messages carry outside text (a map named on the command line, a player's name, a peer's refusal
	// reason): a line break or terminal escape in it must not start a line of its own or rewrite the
	// screen of whoever reads the log.
	Line += EscapeControlCharacters(Message);
	return Line;
}

void FLog::Write(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message)
{
	// A Fatal line stopped here, on a category set to NoLogging, does not abort either.
	if (!Category.IsActive(Verbosity)) return;

	const FString Line = FormatLine(Category, Verbosity, Message);
	FLogState& State = GetState();
	{
		// Held across all outputs so that each sees lines in the same order. Sinks run under it
		// too, so a sink must not wait for another thread that logs.
		std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
		if (State.bStdErr)
		{
			std::fwrite(Line.data(), 1, Line.size(), stderr);
			std::fputc('\n', stderr);
		}
		if (State.File)
		{
			const FString Stamped = FileTimeStamp() + Line + "\n";
			std::fwrite(Stamped.data(), 1, Stamped.size(), State.File);
			// Flushed line by line so that a crash loses no line already written.
			std::fflush(State.File);
		}
		// A copy, so that a sink may add or remove sinks while it receives the line.
		const TArray<FLogSink*> Sinks = State.Sinks;
		// The live list is checked again because an earlier sink may have removed, and even
		// destroyed, a later one. A sink added during the loop first gets the next line.
		for (FLogSink* Sink : Sinks)
			if (std::find(State.Sinks.begin(), State.Sinks.end(), Sink) != State.Sinks.end())
				Sink->Receive(Category, Verbosity, Message);
	}

	if (Verbosity == ELogVerbosity::Fatal)
	{
		// abort does not promise to flush open streams, so it is done here, after the sinks have
		// had the line.
		Flush();
		std::abort();
	}
}

void FLog::AddSink(FLogSink* Sink)
{
	if (!Sink) return;
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// Adding a sink twice has no effect, so it gets each line once and one RemoveSink is enough.
	if (std::find(State.Sinks.begin(), State.Sinks.end(), Sink) == State.Sinks.end()) State.Sinks.push_back(Sink);
}

void FLog::RemoveSink(FLogSink* Sink)
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// Write holds the same mutex while it calls sinks, so once this returns to another thread, no
	// call into the sink is still running. An unknown sink is ignored.
	std::erase(State.Sinks, Sink);
}

bool FLog::OpenLogFile(const FString& BaseName)
{
	// The name becomes a file name: a path or a parent step would write outside Saved/Logs/.
	if (BaseName.empty() || BaseName.find('/') != FString::npos || BaseName.find('\\') != FString::npos ||
		BaseName == "." || BaseName == "..")
		return false;

	const FString Folder = FPaths::Combine(FPaths::SavedDir(), "Logs");
	if (!FPaths::MakeDirectories(Folder)) return false;
	const FString Path = FPaths::Combine(Folder, BaseName + ".log");

	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// The new file is opened before the old one is closed, so a failure leaves the current log in
	// use.
	std::FILE* File = std::fopen(Path.c_str(), "wb");
	if (!File) return false;
	if (State.File) std::fclose(State.File);
	State.File = File;
	State.FilePath = Path;
	return true;
}

void FLog::CloseLogFile()
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	if (State.File) std::fclose(State.File);
	// Null keeps Write off the closed handle and makes a second call harmless.
	State.File = nullptr;
	State.FilePath.clear();
}

FString FLog::GetLogFilePath()
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	return State.FilePath;
}

void FLog::Flush()
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	std::fflush(stderr);
	if (State.File) std::fflush(State.File);
}

void FLog::SetStdErrEnabled(bool bEnabled)
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	State.bStdErr = bEnabled;
}

bool FLog::IsStdErrEnabled()
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	return State.bStdErr;
}

FLogCategory* FLog::FindCategory(std::string_view Name)
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// If two categories share a name, the one registered first is found.
	for (FLogCategory* Category : State.Categories)
		if (StringUtil::EqualsIgnoreCase(Category->GetName(), Name)) return Category;
	return nullptr;
}

TArray<FLogCategory*> FLog::GetCategories()
{
	FLogState& State = GetState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	// The list is a copy, but its pointers lead to the live categories.
	return State.Categories;
}

// ---------------------------------------------------------------------------------------------------

FTestLogSink::FTestLogSink()
{
	FLog::AddSink(this);
}

FTestLogSink::~FTestLogSink()
{
	// Runs before the members are destroyed, so no line can arrive at a dead Lines array.
	FLog::RemoveSink(this);
}

void FTestLogSink::Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message)
{
	// Write already holds the log mutex here, so code holding this one must not log, or the two
	// could deadlock.
	std::lock_guard<std::mutex> Lock(Mutex);
	Lines.push_back(FLine{Category.GetName(), Verbosity, Message});
}

TArray<FTestLogSink::FLine> FTestLogSink::GetLines() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Lines;
}

bool FTestLogSink::Contains(std::string_view Substring) const
{
	// Count takes the lock; taking it here as well would deadlock, since this mutex is not
	// recursive.
	return Count(Substring) > 0;
}

bool FTestLogSink::Contains(std::string_view Substring, ELogVerbosity Verbosity) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	for (const FLine& Line : Lines)
		if (Line.Verbosity == Verbosity && Line.Message.find(Substring) != FString::npos) return true;
	return false;
}

int32 FTestLogSink::Count(std::string_view Substring) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	int32 Found = 0;
	// Counts lines, not occurrences: a line containing the text twice adds one. Only the message
	// is searched, not the category name.
	for (const FLine& Line : Lines)
		if (Line.Message.find(Substring) != FString::npos) ++Found;
	return Found;
}

void FTestLogSink::Clear()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Lines.clear();
}
