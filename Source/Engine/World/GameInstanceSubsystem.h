#pragma once
// A subsystem that lives as long as the game instance, so it survives map travel (worlds come and go,
// the instance stays).
#include "Engine/World/Subsystem.h"

class UGameInstance;

class UGameInstanceSubsystem : public USubsystem
{
	VORN_CLASS(UGameInstanceSubsystem, USubsystem)

public:
	UGameInstance* GetGameInstance() const;
	// The game instance's current world; null between worlds.
	UWorld* GetWorld() const override;
};
