/*
 * Ticks a ticker by hand in steps of 1 and logs each callback run, checking periods and removal by
 * handle or by returning false.
 */
#include "Engine/Core/Ticker.h"

#include <gtest/gtest.h>

TEST(Ticker, DelayedCallbacksRunOnTheirPeriodAndMayRemoveThemselves)
{
	FTSTicker Ticker;
	TArray<FString> Runs;
	int32 Step = 0;
	const FTSTickerDelegateHandle Every = Ticker.AddTicker([&](float) { Runs.push_back("every:" + std::to_string(Step)); return true; });
	Ticker.AddTicker([&](float Delta) { Runs.push_back("five:" + std::to_string(Step) + "/" + std::to_string(int(Delta + 0.5f))); return true; }, 5.f);
	Ticker.AddTicker([&](float) { Runs.push_back("once:" + std::to_string(Step)); return false; }, 2.f);
	for (Step = 1; Step <= 10; ++Step)
	{
		if (Step == 3) Ticker.RemoveTicker(Every);
		Ticker.Tick(1.f);
	}
	// Every is removed before the third tick, and the five callback receives about 5, not the
	// tick's 1.
	const TArray<FString> Expected = {"every:1", "every:2", "once:2", "five:5/5", "five:10/5"};
	EXPECT_EQ(Runs, Expected);
	EXPECT_EQ(Ticker.GetNumTickers(), 1);
}
