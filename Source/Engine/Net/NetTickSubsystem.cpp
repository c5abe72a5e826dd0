#include "Engine/Net/NetTickSubsystem.h"

#include "Engine/Net/NetDriver.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UNetTickSubsystem)

void UNetTickSubsystem::Tick(float DeltaTime)
{
	if (UNetDriver* Driver = UNetDriver::FindForWorld(GetWorld())) Driver->Tick(DeltaTime);
}

void UNetTickSubsystem::Deinitialize()
{
	// The world goes; its driver (which may outlive it, as across travel) lets go of it.
	if (UNetDriver* Driver = UNetDriver::FindForWorld(GetWorld())) Driver->SetWorld(nullptr);
	Super::Deinitialize();
}
