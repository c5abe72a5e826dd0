#include "Korvandrel/Vision/VornVisionSubsystem.h"

#include "Engine/Framework/PlayerController.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornGameplayTags.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UVornVisionSubsystem)

UVornVisionSubsystem* UVornVisionSubsystem::Get(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	return World ? World->GetSubsystem<UVornVisionSubsystem>() : nullptr;
}

bool UVornVisionSubsystem::IsUnitVisibleToTeam(const AVornUnitBase* Unit, EVornTeam Team) const
{
	if (!Unit) return false;
	if (Team != EVornTeam::None && Unit->GetTeam() == Team) return true;
	if (Unit->IsStructure() || Unit->HasStateTag(TAG_State_Carrying_Intel)) return true;
	// Without the fog grid an enemy is seen only where fog of war is switched off.
	return !UVornGameSettings::Get()->bFogOfWarEnabled;
}

bool UVornVisionSubsystem::IsVisibleToTeam(const FVector& /*Point*/, EVornTeam /*Team*/) const
{
	return !UVornGameSettings::Get()->bFogOfWarEnabled;
}

EVornTeam UVornVisionSubsystem::GetLocalTeam() const
{
	const UWorld* World = GetWorld();
	if (!World) return EVornTeam::None;
	for (APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
	{
		if (!Controller->IsLocalController()) continue;
		const AVornPlayerState* PlayerState = Controller->GetPlayerState<AVornPlayerState>();
		return PlayerState ? PlayerState->GetTeam() : EVornTeam::None;
	}
	return EVornTeam::None;
}

float UVornVisionSubsystem::GetGroundHeightAt(const FVector& /*Location*/) const
{
	return 0.f;
}

void UVornVisionSubsystem::RegisterSource(UVornVisionComponent* Source)
{
	if (!Source) return;
	for (const TWeakObjectPtr<UVornVisionComponent>& Existing : Sources)
		if (Existing == Source) return;
	Sources.push_back(Source);
}

void UVornVisionSubsystem::UnregisterSource(UVornVisionComponent* Source)
{
	std::erase_if(Sources, [Source](const TWeakObjectPtr<UVornVisionComponent>& Existing) { return !Existing.IsValid() || Existing == Source; });
}

int32 UVornVisionSubsystem::GetNumSources() const
{
	return static_cast<int32>(std::count_if(Sources.begin(), Sources.end(), [](const auto& S) { return S.IsValid(); }));
}
