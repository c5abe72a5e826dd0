/*
 * Finds the game instance through the subsystem's outer, so a subsystem created under another
 * outer gets null from both getters.
 */
#include "Engine/World/GameInstanceSubsystem.h"

#include "Engine/World/GameInstance.h"

VORN_IMPLEMENT_CLASS(UGameInstanceSubsystem)

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}

UWorld* UGameInstanceSubsystem::GetWorld() const
{
	const UGameInstance* Instance = GetGameInstance();
	return Instance ? Instance->GetWorld() : nullptr;
}
