#include "Engine/Net/NetTickSubsystem.h"

#include "Engine/Net/NetDriver.h"
#include "Engine/Net/NetGameSubsystem.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UNetTickSubsystem)

void UNetTickSubsystem::Tick(float DeltaTime)
{
	UWorld* World = GetWorld();
	if (UNetDriver* Driver = UNetDriver::FindForWorld(World)) Driver->Tick(DeltaTime);
	if (UGameInstance* Instance = World ? World->GetGameInstance() : nullptr)
		if (UNetGameSubsystem* Network = Instance->GetSubsystem<UNetGameSubsystem>()) Network->TickJoiningDriver(World, DeltaTime);
}

void UNetTickSubsystem::Deinitialize()
{
	// The world goes; its driver (which may outlive it, as across travel) lets go of it.
	if (UNetDriver* Driver = UNetDriver::FindForWorld(GetWorld())) Driver->SetWorld(nullptr);
	Super::Deinitialize();
}
