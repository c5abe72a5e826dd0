#include "Engine/Core/Ticker.h"

#include <algorithm>

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker Ticker;
	return Ticker;
}

FTSTickerDelegateHandle FTSTicker::AddTicker(FTickerDelegate Delegate, float DelaySeconds)
{
	if (!Delegate) return FTSTickerDelegateHandle();
	const int32 Id = NextId++;
	Entries.push_back(FEntry{Id, std::move(Delegate), std::max(0.0, static_cast<double>(DelaySeconds)), Now});
	return FTSTickerDelegateHandle{Id};
}

void FTSTicker::RemoveTicker(FTSTickerDelegateHandle Handle)
{
	if (!Handle.IsValid()) return;
	std::erase_if(Entries, [Handle](const FEntry& Entry) { return Entry.Id == Handle.Id; });
}

void FTSTicker::Tick(float DeltaSeconds)
{
	Now += std::max(0.0, static_cast<double>(DeltaSeconds));
	// Ids of the callbacks present at the start; those removed meanwhile are skipped.
	TArray<int32> Due;
	for (const FEntry& Entry : Entries)
		if (Now - Entry.LastRun + 1e-9 >= Entry.Delay) Due.push_back(Entry.Id);
	for (const int32 Id : Due)
	{
		auto It = std::find_if(Entries.begin(), Entries.end(), [Id](const FEntry& Entry) { return Entry.Id == Id; });
		if (It == Entries.end()) continue;
		const float Elapsed = static_cast<float>(Now - It->LastRun);
		It->LastRun = Now;
		// A copy: the callback may add tickers (moving the array) or remove itself.
		const FTickerDelegate Delegate = It->Delegate;
		if (!Delegate(Elapsed)) RemoveTicker(FTSTickerDelegateHandle{Id});
	}
}
