#pragma once
// A fork-join pool for arithmetic the game thread shares out and waits for: the caller hands out shares
// 0..N-1 of one job, takes shares itself, and returns once every share is done. The shares are cut into
// one run per thread, the caller's first: each thread takes the shares of its own run one by one, and
// then those left in the others' runs, so that a worker that wakes late finds its run taken and nothing
// waits for it. (A job of as many shares as the last gives each thread the same run again, whose data
// its cache likely still holds.) Workers
// spin a little after a job, as the next one of the same frame usually follows soon, and then sleep until
// the next. A pool of no workers runs every share on the caller.
//
// The body must touch only what its share owns and what no share writes: no objects, log or
// configuration (they are the game thread's). Each share is told which thread runs it (0 is the caller,
// 1..GetNumWorkers() the workers), so that scratch kept per thread is picked by that number.
#include "Engine/Core/CoreTypes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

class FParallelForPool
{
public:
	explicit FParallelForPool(int32 NumWorkers);
	~FParallelForPool();
	FParallelForPool(const FParallelForPool&) = delete;
	FParallelForPool& operator=(const FParallelForPool&) = delete;

	int32 GetNumWorkers() const { return static_cast<int32>(Workers.size()); }

	// Runs Body(Share, Thread) for every share from 0 to NumShares - 1 and returns when all have run.
	// Not to be called again from within a body.
	template <class FBody> void ParallelFor(int32 NumShares, FBody&& Body)
	{
		Run(NumShares, [](void* Context, int32 Share, int32 Thread) { (*static_cast<std::remove_reference_t<FBody>*>(Context))(Share, Thread); },
			const_cast<void*>(static_cast<const void*>(&Body)));
	}

private:
	using FShareFunction = void (*)(void* Context, int32 Share, int32 Thread);
	void Run(int32 NumShares, FShareFunction Function, void* Context);
	void WorkerLoop(int32 Thread);
	// Runs shares of the job under way, its own run's first, until none is left.
	void TakeShares(FShareFunction Function, void* Context, int32 Thread);

	TArray<std::thread> Workers;
	std::mutex Mutex;
	std::condition_variable Wake;
	// The job under way, set under the mutex while no worker is in a job; Generation counts jobs.
	FShareFunction JobFunction = nullptr;
	void* JobContext = nullptr;
	std::atomic<uint64> Generation{0};
	// Each thread's run of shares: the next share to take of it, and where it ends (set with the job).
	struct alignas(64) FRun
	{
		std::atomic<int32> Next{0};
		int32 End = 0;
	};
	TArray<FRun> Runs;
	std::atomic<int32> DoneShares{0};
	// Workers that took a job's description and have not yet let go of it (raised under the mutex).
	std::atomic<int32> InJob{0};
	// Workers asleep on Wake (under the mutex).
	int32 Sleepers = 0;
	bool bStop = false;
};
