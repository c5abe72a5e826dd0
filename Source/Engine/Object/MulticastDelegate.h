#pragma once
// A list of callbacks called together: attribute changes, tag count changes, ability and effect events.
// Callbacks that belong to an object (AddUObject, AddWeakLambda) are skipped once that object is gone.
// Broadcasting is safe against callbacks that add or remove callbacks: removed ones are not called any
// more, added ones are called from the next broadcast on.
#include "Engine/Object/WeakObjectPtr.h"

#include <functional>

class FDelegateHandle
{
public:
	FDelegateHandle() = default;
	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
	bool operator==(const FDelegateHandle& O) const { return Id == O.Id; }
	bool operator!=(const FDelegateHandle& O) const { return Id != O.Id; }
	uint64 GetId() const { return Id; }
	static FDelegateHandle Generate();

private:
	uint64 Id = 0;
};

template <class Signature> class TMulticastDelegate;

template <class... Args> class TMulticastDelegate<void(Args...)>
{
public:
	using FFunction = std::function<void(Args...)>;

	FDelegateHandle AddLambda(FFunction Function) { return AddEntry(std::move(Function), nullptr); }
	FDelegateHandle AddWeakLambda(const UObject* Owner, FFunction Function) { return AddEntry(std::move(Function), Owner); }
	template <class UserClass, class... MethodArgs> FDelegateHandle AddUObject(UserClass* Object, void (UserClass::*Method)(MethodArgs...))
	{
		return AddEntry([Object, Method](Args... A) { (Object->*Method)(A...); }, Object);
	}
	template <class UserClass, class... MethodArgs> FDelegateHandle AddUObject(const UserClass* Object, void (UserClass::*Method)(MethodArgs...) const)
	{
		return AddEntry([Object, Method](Args... A) { (Object->*Method)(A...); }, Object);
	}

	bool Remove(FDelegateHandle Handle)
	{
		for (FEntry& E : Entries)
			if (!E.bRemoved && E.Handle == Handle)
			{
				MarkRemoved(E);
				return true;
			}
		return false;
	}
	// Removes every callback that belongs to Object.
	void RemoveAll(const void* Object)
	{
		for (FEntry& E : Entries)
			if (!E.bRemoved && E.bHasOwner && E.OwnerAddress == Object) MarkRemoved(E);
	}
	void Clear()
	{
		for (FEntry& E : Entries)
			if (!E.bRemoved) MarkRemoved(E);
	}
	bool IsBound() const
	{
		for (const FEntry& E : Entries)
			if (E.IsLive()) return true;
		return false;
	}
	bool IsBoundToObject(const void* Object) const
	{
		for (const FEntry& E : Entries)
			if (E.IsLive() && E.bHasOwner && E.OwnerAddress == Object) return true;
		return false;
	}

	void Broadcast(Args... A) const
	{
		if (Entries.empty()) return;
		++BroadcastDepth;
		// Callbacks added during the broadcast sit past Count and wait for the next one.
		const size_t Count = Entries.size();
		for (size_t i = 0; i < Count; ++i)
		{
			if (!Entries[i].IsLive()) continue;
			// A copy: the callback may add entries and move the array.
			const FFunction Function = Entries[i].Function;
			Function(A...);
		}
		if (--BroadcastDepth == 0 && bNeedsCompaction) Compact();
	}

private:
	struct FEntry
	{
		FFunction Function;
		FWeakObjectPtr Owner;
		const void* OwnerAddress = nullptr;
		FDelegateHandle Handle;
		bool bHasOwner = false;
		bool bRemoved = false;
		bool IsLive() const { return !bRemoved && (!bHasOwner || Owner.IsValid()); }
	};

	FDelegateHandle AddEntry(FFunction Function, const UObject* Owner)
	{
		FEntry E;
		E.Function = std::move(Function);
		E.Owner = Owner;
		E.OwnerAddress = Owner;
		E.bHasOwner = Owner != nullptr;
		E.Handle = FDelegateHandle::Generate();
		Entries.push_back(std::move(E));
		return Entries.back().Handle;
	}
	void MarkRemoved(FEntry& E) const
	{
		E.bRemoved = true;
		if (BroadcastDepth > 0)
			bNeedsCompaction = true;
		else
			Compact();
	}
	void Compact() const
	{
		std::erase_if(Entries, [](const FEntry& E) { return E.bRemoved; });
		bNeedsCompaction = false;
	}

	mutable TArray<FEntry> Entries;
	mutable int32 BroadcastDepth = 0;
	mutable bool bNeedsCompaction = false;
};
