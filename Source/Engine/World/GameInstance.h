#pragma once
// The running game: created once at start-up, it outlives every world. Map travel replaces the world;
// the instance and its subsystems stay.
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/SubsystemCollection.h"

class UGameInstanceSubsystem;

class UGameInstance : public UObject
{
	VORN_CLASS(UGameInstance, UObject)

public:
	UGameInstance();
	~UGameInstance() override;

	// Creates the game instance subsystems. Safe to call once; later calls do nothing.
	virtual void Init();
	// Deinitialises the subsystems (reverse order).
	virtual void Shutdown();
	bool IsInitialized() const { return bInitialized; }

	// The current world; null between worlds.
	UWorld* GetWorld() const override;
	// Worlds created for this instance call it; the previous world is forgotten, not destroyed.
	void SetWorld(UWorld* NewWorld);
	// Forgets the world if it is the current one.
	void ClearWorld(const UWorld* OldWorld);

	template <class T> T* GetSubsystem() const { return static_cast<T*>(Subsystems.GetSubsystemInternal(T::StaticClass())); }
	UGameInstanceSubsystem* GetSubsystemBase(const UClass* SubsystemClass) const;
	const TArray<USubsystem*>& GetSubsystemArray() const { return Subsystems.GetSubsystems(); }

private:
	FSubsystemCollectionBase Subsystems;
	TWeakObjectPtr<UWorld> CurrentWorld;
	bool bInitialized = false;
};
