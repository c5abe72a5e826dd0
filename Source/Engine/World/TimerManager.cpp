#include "Engine/World/TimerManager.h"

#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Frame times arrive as floats; a timer due within this much of now counts as due, so a 0.1 s timer
	// ticked by ten 0.01 s frames fires on the tenth and not the eleventh.
	constexpr double TimeTolerance = 1.e-6;

	// A handle is a slot index (low bits) and a serial (high bits). Serials come from one counter for every
	// manager, so a handle of one world never names a timer of another.
	constexpr int32 SlotBits = 24;
	constexpr uint64 SlotMask = (uint64(1) << SlotBits) - 1;
	uint64 GNextTimerSerial = 0;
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
	struct FSlot
	{
		FTimerData Data;
		uint64 Serial = 0; // 0: free
	};
	TArray<FSlot> Slots;
	TArray<uint32> FreeSlots;
	int32 NumTimers = 0;
	TArray<FHeapEntry> Heap;
	TArray<uint64> PendingIds;
	uint64 NextOrder = 0;
	uint64 NextSerial = 0;
	int32 NumScheduled = 0; // timers whose current heap entry is live

	FTimerData* Find(uint64 Id)
	{
		const uint64 Index = Id & SlotMask;
		if (Id == 0 || Index >= Slots.size()) return nullptr;
		FSlot& Slot = Slots[Index];
		return Slot.Serial == (Id >> SlotBits) ? &Slot.Data : nullptr;
	}
	uint64 Allocate()
	{
		uint32 Index;
		if (!FreeSlots.empty())
		{
			Index = FreeSlots.back();
			FreeSlots.pop_back();
		}
		else
		{
			Index = static_cast<uint32>(Slots.size());
			Slots.emplace_back();
		}
		Slots[Index].Serial = ++GNextTimerSerial;
		Slots[Index].Data = FTimerData();
		++NumTimers;
		return (Slots[Index].Serial << SlotBits) | Index;
	}
	void Free(uint64 Id)
	{
		const uint64 Index = Id & SlotMask;
		Slots[Index].Serial = 0;
		Slots[Index].Data = FTimerData();
		FreeSlots.push_back(static_cast<uint32>(Index));
		--NumTimers;
	}
	// The front entry's due time grew: move it down to its place.
	void SiftDownFront()
	{
		const size_t Count = Heap.size();
		if (Count < 2) return;
		const FHeapEntry Moving = Heap[0];
		const FHeapLater Later;
		size_t Index = 0;
		for (;;)
		{
			size_t Child = 2 * Index + 1;
			if (Child >= Count) break;
			if (Child + 1 < Count && Later(Heap[Child], Heap[Child + 1])) ++Child;
			if (!Later(Moving, Heap[Child])) break;
			Heap[Index] = Heap[Child];
			Index = Child;
		}
		Heap[Index] = Moving;
	}
};

FTimerManager::FTimerManager() : Impl(new FImpl) {}

FTimerManager::~FTimerManager()
{
	delete Impl;
}

uint64 FTimerManager::AddTimer(FTimerDelegate&& Delegate, double Rate, bool bLoop, double FirstWait)
{
	if (Impl->Slots.size() > SlotMask && Impl->FreeSlots.empty()) return 0;
	const uint64 Id = Impl->Allocate();
	FTimerData& Data = *Impl->Find(Id);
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
	// Cleared and paused timers leave their heap entries behind; drop them once they dominate. Never while
	// Tick walks the heap.
	if (bInTick || Impl->Heap.size() <= static_cast<size_t>(Impl->NumScheduled) * 2 + 64) return;
	TArray<FHeapEntry> Live;
	Live.reserve(Impl->NumScheduled);
	for (const FHeapEntry& E : Impl->Heap)
	{
		const FTimerData* Data = Impl->Find(E.Id);
		if (Data && Data->ScheduleSerial == E.Serial && Data->Status == ETimerStatus::Active) Live.push_back(E);
	}
	Impl->Heap = std::move(Live);
	std::make_heap(Impl->Heap.begin(), Impl->Heap.end(), FHeapLater());
	Impl->NumScheduled = static_cast<int32>(Impl->Heap.size());
}

const FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle Handle) const
{
	const FTimerData* Data = Impl->Find(Handle.Handle);
	if (!Data) return nullptr;
	// A timer whose object is gone is as good as cleared.
	if (Data->Delegate.HasOwner() && !Data->Delegate.GetUObject()) return nullptr;
	return Data;
}

FTimerManager::FTimerData* FTimerManager::FindTimer(FTimerHandle Handle)
{
	return const_cast<FTimerData*>(static_cast<const FTimerManager*>(this)->FindTimer(Handle));
}

