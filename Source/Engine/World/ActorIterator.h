#pragma once
// Iteration over a world's actors of a class, in spawn order, skipping actors being destroyed:
//   for (TActorIterator<AVornUnitBase> It(World); It; ++It) { AVornUnitBase* Unit = *It; ... }
//   for (AVornUnitBase* Unit : TActorRange<AVornUnitBase>(World)) { ... }
// Actors spawned while iterating are not visited; actors destroyed while iterating are skipped.
#include "Engine/World/World.h"

template <class T = AActor> class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* InWorld, const UClass* InClass = T::StaticClass())
		: World(InWorld), Class(InClass ? InClass : T::StaticClass())
	{
		if (World)
		{
			World->AddActorIterator();
			List = &World->GetActorListForIteration(Class);
			End = static_cast<int32>(List->size());
		}
		Index = -1;
		Advance();
	}
	TActorIterator(const TActorIterator& Other)
		: World(Other.World), Class(Other.Class), List(Other.List), Index(Other.Index), End(Other.End), Current(Other.Current)
	{
		if (World) World->AddActorIterator();
	}
	TActorIterator& operator=(const TActorIterator&) = delete;
	~TActorIterator()
	{
		if (World) World->RemoveActorIterator();
	}

	explicit operator bool() const { return Current != nullptr; }
	T* operator*() const { return Current; }
	T* operator->() const { return Current; }
	TActorIterator& operator++()
	{
		Advance();
		return *this;
	}

private:
	void Advance()
	{
		Current = nullptr;
		if (!List) return;
		// The class's own list: every actor in it is of the class.
		while (++Index < End && Index < static_cast<int32>(List->size()))
		{
			AActor* Actor = (*List)[Index];
			if (Actor && !Actor->IsActorBeingDestroyed())
			{
				Current = static_cast<T*>(Actor);
				return;
			}
		}
	}

	const UWorld* World;
	const UClass* Class;
	const TArray<AActor*>* List = nullptr;
	int32 Index = -1;
	int32 End = 0;
	T* Current = nullptr;

};

template <class T = AActor> class TActorRange
{
public:
	explicit TActorRange(const UWorld* InWorld, const UClass* InClass = T::StaticClass()) : World(InWorld), Class(InClass) {}

	class FIterator
	{
	public:
		explicit FIterator(const UWorld* InWorld, const UClass* InClass) : It(InWorld, InClass) {}
		FIterator() : It(nullptr) {}
		T* operator*() const { return *It; }
		FIterator& operator++()
		{
			++It;
			return *this;
		}
		bool operator!=(const FIterator& Other) const { return static_cast<bool>(It) != static_cast<bool>(Other.It); }

	private:
		TActorIterator<T> It;
	};

	FIterator begin() const { return FIterator(World, Class); }
	FIterator end() const { return FIterator(); }

private:
	const UWorld* World;
	const UClass* Class;
};
