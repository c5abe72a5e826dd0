// The fork-join pool: publishing a job, the workers' wait between jobs, and the caller's join.
#include "Engine/Core/ParallelFor.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
	void CpuRelax()
	{
#if defined(__x86_64__) || defined(__i386__)
		_mm_pause();
#else
		std::this_thread::yield();
#endif
	}

	// How long a worker looks for a new job before it sleeps: longer than the gaps between the jobs of
	// one frame, far shorter than the gap between frames.
	constexpr std::chrono::microseconds SpinAfterJob{40};
	// Checks the caller makes of shares others still run before it lets another thread have its core.
	constexpr int32 JoinSpins = 2000;
}

FParallelForPool::FParallelForPool(int32 NumWorkers)
{
	Workers.reserve(static_cast<size_t>(std::max(NumWorkers, 0)));
	Runs = TArray<FRun>(static_cast<size_t>(std::max(NumWorkers, 0)) + 1);
	for (int32 i = 0; i < NumWorkers; ++i) Workers.emplace_back([this, i] { WorkerLoop(i + 1); });
}

FParallelForPool::~FParallelForPool()
{
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bStop = true;
	}
	Wake.notify_all();
	for (std::thread& Worker : Workers) Worker.join();
}

void FParallelForPool::TakeShares(FShareFunction Function, void* Context, int32 Thread)
{
	const size_t NumRuns = Runs.size();
	for (size_t Offset = 0; Offset < NumRuns; ++Offset)
	{
		FRun& Taken = Runs[(static_cast<size_t>(Thread) + Offset) % NumRuns];
		for (int32 Share = Taken.Next.fetch_add(1, std::memory_order_relaxed); Share < Taken.End; Share = Taken.Next.fetch_add(1, std::memory_order_relaxed))
		{
			Function(Context, Share, Thread);
			DoneShares.fetch_add(1, std::memory_order_release);
		}
	}
}

void FParallelForPool::Run(int32 NumShares, FShareFunction Function, void* Context)
{
	if (NumShares <= 0) return;
	if (Workers.empty() || NumShares == 1)
	{
		for (int32 Share = 0; Share < NumShares; ++Share) Function(Context, Share, 0);
		return;
	}
	bool bWakeSleepers = false;
	for (;;)
	{
		// A worker still holding the last job's description could take a share of this one by it: the job
		// is set only once every worker has let go (they do so right after their last share).
		std::unique_lock<std::mutex> Lock(Mutex);
		if (InJob.load(std::memory_order_acquire) != 0)
		{
			Lock.unlock();
			CpuRelax();
			continue;
		}
		JobFunction = Function;
		JobContext = Context;
		const int32 NumRuns = static_cast<int32>(Runs.size());
		for (int32 Index = 0; Index < NumRuns; ++Index)
		{
			FRun& Cut = Runs[static_cast<size_t>(Index)];
			Cut.Next.store(static_cast<int32>(static_cast<int64>(NumShares) * Index / NumRuns), std::memory_order_relaxed);
			Cut.End = static_cast<int32>(static_cast<int64>(NumShares) * (Index + 1) / NumRuns);
		}
		DoneShares.store(0, std::memory_order_relaxed);
		Generation.fetch_add(1, std::memory_order_release);
		bWakeSleepers = Sleepers > 0;
		break;
	}
	if (bWakeSleepers) Wake.notify_all();
	TakeShares(Function, Context, 0);
	for (int32 Spins = 0; DoneShares.load(std::memory_order_acquire) < NumShares; ++Spins)
	{
		if (Spins < JoinSpins)
			CpuRelax();
		else
			std::this_thread::yield();
	}
}

void FParallelForPool::WorkerLoop(int32 Thread)
{
	uint64 Seen = 0;
	for (;;)
	{
		// The clock is read now and then: a look at the counter is far cheaper.
		const auto SpinStart = std::chrono::steady_clock::now();
		for (int32 Spins = 1; Generation.load(std::memory_order_acquire) == Seen; ++Spins)
		{
			CpuRelax();
			if (Spins % 64 == 0 && std::chrono::steady_clock::now() - SpinStart > SpinAfterJob) break;
		}
		FShareFunction Function;
		void* Context;
		{
			std::unique_lock<std::mutex> Lock(Mutex);
			if (Generation.load(std::memory_order_relaxed) == Seen && !bStop)
			{
				++Sleepers;
				Wake.wait(Lock, [&] { return bStop || Generation.load(std::memory_order_relaxed) != Seen; });
				--Sleepers;
			}
			if (bStop) return;
			Seen = Generation.load(std::memory_order_relaxed);
			Function = JobFunction;
			Context = JobContext;
			InJob.fetch_add(1, std::memory_order_relaxed);
		}
		TakeShares(Function, Context, Thread);
		InJob.fetch_sub(1, std::memory_order_release);
	}
}
