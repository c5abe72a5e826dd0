/*
 * Drives a module manager through registration, start and stop, and feeds values to the shared CSV
 * profiler. Modules here do nothing but append to a list owned by the test, so one comparison at
 * the end proves both the order and the number of calls. The profiler test reads back last value,
 * total and count, then checks that disabled or unknown categories leave them alone.
 */
#include <gtest/gtest.h>

#include "Engine/Core/CsvProfiler.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ModuleManager.h"

namespace
{
	// Keeps a reference to the caller's list, so the list must outlive the module. The test
	// declares Events before Manager for that reason: locals are destroyed in reverse order.
	class FRecordingModule : public IModuleInterface
	{
	public:
		FRecordingModule(FString InName, TArray<FString>& InEvents) : Name(std::move(InName)), Events(InEvents) {}
		void StartupModule() override { Events.push_back("start " + Name); }
		void ShutdownModule() override { Events.push_back("stop " + Name); }

	private:
		FString Name;
		TArray<FString>& Events;
	};
}

TEST(CoreModuleManager, StartsInOrderAndStopsInReverse)
{
	TArray<FString> Events;
	FModuleManager Manager;
	auto Factory = [&Events](const char* Name) {
		return [&Events, Name] { return std::make_unique<FRecordingModule>(Name, Events); };
	};
	Manager.RegisterStaticModule("First", Factory("First"));
	Manager.RegisterStaticModule("Second", Factory("Second"));
	{
		FTestLogSink Sink;
		// Had this registration been accepted, "start Duplicate" would show up in the final event
		// list.
		Manager.RegisterStaticModule("first", Factory("Duplicate"));
		EXPECT_TRUE(Sink.Contains("first", ELogVerbosity::Warning));
	}
	EXPECT_TRUE(Manager.IsModuleRegistered("SECOND"));
	EXPECT_FALSE(Manager.IsModuleRegistered("Third"));
	EXPECT_EQ(Manager.GetModule("First"), nullptr); // not started yet

	Manager.StartupModules();
	Manager.StartupModules(); // a second pass starts nothing again
	EXPECT_NE(Manager.GetModule("first"), nullptr);
	EXPECT_FALSE(Manager.GetModule("First")->IsGameModule());
	Manager.ShutdownModules();
	EXPECT_EQ(Manager.GetModule("First"), nullptr);
	EXPECT_EQ(Events, (TArray<FString>{"start First", "start Second", "stop Second", "stop First"}));
}

TEST(CoreCsvProfiler, RecordsWhileEnabled)
{
	// Get() hands out shared state, so the totals below hold only while nothing else records into
	// this category.
	FCsvProfiler& Profiler = FCsvProfiler::Get();
	const int32 Category = Profiler.RegisterCategory("CoreCsvTest", true);
	EXPECT_EQ(Profiler.RegisterCategory("corecsvtest", false), Category); // same category, setting kept
	EXPECT_EQ(Profiler.FindCategory("CoreCsvTest"), Category);
	EXPECT_EQ(Profiler.FindCategory("CoreCsvMissing"), INDEX_NONE);
	EXPECT_TRUE(Profiler.IsCategoryEnabled(Category));

	Profiler.RecordValue(Category, "TotalMs", 2.5);
	Profiler.RecordValue(Category, "TotalMs", 1.5);
	EXPECT_DOUBLE_EQ(Profiler.GetLastValue(Category, "TotalMs"), 1.5);
	EXPECT_DOUBLE_EQ(Profiler.GetTotalValue(Category, "TotalMs"), 4.0);
	EXPECT_EQ(Profiler.GetRecordCount(Category, "TotalMs"), 2);
	EXPECT_DOUBLE_EQ(Profiler.GetLastValue(Category, "NeverRecorded"), 0.0);

	Profiler.EnableCategory(Category, false);
	Profiler.RecordValue(Category, "TotalMs", 100);
	EXPECT_DOUBLE_EQ(Profiler.GetLastValue(Category, "TotalMs"), 1.5);
	Profiler.EnableCategory(Category, true);
	// Asking for "NeverRecorded" above returned 0 without creating a stat of that name.
	EXPECT_EQ(Profiler.GetStatNames(Category), (TArray<FString>{"TotalMs"}));
	EXPECT_FALSE(Profiler.IsCategoryEnabled(INDEX_NONE));
	Profiler.RecordValue(INDEX_NONE, "TotalMs", 1); // ignored, no crash
	Profiler.RecordValue(9999, "TotalMs", 1);
}
