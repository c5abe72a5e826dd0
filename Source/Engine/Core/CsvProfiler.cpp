/*
 * Collects numeric samples per category and stat, keeping the last value, the sum and the count
 * instead of a history. Registration yields an index into one shared array, which callers then
 * pass to record and read. Recording depends on the category being enabled; reading does not.
 */
#include "Engine/Core/CsvProfiler.h"

#include "Engine/Core/StringFormat.h"

FCsvProfiler& FCsvProfiler::Get()
{
	// Categories register from static initialisers, so the profiler exists from first use.
	static FCsvProfiler Profiler;
	return Profiler;
}

// Categories are only appended, so an index stays valid for the life of the process. For a known
// name bEnabledByDefault is ignored and the current state stays.
int32 FCsvProfiler::RegisterCategory(const FString& Name, bool bEnabledByDefault)
{
	const int32 Existing = FindCategory(Name);
	if (Existing != INDEX_NONE) return Existing;
	FCategory Category;
	Category.Name = Name;
	Category.bEnabled = bEnabledByDefault;
	Categories.push_back(std::move(Category));
	return static_cast<int32>(Categories.size()) - 1;
}

int32 FCsvProfiler::FindCategory(std::string_view Name) const
{
	for (size_t I = 0; I < Categories.size(); ++I)
		if (StringUtil::EqualsIgnoreCase(Categories[I].Name, Name)) return static_cast<int32>(I);
	return INDEX_NONE;
}

// The range check also turns away INDEX_NONE, so a failed FindCategory result can be passed in
// directly.
bool FCsvProfiler::IsCategoryEnabled(int32 Category) const
{
	return Category >= 0 && Category < static_cast<int32>(Categories.size()) && Categories[Category].bEnabled;
}

void FCsvProfiler::EnableCategory(int32 Category, bool bEnabled)
{
	if (Category < 0 || Category >= static_cast<int32>(Categories.size())) return;
	Categories[Category].bEnabled = bEnabled;
}

void FCsvProfiler::RecordValue(int32 Category, const FString& Stat, double Value)
{
	if (!IsCategoryEnabled(Category)) return;
	// Creates a zeroed entry on first use. Recording 2.0 and then 3.5 leaves Last 3.5, Total 5.5
	// and Count 2.
	FStat& Entry = Categories[Category].Stats[Stat];
	Entry.Last = Value;
	Entry.Total += Value;
	++Entry.Count;
}

// Looks up without inserting, so reading adds no stat. Unlike category names, stat names are
// case-sensitive. The pointer is valid until ResetStats.
const FCsvProfiler::FStat* FCsvProfiler::FindStat(int32 Category, const FString& Stat) const
{
	if (Category < 0 || Category >= static_cast<int32>(Categories.size())) return nullptr;
	const auto It = Categories[Category].Stats.find(Stat);
	return It == Categories[Category].Stats.end() ? nullptr : &It->second;
}

double FCsvProfiler::GetLastValue(int32 Category, const FString& Stat) const
{
	const FStat* Entry = FindStat(Category, Stat);
	return Entry ? Entry->Last : 0.0;
}

double FCsvProfiler::GetTotalValue(int32 Category, const FString& Stat) const
{
	const FStat* Entry = FindStat(Category, Stat);
	return Entry ? Entry->Total : 0.0;
}

// Tells a stat recorded as 0 from one never recorded, which the value getters cannot.
int64 FCsvProfiler::GetRecordCount(int32 Category, const FString& Stat) const
{
	const FStat* Entry = FindStat(Category, Stat);
	return Entry ? Entry->Count : 0;
}

TArray<FString> FCsvProfiler::GetStatNames(int32 Category) const
{
	TArray<FString> Names;
	if (Category < 0 || Category >= static_cast<int32>(Categories.size())) return Names;
	for (const auto& [Name, Entry] : Categories[Category].Stats) Names.push_back(Name);
	return Names;
}

void FCsvProfiler::ResetStats()
{
	for (FCategory& Category : Categories) Category.Stats.clear();
}
