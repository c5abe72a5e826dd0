/*
 * Ties the game instance subsystems to Init and Shutdown and keeps a weak reference to the current
 * world, so it does not keep that world alive.
 */
#include "Engine/World/GameInstance.h"

#include "Engine/World/GameInstanceSubsystem.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UGameInstance)

UGameInstance::UGameInstance() : Subsystems(UGameInstanceSubsystem::StaticClass()) {}

UGameInstance::~UGameInstance() = default;

void UGameInstance::Init()
{
	if (bInitialized || IsTemplate()) return;
	// Set before the subsystems start, so an Init call made by one of them returns at once.
	bInitialized = true;
	Subsystems.Initialize(this);
}

void UGameInstance::Shutdown()
{
	if (!bInitialized) return;
	Subsystems.Deinitialize();
	bInitialized = false;
}

UWorld* UGameInstance::GetWorld() const
{
	return CurrentWorld.Get();
}

void UGameInstance::SetWorld(UWorld* NewWorld)
{
	CurrentWorld = NewWorld;
}

void UGameInstance::ClearWorld(const UWorld* OldWorld)
{
	// A late call for an old world must not clear its successor.
	if (CurrentWorld.Get() == OldWorld) CurrentWorld.Reset();
}

UGameInstanceSubsystem* UGameInstance::GetSubsystemBase(const UClass* SubsystemClass) const
{
	return static_cast<UGameInstanceSubsystem*>(Subsystems.GetSubsystemInternal(SubsystemClass));
}
