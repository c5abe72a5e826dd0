#pragma once
// The subsystems of one outer: creates every registered subclass of a base class that agrees to be
// created, initialises them (dependencies first), finds them by class and deinitialises them in reverse.
#include "Engine/World/Subsystem.h"

class FSubsystemCollectionBase
{
public:
	explicit FSubsystemCollectionBase(UClass* InBaseClass) : BaseClass(InBaseClass) {}
	FSubsystemCollectionBase(const FSubsystemCollectionBase&) = delete;
	FSubsystemCollectionBase& operator=(const FSubsystemCollectionBase&) = delete;

	void Initialize(UObject* NewOuter);
	void Deinitialize();
	bool IsInitialized() const { return Outer != nullptr; }

	// Creates and initialises the subsystem of that class now, if it is one this collection makes.
	USubsystem* InitializeDependency(UClass* SubsystemClass);
	template <class T> T* InitializeDependency() { return static_cast<T*>(InitializeDependency(T::StaticClass())); }

	// The subsystem of exactly that class, else the first one derived from it. A class asked for lately
	// is answered from a small table kept in place, without a call or a hash.
	USubsystem* GetSubsystemInternal(const UClass* SubsystemClass) const
	{
		const FRecent& Recent = RecentlyFound[RecentSlotOf(SubsystemClass)];
		if (Recent.Class == SubsystemClass) return Recent.Subsystem;
		return FindSubsystem(SubsystemClass);
	}
	// In initialisation order.
	const TArray<USubsystem*>& GetSubsystems() const { return Subsystems; }

private:
	// One class and what it found; an empty slot holds the null class, which finds nothing.
	struct FRecent
	{
		const UClass* Class = nullptr;
		USubsystem* Subsystem = nullptr;
	};
	static constexpr size_t NumRecentSlots = 16;
	static size_t RecentSlotOf(const UClass* Class)
	{
		const uintptr_t Bits = reinterpret_cast<uintptr_t>(Class);
		return ((Bits >> 4) ^ (Bits >> 10)) & (NumRecentSlots - 1);
	}
	USubsystem* FindSubsystem(const UClass* SubsystemClass) const;
	// Forgets every answer found: the set of subsystems changed.
	void ForgetFound();
	USubsystem* AddAndInitialize(UClass* SubsystemClass);
	UClass* BaseClass;
	UObject* Outer = nullptr;
	TArray<USubsystem*> Subsystems;
	TArray<UClass*> InProgress;
	// What each class asked for found (null included): units ask for the same few subsystems thousands
	// of times a frame. Forgotten whenever the set of subsystems changes.
	mutable TMap<const UClass*, USubsystem*> FoundByClass;
	mutable FRecent RecentlyFound[NumRecentSlots];
};
