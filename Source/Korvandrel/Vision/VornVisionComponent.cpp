#include "Korvandrel/Vision/VornVisionComponent.h"

#include "Korvandrel/Vision/VornVisionSubsystem.h"

VORN_IMPLEMENT_CLASS(UVornVisionComponent)

UVornVisionComponent::UVornVisionComponent() = default;

void UVornVisionComponent::BeginPlay()
{
	Super::BeginPlay();
	if (UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this)) Vision->RegisterSource(this);
}

void UVornVisionComponent::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	if (UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this)) Vision->UnregisterSource(this);
	Super::EndPlay(EndPlayReason);
}
