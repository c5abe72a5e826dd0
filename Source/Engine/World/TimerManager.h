#pragma once
// Timers of a world: one-shot, looping, with a first delay, or for the next tick. Time runs with the
// world's game time (dilated, stopped while the world is paused).
//
// Rules a caller can count on:
// - Timers due in one Tick fire in order of their due time, then in the order they were set.
// - A looping timer that is late fires once per elapsed period, back to back in the same Tick, then is
//   due one period after its last missed due time (so a long frame of 1 s on a 0.25 s loop fires it 4 times).
// - A timer set (or unpaused) while Tick runs its callbacks is not fired in that Tick, even when it is
//   already due; SetTimerForNextTick from a callback therefore fires in the following Tick.
// - Callbacks may set, clear, pause and unpause any timer, their own included. Clearing or pausing a
//   looping timer inside its callback stops the remaining catch-up calls.
// - A timer bound to an object (a member function, or a lambda with an owner) never fires once that object
//   is destroyed; it is dropped instead.
// - During its own callback a one-shot timer is already finished: it is no longer active and its handle
//   may be reused to set it again.
#include "Engine/Object/WeakObjectPtr.h"

#include <functional>
#include <tuple>
#include <type_traits>

class FTimerHandle
{
public:
	FTimerHandle() = default;
	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }
	bool operator==(const FTimerHandle& O) const { return Handle == O.Handle; }
	bool operator!=(const FTimerHandle& O) const { return Handle != O.Handle; }
	FString ToString() const;
	uint64 GetHandleValue() const { return Handle; }

private:
	friend class FTimerManager;
	uint64 Handle = 0;
};

template <> struct std::hash<FTimerHandle>
{
	size_t operator()(const FTimerHandle& H) const noexcept { return std::hash<uint64>()(H.GetHandleValue()); }
};

// What a timer calls: a plain function, or a function that belongs to an object and is skipped once the
// object is gone.
class FTimerDelegate
{
public:
	FTimerDelegate() = default;

	// Method may belong to a base class of UserClass; Args are copied and passed on every call.
	template <class UserClass, class MethodClass, class... MethodArgs, class... Vars>
		requires std::is_base_of_v<MethodClass, UserClass>
	static FTimerDelegate CreateUObject(UserClass* Object, void (MethodClass::*Method)(MethodArgs...), Vars&&... Args)
	{
		FTimerDelegate D;
		D.BindUObject(Object, Method, std::forward<Vars>(Args)...);
		return D;
	}
	template <class UserClass, class MethodClass, class... MethodArgs, class... Vars>
		requires std::is_base_of_v<MethodClass, UserClass>
	static FTimerDelegate CreateUObject(const UserClass* Object, void (MethodClass::*Method)(MethodArgs...) const, Vars&&... Args)
	{
		FTimerDelegate D;
		D.BindUObject(Object, Method, std::forward<Vars>(Args)...);
		return D;
	}
	static FTimerDelegate CreateLambda(std::function<void()> Function)
	{
		FTimerDelegate D;
		D.BindLambda(std::move(Function));
		return D;
	}
	static FTimerDelegate CreateWeakLambda(const UObject* Owner, std::function<void()> Function)
	{
		FTimerDelegate D;
		D.BindWeakLambda(Owner, std::move(Function));
		return D;
	}

	template <class UserClass, class MethodClass, class... MethodArgs, class... Vars>
		requires std::is_base_of_v<MethodClass, UserClass>
	void BindUObject(UserClass* Object, void (MethodClass::*Method)(MethodArgs...), Vars&&... Args)
	{
		auto Bound = std::make_tuple(std::forward<Vars>(Args)...);
		BindWeakLambda(Object, [Object, Method, Bound]() mutable {
			std::apply([Object, Method](auto&... A) { (Object->*Method)(A...); }, Bound);
		});
	}
	template <class UserClass, class MethodClass, class... MethodArgs, class... Vars>
		requires std::is_base_of_v<MethodClass, UserClass>
	void BindUObject(const UserClass* Object, void (MethodClass::*Method)(MethodArgs...) const, Vars&&... Args)
	{
		auto Bound = std::make_tuple(std::forward<Vars>(Args)...);
		BindWeakLambda(Object, [Object, Method, Bound]() mutable {
			std::apply([Object, Method](auto&... A) { (Object->*Method)(A...); }, Bound);
		});
	}
	void BindLambda(std::function<void()> InFunction)
	{
		Function = std::move(InFunction);
		Owner.Reset();
		OwnerAddress = nullptr;
		bHasOwner = false;
	}
	void BindWeakLambda(const UObject* InOwner, std::function<void()> InFunction)
	{
		Function = std::move(InFunction);
		Owner = InOwner;
		OwnerAddress = InOwner;
		bHasOwner = InOwner != nullptr;
	}
	void Unbind() { *this = FTimerDelegate(); }

