#pragma once
// Named timing categories; code records values (milliseconds) under a stat of a category while it is
// enabled, and tools read the last value and the running total.
#include "Engine/Core/CoreTypes.h"

class FCsvProfiler
{
public:
	static FCsvProfiler& Get();
	// Registering a name again (letter case ignored) returns the existing index.
	int32 RegisterCategory(const FString& Name, bool bEnabledByDefault);
	int32 FindCategory(std::string_view Name) const; // -1 when unknown
	bool IsCategoryEnabled(int32 Category) const;
	void EnableCategory(int32 Category, bool bEnabled);
	// Ignored while the category is disabled or unknown.
	void RecordValue(int32 Category, const FString& Stat, double Value);
	// 0 for a stat never recorded.
	double GetLastValue(int32 Category, const FString& Stat) const;
	double GetTotalValue(int32 Category, const FString& Stat) const;
	int64 GetRecordCount(int32 Category, const FString& Stat) const;
	// Stat names recorded so far in a category, sorted.
	TArray<FString> GetStatNames(int32 Category) const;
	void ResetStats(); // forgets every recorded value; categories stay

private:
	struct FStat
	{
		double Last = 0;
		double Total = 0;
		int64 Count = 0;
	};
	struct FCategory
	{
		FString Name;
		bool bEnabled = true;
		TSortedMap<FString, FStat> Stats;
	};
	const FStat* FindStat(int32 Category, const FString& Stat) const;
	TArray<FCategory> Categories;
};

struct FCsvCategoryRegistrant
{
	FCsvCategoryRegistrant(const char* Name, bool bEnabled) : Index(FCsvProfiler::Get().RegisterCategory(Name, bEnabled)) {}
	int32 Index;
};
