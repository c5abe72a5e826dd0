#include "Engine/World/TimerManager.h"

#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Frame times arrive as floats; a timer due within this much of now counts as due, so a 0.1 s timer
	// ticked by ten 0.01 s frames fires on the tenth and not the eleventh.
	constexpr double TimeTolerance = 1.e-6;

	// Handles are unique across every manager, so a handle of one world never names a timer of another.
	uint64 GNextTimerId = 0;
}

FString FTimerHandle::ToString() const
{
	return Printf("%llu", static_cast<unsigned long long>(Handle));
}

enum class ETimerStatus : uint8
{
	Pending,   // set during Tick; scheduled once Tick ends
	Active,
	Paused,
	Executing, // a looping timer inside its own callbacks
};

struct FTimerManager::FTimerData
{
	FTimerDelegate Delegate;
	double Rate = 0.0;
	double ExpireTime = 0.0;
	double CurrentWait = 0.0;   // length of the wait that ends at ExpireTime
	double PausedRemaining = 0.0;
	uint64 Order = 0;           // tie-break for timers due at the same time
	uint64 ScheduleSerial = 0;  // matches the heap entry that is current
	ETimerStatus Status = ETimerStatus::Active;
	bool bLoop = false;
};

struct FTimerManager::FHeapEntry
{
	double ExpireTime;
	uint64 Order;
	uint64 Id;
	uint64 Serial;
};

namespace
{
	// Min-heap on (ExpireTime, Order).
	struct FHeapLater
	{
		template <class E> bool operator()(const E& A, const E& B) const
		{
			if (A.ExpireTime != B.ExpireTime) return A.ExpireTime > B.ExpireTime;
			return A.Order > B.Order;
		}
	};
}

struct FTimerManager::FImpl
{
	TMap<uint64, FTimerData> Timers;
	TArray<FHeapEntry> Heap;
	TArray<uint64> PendingIds;
	uint64 NextOrder = 0;
	uint64 NextSerial = 0;
	int32 NumScheduled = 0; // timers whose current heap entry is live
};

FTimerManager::FTimerManager() : Impl(new FImpl) {}

FTimerManager::~FTimerManager()
{
	delete Impl;
}

uint64 FTimerManager::AddTimer(FTimerDelegate&& Delegate, double Rate, bool bLoop, double FirstWait)
{
	const uint64 Id = ++GNextTimerId;
	FTimerData& Data = Impl->Timers[Id];
	Data.Delegate = std::move(Delegate);
	Data.Rate = Rate;
	Data.bLoop = bLoop;
	Data.CurrentWait = FirstWait;
	Data.ExpireTime = InternalTime + FirstWait;
	Data.Order = ++Impl->NextOrder;
	if (bInTick)
	{
		Data.Status = ETimerStatus::Pending;
		Impl->PendingIds.push_back(Id);
	}
	else
	{
		Data.Status = ETimerStatus::Active;
		Schedule(Id, Data);
	}
	return Id;
}

void FTimerManager::Schedule(uint64 Id, FTimerData& Data)
{
	Data.ScheduleSerial = ++Impl->NextSerial;
	Impl->Heap.push_back({Data.ExpireTime, Data.Order, Id, Data.ScheduleSerial});
	std::push_heap(Impl->Heap.begin(), Impl->Heap.end(), FHeapLater());
	++Impl->NumScheduled;
}

void FTimerManager::MaybeRebuildHeap()
{
	// Cleared and paused timers leave their heap entries behind; drop them once they dominate.
	if (Impl->Heap.size() <= static_cast<size_t>(Impl->NumScheduled) * 2 + 64) return;
	TArray<FHeapEntry> Live;
	Live.reserve(Impl->NumScheduled);
	for (const FHeapEntry& E : Impl->Heap)
	{
		auto It = Impl->Timers.find(E.Id);
		if (It != Impl->Timers.end() && It->second.ScheduleSerial == E.Serial && It->second.Status == ETimerStatus::Active)
			Live.push_back(E);
	}
	Impl->Heap = std::move(Live);
	std::make_heap(Impl->Heap.begin(), Impl->Heap.end(), FHeapLater());
	Impl->NumScheduled = static_cast<int32>(Impl->Heap.size());
}

const FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle Handle) const
{
	if (!Handle.IsValid()) return nullptr;
	auto It = Impl->Timers.find(Handle.Handle);
	if (It == Impl->Timers.end()) return nullptr;
	// A timer whose object is gone is as good as cleared.
	const FTimerDelegate& D = It->second.Delegate;
	if (D.HasOwner() && !D.GetUObject()) return nullptr;
	return &It->second;
}

FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle Handle)
{
	return const_cast<FTimerData*>(static_cast<const FTimerManager*>(this)->FindTimer(Handle));
}

void FTimerManager::RemoveTimer(uint64 Id)
{
	auto It = Impl->Timers.find(Id);
	if (It == Impl->Timers.end()) return;
	if (It->second.Status == ETimerStatus::Active) --Impl->NumScheduled;
	Impl->Timers.erase(It);
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& InDelegate, float InRate, bool InbLoop, float InFirstDelay)
{
	if (InOutHandle.IsValid()) RemoveTimer(InOutHandle.Handle);
	InOutHandle.Invalidate();
	if (!(InRate > 0.f)) return;
	const double FirstWait = InFirstDelay >= 0.f ? static_cast<double>(InFirstDelay) : static_cast<double>(InRate);
	FTimerDelegate Copy = InDelegate;
	InOutHandle.Handle = AddTimer(std::move(Copy), InRate, InbLoop, FirstWait);
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, std::function<void()> Callback, float InRate, bool InbLoop, float InFirstDelay)
{
	SetTimer(InOutHandle, FTimerDelegate::CreateLambda(std::move(Callback)), InRate, InbLoop, InFirstDelay);
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, const UObject* Owner, std::function<void()> Callback, float InRate, bool InbLoop, float InFirstDelay)
{
	SetTimer(InOutHandle, FTimerDelegate::CreateWeakLambda(Owner, std::move(Callback)), InRate, InbLoop, InFirstDelay);
}

FTimerHandle FTimerManager::SetTimerForNextTick(const FTimerDelegate& InDelegate)
{
	FTimerHandle Handle;
	FTimerDelegate Copy = InDelegate;
	Handle.Handle = AddTimer(std::move(Copy), 0.0, false, 0.0);
	return Handle;
}

FTimerHandle FTimerManager::SetTimerForNextTick(std::function<void()> Callback)
{
	return SetTimerForNextTick(FTimerDelegate::CreateLambda(std::move(Callback)));
}

void FTimerManager::ClearTimer(FTimerHandle& InOutHandle)
{
	if (InOutHandle.IsValid()) RemoveTimer(InOutHandle.Handle);
	InOutHandle.Invalidate();
	MaybeRebuildHeap();
}

void FTimerManager::ClearAllTimersForObject(const void* Object)
{
	if (!Object) return;
	TArray<uint64> Doomed;
	for (const auto& [Id, Data] : Impl->Timers)
		if (Data.Delegate.IsBoundToObject(Object)) Doomed.push_back(Id);
	for (uint64 Id : Doomed) RemoveTimer(Id);
	MaybeRebuildHeap();
}

void FTimerManager::ClearAllTimers()
{
	Impl->Timers.clear();
	Impl->Heap.clear();
	Impl->PendingIds.clear();
	Impl->NumScheduled = 0;
}

void FTimerManager::PauseTimer(FTimerHandle InHandle)
{
	FTimerData* Data = FindTimer(InHandle);
	if (!Data || Data->Status == ETimerStatus::Paused) return;
	if (Data->Status == ETimerStatus::Active) --Impl->NumScheduled;
	Data->PausedRemaining = std::max(0.0, Data->ExpireTime - InternalTime);
	Data->Status = ETimerStatus::Paused;
	MaybeRebuildHeap();
}

void FTimerManager::UnPauseTimer(FTimerHandle InHandle)
{
	FTimerData* Data = FindTimer(InHandle);
	if (!Data || Data->Status != ETimerStatus::Paused) return;
	Data->ExpireTime = InternalTime + Data->PausedRemaining;
	if (bInTick)
	{
		Data->Status = ETimerStatus::Pending;
		Impl->PendingIds.push_back(InHandle.Handle);
	}
	else
	{
		Data->Status = ETimerStatus::Active;
		Schedule(InHandle.Handle, *Data);
	}
}

bool FTimerManager::IsTimerActive(FTimerHandle InHandle) const
{
	const FTimerData* Data = FindTimer(InHandle);
	return Data && Data->Status != ETimerStatus::Paused;
}

bool FTimerManager::IsTimerPaused(FTimerHandle InHandle) const
{
	const FTimerData* Data = FindTimer(InHandle);
	return Data && Data->Status == ETimerStatus::Paused;
}

