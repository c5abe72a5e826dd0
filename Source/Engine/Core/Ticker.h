#pragma once
// The process-wide ticker: callbacks run by the main loop every step, independent of worlds, map travel
// and pausing (status files, background polls). A callback with a delay runs once that many seconds have
// passed since its last run; it returns false to be removed.
#include "Engine/Core/CoreTypes.h"

#include <functional>

struct FTSTickerDelegateHandle
{
	int32 Id = 0;
	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
};

class FTSTicker
{
public:
	using FTickerDelegate = std::function<bool(float DeltaSeconds)>;

	static FTSTicker& GetCoreTicker();

	FTSTickerDelegateHandle AddTicker(FTickerDelegate Delegate, float DelaySeconds = 0.f);
	void RemoveTicker(FTSTickerDelegateHandle Handle);
	// Advances the clock by DeltaSeconds and runs every callback that is due, in the order added; a
	// callback may add or remove callbacks. Each receives the time since its own last run.
	void Tick(float DeltaSeconds);
	int32 GetNumTickers() const { return static_cast<int32>(Entries.size()); }

private:
	struct FEntry
	{
		int32 Id = 0;
		FTickerDelegate Delegate;
		double Delay = 0.0;
		double LastRun = 0.0;
	};
	TArray<FEntry> Entries;
	double Now = 0.0;
	int32 NextId = 1;
};
