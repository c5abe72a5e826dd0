/*
 * Stores whether the world's post-process look is on and the yaw its sun is turned by, for worlds
 * that are not on a dedicated server.
 */
#include "Korvandrel/Core/VornWorldLookSubsystem.h"

#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(UVornWorldLookSubsystem)

UVornWorldLookSubsystem* UVornWorldLookSubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World || World->IsDedicatedServer()) return nullptr;
	return World->GetSubsystem<UVornWorldLookSubsystem>();
}

void UVornWorldLookSubsystem::SetLookEnabled(bool bOn)
{
	bLookEnabled = bOn;
	VORN_LOG(LogVorn, Log, "Visual: pos-processo do jogo %s", bOn ? "ligado" : "desligado");
}

// While the setting is off the call is ignored and the last stored yaw stays.
void UVornWorldLookSubsystem::RotateSunWithView(float Yaw)
{
	if (!UVornGameSettings::Get()->bSunFollowsView) return;
	SunViewYaw = Yaw;
}
