// The fork-join pool: every share of every job runs once, on the caller or a worker named by its number,
// and what the shares wrote is there when the job returns, for jobs back to back and after the workers
// fell asleep.
#include "Engine/Core/ParallelFor.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(ParallelFor, EveryShareRunsOnceAndIsDoneWhenTheJobReturns)
{
	for (const int32 NumWorkers : {0, 1, 3})
	{
		SCOPED_TRACE(NumWorkers);
		FParallelForPool Pool(NumWorkers);
		ASSERT_EQ(Pool.GetNumWorkers(), NumWorkers);
		TArray<int32> Runs(64);
		TArray<int32> Threads(64);
		for (int32 Job = 0; Job < 600; ++Job)
		{
			// Share counts from none to more than the threads, and now and then a pause long enough for
			// the workers to go to sleep.
			const int32 NumShares = (Job * 7) % 65;
			if (Job % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(2));
			std::fill(Runs.begin(), Runs.end(), 0);
			Pool.ParallelFor(NumShares, [&](int32 Share, int32 Thread) {
				++Runs[static_cast<size_t>(Share)];
				Threads[static_cast<size_t>(Share)] = Thread;
			});
			for (int32 Share = 0; Share < 64; ++Share)
			{
				ASSERT_EQ(Runs[static_cast<size_t>(Share)], Share < NumShares ? 1 : 0) << "job " << Job << ", share " << Share;
				const int32 Thread = Threads[static_cast<size_t>(Share)];
				EXPECT_TRUE(Share >= NumShares || (Thread >= 0 && Thread <= NumWorkers)) << "job " << Job << ", share " << Share << " on " << Thread;
			}
		}
	}
}