bool FTimerManager::IsTimerPending(FTimerHandle InHandle) const
{
	const FTimerData* Data = FindTimer(InHandle);
	return Data && Data->Status == ETimerStatus::Pending;
}

bool FTimerManager::TimerExists(FTimerHandle InHandle) const
{
	return FindTimer(InHandle) != nullptr;
}

float FTimerManager::GetTimerRate(FTimerHandle InHandle) const
{
	const FTimerData* Data = FindTimer(InHandle);
	return Data ? static_cast<float>(Data->Rate) : -1.f;
}

float FTimerManager::GetTimerRemaining(FTimerHandle InHandle) const
{
	const FTimerData* Data = FindTimer(InHandle);
	if (!Data) return -1.f;
	if (Data->Status == ETimerStatus::Paused) return static_cast<float>(Data->PausedRemaining);
	return static_cast<float>(std::max(0.0, Data->ExpireTime - InternalTime));
}

float FTimerManager::GetTimerElapsed(FTimerHandle InHandle) const
{
	const FTimerData* Data = FindTimer(InHandle);
	if (!Data) return -1.f;
	const double Remaining = Data->Status == ETimerStatus::Paused ? Data->PausedRemaining : std::max(0.0, Data->ExpireTime - InternalTime);
	return static_cast<float>(std::max(0.0, Data->CurrentWait - Remaining));
}

int32 FTimerManager::GetNumTimers() const
{
	return static_cast<int32>(Impl->Timers.size());
}

void FTimerManager::Tick(float DeltaTime)
{
	// A callback that ticks its own manager again would fire timers out of order.
	if (bInTick) return;
	InternalTime += std::max(0.f, DeltaTime);
	bInTick = true;

	TArray<FHeapEntry>& Heap = Impl->Heap;
	while (!Heap.empty())
	{
		const FHeapEntry Top = Heap.front();
		auto It = Impl->Timers.find(Top.Id);
		const bool bStale = It == Impl->Timers.end() || It->second.ScheduleSerial != Top.Serial || It->second.Status != ETimerStatus::Active;
		if (!bStale && Top.ExpireTime > InternalTime + TimeTolerance) break;
		std::pop_heap(Heap.begin(), Heap.end(), FHeapLater());
		Heap.pop_back();
		if (bStale) continue;

		--Impl->NumScheduled;
		FTimerData& Data = It->second;
		if (Data.Delegate.HasOwner() && !Data.Delegate.GetUObject())
		{
			Impl->Timers.erase(It);
			continue;
		}

		if (!Data.bLoop)
		{
			// Finished before its callback runs, so the callback may set it again.
			const FTimerDelegate Delegate = std::move(Data.Delegate);
			Impl->Timers.erase(It);
			Delegate.ExecuteIfBound();
			continue;
		}

		const uint64 Id = Top.Id;
		const int64 CallCount = static_cast<int64>(std::floor((InternalTime + TimeTolerance - Data.ExpireTime) / Data.Rate)) + 1;
		Data.ExpireTime += static_cast<double>(CallCount) * Data.Rate;
		Data.CurrentWait = Data.Rate;
		Data.Status = ETimerStatus::Executing;
		// The callback may clear this timer (destroying its record), so it runs from a local copy.
		FTimerDelegate Delegate = std::move(Data.Delegate);
		for (int64 Call = 0; Call < CallCount; ++Call)
		{
			if (!Delegate.ExecuteIfBound()) break;
			auto Now = Impl->Timers.find(Id);
			if (Now == Impl->Timers.end() || Now->second.Status != ETimerStatus::Executing) break;
		}
		auto After = Impl->Timers.find(Id);
		if (After == Impl->Timers.end()) continue;
		if (Delegate.HasOwner() && !Delegate.GetUObject())
		{
			Impl->Timers.erase(After);
			continue;
		}
		After->second.Delegate = std::move(Delegate);
		if (After->second.Status == ETimerStatus::Executing)
		{
			After->second.Status = ETimerStatus::Active;
			Schedule(Id, After->second);
		}
	}

	bInTick = false;
	TArray<uint64> Pending;
	Pending.swap(Impl->PendingIds);
	for (uint64 Id : Pending)
	{
		auto It = Impl->Timers.find(Id);
		if (It == Impl->Timers.end() || It->second.Status != ETimerStatus::Pending) continue;
		It->second.Status = ETimerStatus::Active;
		Schedule(Id, It->second);
	}
	MaybeRebuildHeap();
}