void FTimerManager::RemoveTimer(uint64 Id)
{
	FTimerData* Data = Impl->Find(Id);
	if (!Data) return;
	if (Data->Status == ETimerStatus::Active) --Impl->NumScheduled;
	Impl->Free(Id);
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
	for (size_t Index = 0; Index < Impl->Slots.size(); ++Index)
	{
		const FImpl::FSlot& Slot = Impl->Slots[Index];
		if (Slot.Serial && Slot.Data.Delegate.IsBoundToObject(Object)) RemoveTimer((Slot.Serial << SlotBits) | Index);
	}
	MaybeRebuildHeap();
}

void FTimerManager::ClearAllTimers()
{
	Impl->Slots.clear();
	Impl->FreeSlots.clear();
	Impl->NumTimers = 0;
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
	return Impl->NumTimers;
}

void FTimerManager::Tick(float DeltaTime)
{
	// A callback that ticks its own manager again would fire timers out of order.
	if (bInTick) return;
	InternalTime += std::max(0.f, DeltaTime);
	bInTick = true;

	// While callbacks run, new and unpaused timers wait in PendingIds and the heap is not rebuilt, so the
	// heap only changes here.
	TArray<FHeapEntry>& Heap = Impl->Heap;
	while (!Heap.empty())
	{
		const FHeapEntry Top = Heap.front();
		FTimerData* Data = Impl->Find(Top.Id);
		const bool bStale = !Data || Data->ScheduleSerial != Top.Serial || Data->Status != ETimerStatus::Active;
		if (!bStale && Top.ExpireTime > InternalTime + TimeTolerance) break;
		if (bStale || !Data->bLoop || (Data->Delegate.HasOwner() && !Data->Delegate.GetUObject()))
		{
			std::pop_heap(Heap.begin(), Heap.end(), FHeapLater());
			Heap.pop_back();
		}
		if (bStale) continue;

		--Impl->NumScheduled;
		if (Data->Delegate.HasOwner() && !Data->Delegate.GetUObject())
		{
			Impl->Free(Top.Id);
			continue;
		}

		if (!Data->bLoop)
		{
			// Finished before its callback runs, so the callback may set it again.
			const FTimerDelegate Delegate = std::move(Data->Delegate);
			Impl->Free(Top.Id);
			Delegate.ExecuteIfBound();
			continue;
		}

		const uint64 Id = Top.Id;
		const int64 CallCount = static_cast<int64>(std::floor((InternalTime + TimeTolerance - Data->ExpireTime) / Data->Rate)) + 1;
		Data->ExpireTime += static_cast<double>(CallCount) * Data->Rate;
		Data->CurrentWait = Data->Rate;
		Data->Status = ETimerStatus::Executing;
		// The callback may clear this timer (freeing its record), so it runs from a local copy.
		FTimerDelegate Delegate = std::move(Data->Delegate);
		for (int64 Call = 0; Call < CallCount; ++Call)
		{
			if (!Delegate.ExecuteIfBound()) break;
			const FTimerData* Now = Impl->Find(Id);
			if (!Now || Now->Status != ETimerStatus::Executing) break;
		}
		FTimerData* After = Impl->Find(Id);
		// ClearAllTimers from a callback empties the heap under us.
		const bool bFrontIsOurs = !Heap.empty() && Heap.front().Id == Id && Heap.front().Serial == Top.Serial;
		if (!bFrontIsOurs)
		{
			if (After) After->Delegate = std::move(Delegate);
			continue;
		}
		const bool bReschedule = After && After->Status == ETimerStatus::Executing && !(Delegate.HasOwner() && !Delegate.GetUObject());
		if (bReschedule)
		{
			// Still at the front of the heap: move its entry down to its new due time.
			After->Delegate = std::move(Delegate);
			After->Status = ETimerStatus::Active;
			After->ScheduleSerial = ++Impl->NextSerial;
			Heap.front() = {After->ExpireTime, After->Order, Id, After->ScheduleSerial};
			Impl->SiftDownFront();
			++Impl->NumScheduled;
			continue;
		}
		std::pop_heap(Heap.begin(), Heap.end(), FHeapLater());
		Heap.pop_back();
		if (!After) continue;
		if (Delegate.HasOwner() && !Delegate.GetUObject())
		{
			Impl->Free(Id);
			continue;
		}
		// Paused (or made pending) by its callback: it keeps its record and its delegate.
		After->Delegate = std::move(Delegate);
	}

	bInTick = false;
	TArray<uint64> Pending;
	Pending.swap(Impl->PendingIds);
	for (uint64 Id : Pending)
	{
		FTimerData* Data = Impl->Find(Id);
		if (!Data || Data->Status != ETimerStatus::Pending) continue;
		Data->Status = ETimerStatus::Active;
		Schedule(Id, *Data);
	}
	MaybeRebuildHeap();
}
