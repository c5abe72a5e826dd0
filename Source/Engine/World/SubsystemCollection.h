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

	// The subsystem of exactly that class, else the first one derived from it.
	USubsystem* GetSubsystemInternal(const UClass* SubsystemClass) const;
	// In initialisation order.
	const TArray<USubsystem*>& GetSubsystems() const { return Subsystems; }

private:
	USubsystem* AddAndInitialize(UClass* SubsystemClass);
	UClass* BaseClass;
	UObject* Outer = nullptr;
	TArray<USubsystem*> Subsystems;
	TArray<UClass*> InProgress;
	// What each class asked for found (null included): units ask for the same few subsystems thousands
	// of times a frame. Forgotten whenever the set of subsystems changes.
	mutable TMap<const UClass*, USubsystem*> FoundByClass;
};