	bool IsBound() const { return static_cast<bool>(Function) && (!bHasOwner || Owner.IsValid()); }
	// The object the callback belongs to; null for plain functions and once the object is gone.
	UObject* GetUObject() const { return Owner.Get(); }
	bool HasOwner() const { return bHasOwner; }
	bool IsBoundToObject(const void* Object) const { return bHasOwner && Object && OwnerAddress == Object; }
	bool ExecuteIfBound() const
	{
		if (!IsBound()) return false;
		Function();
		return true;
	}

private:
	std::function<void()> Function;
	FWeakObjectPtr Owner;
	const void* OwnerAddress = nullptr;
	bool bHasOwner = false;
};

class FTimerManager
{
public:
	FTimerManager();
	~FTimerManager();
	FTimerManager(const FTimerManager&) = delete;
	FTimerManager& operator=(const FTimerManager&) = delete;

	// Arms the timer of InOutHandle (an existing timer of that handle is cleared first). The first call
	// comes after InFirstDelay when it is 0 or more, else after InRate; a looping timer then repeats every
	// InRate. A rate of 0 or less only clears the timer and invalidates the handle.
	void SetTimer(FTimerHandle& InOutHandle, const FTimerDelegate& InDelegate, float InRate, bool InbLoop, float InFirstDelay = -1.f);
	void SetTimer(FTimerHandle& InOutHandle, std::function<void()> Callback, float InRate, bool InbLoop, float InFirstDelay = -1.f);
	// A lambda that belongs to Owner: skipped (and the timer dropped) once Owner is destroyed.
	void SetTimer(FTimerHandle& InOutHandle, const UObject* Owner, std::function<void()> Callback, float InRate, bool InbLoop, float InFirstDelay = -1.f);
	// The method may be one of a base class (&AActor::Destroy on a derived actor).
	template <class UserClass>
	void SetTimer(FTimerHandle& InOutHandle, UserClass* Object, std::type_identity_t<void (UserClass::*)()> Method, float InRate, bool InbLoop = false, float InFirstDelay = -1.f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), InRate, InbLoop, InFirstDelay);
	}
	template <class UserClass>
	void SetTimer(FTimerHandle& InOutHandle, const UserClass* Object, std::type_identity_t<void (UserClass::*)() const> Method, float InRate, bool InbLoop = false, float InFirstDelay = -1.f)
	{
		SetTimer(InOutHandle, FTimerDelegate::CreateUObject(Object, Method), InRate, InbLoop, InFirstDelay);
	}

	// Fires once in the next Tick.
	FTimerHandle SetTimerForNextTick(const FTimerDelegate& InDelegate);
	FTimerHandle SetTimerForNextTick(std::function<void()> Callback);
	template <class UserClass> FTimerHandle SetTimerForNextTick(UserClass* Object, std::type_identity_t<void (UserClass::*)()> Method)
	{
		return SetTimerForNextTick(FTimerDelegate::CreateUObject(Object, Method));
	}

	// Removes the timer and invalidates the handle.
	void ClearTimer(FTimerHandle& InOutHandle);
	void ClearAllTimersForObject(const void* Object);
	void ClearAllTimers();
	void PauseTimer(FTimerHandle InHandle);
	void UnPauseTimer(FTimerHandle InHandle);

	// Set and not paused (a pending timer counts as active).
	bool IsTimerActive(FTimerHandle InHandle) const;
	bool IsTimerPaused(FTimerHandle InHandle) const;
	// Set while Tick ran callbacks and not yet scheduled.
	bool IsTimerPending(FTimerHandle InHandle) const;
	bool TimerExists(FTimerHandle InHandle) const;
	// -1 for a timer that does not exist.
	float GetTimerRate(FTimerHandle InHandle) const;
	// Seconds until the next call; -1 for a timer that does not exist.
	float GetTimerRemaining(FTimerHandle InHandle) const;
	// Seconds since the current wait began (the first delay, then each period); -1 when it does not exist.
	float GetTimerElapsed(FTimerHandle InHandle) const;

	void Tick(float DeltaTime);
	// Time this manager has advanced through Tick.
	double GetTime() const { return InternalTime; }
	int32 GetNumTimers() const;

private:
	struct FTimerData;
	struct FHeapEntry;
	struct FImpl;

	uint64 AddTimer(FTimerDelegate&& Delegate, double Rate, bool bLoop, double FirstWait);
	void Schedule(uint64 Id, FTimerData& Data);
	const FTimerData* FindTimer(FTimerHandle Handle) const;
	FTimerData* FindTimer(FTimerHandle Handle);
	void RemoveTimer(uint64 Id);
	void MaybeRebuildHeap();

	FImpl* Impl = nullptr;
	double InternalTime = 0.0;
	bool bInTick = false;
};
