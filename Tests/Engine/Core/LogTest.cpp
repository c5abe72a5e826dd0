/*
 * Follows a log line from formatting through the verbosity filter to sinks, stderr and the log
 * file. Two categories are defined here that differ in their compile-time cap, which the filter
 * test needs. Verbosity, the stderr switch, the project directory and the open log file are
 * process-wide state, so the tests that change them put them back, through FScopedVerbosity or by
 * hand. FTestLogSink is the usual observer: it records what passed the filter from its
 * construction to its destruction.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"

#include <filesystem>
#include <thread>

// The second argument is the starting verbosity, the third the ceiling that run-time changes
// cannot exceed.
DEFINE_LOG_CATEGORY(LogCoreTest, Log, All)
DEFINE_LOG_CATEGORY(LogCoreTestCapped, Log, Warning)

namespace
{
	// Restores a category's verbosity when a test changes it.
	struct FScopedVerbosity
	{
		// A reference, so the category has to outlive the guard; the file-level categories do.
		FLogCategory& Category;
		ELogVerbosity Saved;
		// Saved is filled in the initialiser list, before the body overwrites the verbosity it has
		// to restore.
		FScopedVerbosity(FLogCategory& InCategory, ELogVerbosity V) : Category(InCategory), Saved(InCategory.GetVerbosity()) { Category.SetVerbosity(V); }
		~FScopedVerbosity() { Category.SetVerbosity(Saved); }
	};
}

TEST(CoreLog, LineFormatNamesCategoryAndVerbosity)
{
	EXPECT_EQ(FLog::FormatLine(LogCoreTest, ELogVerbosity::Warning, "Depuracao: recusado"), "LogCoreTest: Warning: Depuracao: recusado");
	// Log is the ordinary level and gets no label, unlike Warning, Display and Error.
	EXPECT_EQ(FLog::FormatLine(LogCoreTest, ELogVerbosity::Log, "Hangar de Drones renasceu"), "LogCoreTest: Hangar de Drones renasceu");
	EXPECT_EQ(FLog::FormatLine(LogCoreTest, ELogVerbosity::Display, "Uso: x"), "LogCoreTest: Display: Uso: x");
	EXPECT_EQ(FLog::FormatLine(LogCoreTest, ELogVerbosity::Error, "e"), "LogCoreTest: Error: e");
}

// Outside text in a message (a map argument, a peer's text) can neither forge a second line nor send
// terminal escapes: what the file and stderr get is one line with its control characters escaped.
TEST(CoreLog, ControlCharactersInAMessageAreEscaped)
{
	struct FCase
	{
		const char* Message;
		const char* Line;
	};
	// Newline and carriage return get their short escapes, other control characters become \x with
	// two upper-case hex digits. Tabs and the bytes of accented letters pass unchanged.
	const FCase Cases[] = {
		{"Travel: L_Map\nLogNet: Net: forged", "LogCoreTest: Travel: L_Map\\nLogNet: Net: forged"},
		{"a\r\nb", "LogCoreTest: a\\r\\nb"},
		{"cor \x1b[31mvermelha\x7f", "LogCoreTest: cor \\x1B[31mvermelha\\x7F"},
		{"tab\tkept, acentuação kept", "LogCoreTest: tab\tkept, acentuação kept"},
	};
	for (const FCase& Case : Cases) EXPECT_EQ(FLog::FormatLine(LogCoreTest, ELogVerbosity::Log, Case.Message), Case.Line);
	// The length is given because a string built from the literal alone would stop at the NUL and
	// hold just "x".
	const FString WithNul("x\0y", 3);
	EXPECT_EQ(FLog::FormatLine(LogCoreTest, ELogVerbosity::Log, WithNul), "LogCoreTest: x\\x00y");
}

TEST(CoreLog, VerbosityFiltersLines)
{
	FTestLogSink Sink;
	VORN_LOG(LogCoreTest, Log, "visible %d", 1);
	VORN_LOG(LogCoreTest, Verbose, "hidden verbose");
	VORN_LOG(LogCoreTest, VeryVerbose, "hidden very verbose");
	// Write applies the filter itself, so going round the macro does not go round the verbosity.
	FLog::Write(LogCoreTest, ELogVerbosity::Verbose, "hidden direct write");
	EXPECT_TRUE(Sink.Contains("visible 1", ELogVerbosity::Log));
	// Without a level Contains matches any level, so this one check covers all three dropped
	// lines.
	EXPECT_FALSE(Sink.Contains("hidden"));

	{
		FScopedVerbosity Raised(LogCoreTest, ELogVerbosity::VeryVerbose);
		VORN_LOG(LogCoreTest, VeryVerbose, "now shown");
	}
	EXPECT_TRUE(Sink.Contains("now shown", ELogVerbosity::VeryVerbose));
	{
		FScopedVerbosity Lowered(LogCoreTest, ELogVerbosity::Warning);
		VORN_LOG(LogCoreTest, Log, "progress dropped");
		VORN_LOG(LogCoreTest, Warning, "refusal kept");
		VORN_LOG(LogCoreTest, Error, "error kept");
	}
	EXPECT_FALSE(Sink.Contains("progress dropped"));
	EXPECT_TRUE(Sink.Contains("refusal kept", ELogVerbosity::Warning));
	EXPECT_TRUE(Sink.Contains("error kept"));

	// The compile-time verbosity caps whatever is set at run time.
	{
		FScopedVerbosity Raised(LogCoreTestCapped, ELogVerbosity::All);
		// The cap is applied when the verbosity is set: All was asked for, and Warning is what
		// reads back.
		EXPECT_EQ(LogCoreTestCapped.GetVerbosity(), ELogVerbosity::Warning);
		VORN_LOG(LogCoreTestCapped, Log, "capped progress");
		VORN_LOG(LogCoreTestCapped, Warning, "capped warning");
	}
	EXPECT_FALSE(Sink.Contains("capped progress"));
	EXPECT_TRUE(Sink.Contains("capped warning"));
	{
		// NoLogging filters out even Fatal, and a filtered Fatal must return normally, or the test
		// process would end here.
		FScopedVerbosity Off(LogCoreTest, ELogVerbosity::NoLogging);
		VORN_LOG(LogCoreTest, Fatal, "never reaches the abort");
	}
	EXPECT_FALSE(Sink.Contains("never reaches"));
}

TEST(CoreLog, TestSinkRecordsWhileAlive)
{
	// Attached sinks each get every line. Clearing or destroying Inner leaves the two "Trailer:"
	// lines in Outer, which goes on recording alone.
	FTestLogSink Outer;
	{
		FTestLogSink Inner;
		VORN_LOG(LogCoreTest, Warning, "Trailer: %s recusado", "vorn.TrailerBoost");
		VORN_LOG(LogCoreTest, Log, "Trailer: ok");
		// An assertion that stops the test, because the next line indexes the list.
		ASSERT_EQ(Inner.GetLines().size(), 2u);
		const FTestLogSink::FLine Line = Inner.GetLines()[0];
		EXPECT_EQ(Line.Category, "LogCoreTest");
		EXPECT_EQ(Line.Verbosity, ELogVerbosity::Warning);
		EXPECT_EQ(Line.Message, "Trailer: vorn.TrailerBoost recusado"); // no prefix in the message
		EXPECT_EQ(Inner.Count("Trailer:"), 2);
		// The text was logged, but at Log; the level argument must match as well.
		EXPECT_FALSE(Inner.Contains("Trailer: ok", ELogVerbosity::Warning));
		Inner.Clear();
		EXPECT_TRUE(Inner.GetLines().empty());
	}
	VORN_LOG(LogCoreTest, Log, "after inner sink");
	EXPECT_EQ(Outer.Count("Trailer:"), 2);
	EXPECT_TRUE(Outer.Contains("after inner sink"));
}

TEST(CoreLog, CategoriesAndVerbosityNames)
{
	EXPECT_EQ(FLog::FindCategory("logcoretest"), &LogCoreTest);
	EXPECT_EQ(FLog::FindCategory("LogEngine"), &LogEngine);
	EXPECT_EQ(FLog::FindCategory("LogNoSuchCategory"), nullptr);

	// Walks the levels by number, so they have to stay contiguous from 0 to VeryVerbose. Each name
	// must parse back to its own number.
	for (int32 V = 0; V <= static_cast<int32>(ELogVerbosity::VeryVerbose); ++V)
	{
		ELogVerbosity Parsed = ELogVerbosity::NoLogging;
		EXPECT_TRUE(LexFromString(LexToString(static_cast<ELogVerbosity>(V)), Parsed));
		EXPECT_EQ(static_cast<int32>(Parsed), V);
	}
	ELogVerbosity Parsed = ELogVerbosity::Log;
	EXPECT_TRUE(LexFromString("veryverbose", Parsed));
	EXPECT_EQ(Parsed, ELogVerbosity::VeryVerbose);
	// An unknown name must leave the previously parsed level in place.
	EXPECT_FALSE(LexFromString("Loud", Parsed));
	EXPECT_EQ(Parsed, ELogVerbosity::VeryVerbose);
}

TEST(CoreLog, LogFileUnderSavedLogs)
{
	const FString SavedProject = FPaths::ProjectDir();
	// The process id keeps test runs going on side by side out of each other's directory, and
	// leftovers under the same name are removed first.
	const std::filesystem::path Temp = std::filesystem::temp_directory_path() / ("CoreLogTest_" + std::to_string(FPlatformMisc::GetCurrentProcessId()));
	std::filesystem::remove_all(Temp);
	FPaths::SetProjectDir(Temp.string());

	// A name that would climb out of the log directory is refused.
	EXPECT_FALSE(FLog::OpenLogFile("../Escape"));
	ASSERT_TRUE(FLog::OpenLogFile("CoreLogTest"));
	const FString Path = FLog::GetLogFilePath();
	EXPECT_EQ(Path, (Temp / "Saved/Logs/CoreLogTest.log").string());
	VORN_LOG(LogCoreTest, Warning, "into the file %d", 7);
	VORN_LOG(LogCoreTest, Verbose, "not into the file");
	// Flushed as written: readable before the file is closed.
	FString Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_NE(Text.find("LogCoreTest: Warning: into the file 7\n"), FString::npos) << Text;
	EXPECT_EQ(Text.find("not into the file"), FString::npos);
	FLog::CloseLogFile();
	EXPECT_EQ(FLog::GetLogFilePath(), "");
	VORN_LOG(LogCoreTest, Log, "after close");
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_EQ(Text.find("after close"), FString::npos);

	// Opening again truncates.
	ASSERT_TRUE(FLog::OpenLogFile("CoreLogTest"));
	// Closed without writing a line, so text from the first session would show up in the check
	// below.
	FLog::CloseLogFile();
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_TRUE(Text.empty());

	FPaths::SetProjectDir(SavedProject);
	std::filesystem::remove_all(Temp);
}

TEST(CoreLog, ConcurrentWritersLoseNoLine)
{
	FTestLogSink Sink;
	const bool bStdErr = FLog::IsStdErrEnabled();
	// Keeps 4000 lines off stderr. The sink still receives them, and the saved switch is restored
	// after the threads end.
	FLog::SetStdErrEnabled(false);
	constexpr int32 Threads = 8;
	constexpr int32 Lines = 500;
	TArray<std::thread> Workers;
	// T is captured by value because the loop changes it while the threads run; Lines needs no
	// capture, being a constexpr that is only read for its value.
	for (int32 T = 0; T < Threads; ++T)
		Workers.emplace_back([T] {
			for (int32 I = 0; I < Lines; ++I) VORN_LOG(LogCoreTest, Log, "concurrent %d %d", T, I);
		});
	// All writers must be done before counting; 8 threads of 500 lines give 4000.
	for (std::thread& W : Workers) W.join();
	FLog::SetStdErrEnabled(bStdErr);
	EXPECT_EQ(Sink.Count("concurrent "), Threads * Lines);
	EXPECT_TRUE(Sink.Contains("concurrent 7 499"));
}

TEST(CoreLog, SinkMayLogWhileReceiving)
{
	struct FEchoSink : FLogSink
	{
		void Receive(const FLogCategory& Category, ELogVerbosity, const FString& Message) override
		{
			// Logs from inside delivery, which would hang if the logger held a non-recursive lock
			// while calling its sinks. Reacting only to "ping" keeps the "pong" from triggering
			// another echo.
			if (Message == "ping") FLog::Write(Category, ELogVerbosity::Log, "pong");
		}
	} Echo;
	FTestLogSink Recorder;
	FLog::AddSink(&Echo);
	VORN_LOG(LogCoreTest, Log, "ping");
	// The sink is registered by address and lives on this stack frame, so it must be removed
	// before the function returns.
	FLog::RemoveSink(&Echo);
	EXPECT_TRUE(Recorder.Contains("pong"));
}

TEST(CoreLogDeathTest, FatalWritesThenAborts)
{
	// This style runs the test again in a fresh child process and does not merely fork, which
	// matters when threads may exist.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The expected text is matched against what the child wrote to stderr, so the line has to get
	// there before the abort.
	EXPECT_DEATH(VORN_LOG(LogCoreTest, Fatal, "cannot go on %d", 3), "LogCoreTest: Fatal: cannot go on 3");
}
