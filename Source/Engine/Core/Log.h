#pragma once
// Logging with categories and verbosity. Lines go to stderr, to Saved/Logs/ once a log file is opened,
// and to every registered sink (tests record lines through one). Thread-safe: lines never interleave.
// stderr and sinks get "<Category>: <Verbosity>: <Message>" ("<Category>: <Message>" at Log level); the
// file lines carry a time stamp in front. A Fatal line is written and flushed, then the process aborts.
#include "Engine/Core/StringFormat.h"

#include <functional>
#include <mutex>

enum class ELogVerbosity : uint8
{
	NoLogging = 0,
	Fatal,
	Error,
	Warning,
	Display,
	Log,
	Verbose,
	VeryVerbose,
	All = VeryVerbose
};

const char* LexToString(ELogVerbosity Verbosity);
bool LexFromString(std::string_view Text, ELogVerbosity& Out);

struct FLogCategory
{
	FLogCategory(const char* InName, ELogVerbosity InDefault, ELogVerbosity InCompileTime);
	~FLogCategory();
	const char* GetName() const { return Name; }
	ELogVerbosity GetVerbosity() const { return Verbosity; }
	void SetVerbosity(ELogVerbosity V); // capped at the compile-time verbosity
	bool IsActive(ELogVerbosity V) const { return V <= Verbosity && V <= CompileTimeVerbosity && V != ELogVerbosity::NoLogging; }

private:
	const char* Name;
	ELogVerbosity Verbosity;
	ELogVerbosity CompileTimeVerbosity;
};

class FLogSink
{
public:
	virtual ~FLogSink() = default;
	// Message is the formatted text without category or verbosity prefix.
	virtual void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message) = 0;
};

class FLog
{
public:
	// Lines the category does not let through are dropped here as well as in VORN_LOG.
	static void Write(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message);
	// The text written to stderr and the log file for a line, without the newline: always one line, with
	// the message's control characters escaped. Sinks receive the message as it was written.
	static FString FormatLine(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message);
	// Line breaks as \n and \r, other control characters (tab aside) as \xNN.
	static FString EscapeControlCharacters(std::string_view Text);
	static void AddSink(FLogSink* Sink);
	static void RemoveSink(FLogSink* Sink);
	// Opens Saved/Logs/<BaseName>.log (truncated); lines are flushed as written.
	static bool OpenLogFile(const FString& BaseName);
	static void CloseLogFile();
	static FString GetLogFilePath(); // "" while no file is open
	static void Flush();
	// Quiet stderr output (tests keep it on; the game may turn it off with -NoStdErrLog).
	static void SetStdErrEnabled(bool bEnabled);
	static bool IsStdErrEnabled();
	// Letter case ignored; null when no category of that name exists.
	static FLogCategory* FindCategory(std::string_view Name);
	static TArray<FLogCategory*> GetCategories();
};

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	extern FLogCategory CategoryName;
#define DEFINE_LOG_CATEGORY(CategoryName, DefaultVerbosity, CompileTimeVerbosity) \
	FLogCategory CategoryName(#CategoryName, ELogVerbosity::DefaultVerbosity, ELogVerbosity::CompileTimeVerbosity);

#define VORN_LOG(CategoryName, VerbosityName, Format, ...)                                              \
	do                                                                                                  \
	{                                                                                                   \
		if ((CategoryName).IsActive(ELogVerbosity::VerbosityName))                                      \
			FLog::Write((CategoryName), ELogVerbosity::VerbosityName, Printf(Format, ##__VA_ARGS__));   \
	} while (0)

// The layer's own category.
DECLARE_LOG_CATEGORY_EXTERN(LogEngine, Log, All)
// The general category, for lines that belong to no subsystem of their own.
DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All)

// Records every line while alive; tests assert on what a log reader would see.
class FTestLogSink : public FLogSink
{
public:
	struct FLine
	{
		FString Category;
		ELogVerbosity Verbosity;
		FString Message;
	};
	FTestLogSink();
	~FTestLogSink() override;
	void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message) override;
	TArray<FLine> GetLines() const;
	bool Contains(std::string_view Substring) const;
	bool Contains(std::string_view Substring, ELogVerbosity Verbosity) const;
	int32 Count(std::string_view Substring) const;
	void Clear();

private:
	mutable std::mutex Mutex;
	TArray<FLine> Lines;
};
