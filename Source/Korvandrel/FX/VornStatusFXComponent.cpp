/*
 * Counts a unit's deploy and level-up effects and keeps the colour and length of the last deploy,
 * changing nothing on a dedicated server or without a world.
 */
#include "Korvandrel/FX/VornStatusFXComponent.h"

#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UVornStatusFXComponent)

UVornStatusFXComponent::UVornStatusFXComponent() = default;

void UVornStatusFXComponent::PlayDeployFX(const FLinearColor& Colour, float Seconds)
{
	const UWorld* World = GetWorld();
	if (!World || World->IsDedicatedServer() || Seconds <= 0.f) return;
	++DeployFXCount;
	LastDeployColour = Colour;
	LastDeploySeconds = Seconds;
}

void UVornStatusFXComponent::PlayLevelUp()
{
	const UWorld* World = GetWorld();
	if (!World || World->IsDedicatedServer()) return;
	++LevelUpCount;
}
