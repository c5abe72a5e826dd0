/*
 * Marks units of the cloud's own team as in smoke on each pulse, and keeps dust puffs rising over
 * its radius as the visual.
 */
#include "Korvandrel/Abilities/Zones/VornSmokeCloud.h"

#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/FX/VornTracerLibrary.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(AVornSmokeCloud)

namespace
{
	constexpr int32 InitialPuffs = 5;
	constexpr float PuffSeconds = 0.3f;
}

void AVornSmokeCloud::Pulse()
{
	// Without this, a teamless cloud would match teamless units in the comparison below.
	if (Team == EVornTeam::None) return;
	for (AVornUnitBase* Unit : FindUnitsInside())
		if (Unit->GetTeam() == Team)
			UVornEffectLibrary::ApplyTimedEffect(Unit, UGE_VornInSmoke::StaticClass(), PulseInterval * 2.5f, 0.f, nullptr);
}

FColor AVornSmokeCloud::GetZoneColor() const
{
	return FColor(189, 195, 199, 255);
}

FVornIndicatorStyle AVornSmokeCloud::GetIndicatorStyle() const
{
	FVornIndicatorStyle Style = Super::GetIndicatorStyle();
	Style.Color = FLinearColor(0.85f, 0.85f, 0.85f, 0.7f);
	Style.Fill = 0.04f;
	Style.Glow = 0.2f;
	return Style;
}

void AVornSmokeCloud::UpdateClientVisuals(float DeltaSeconds)
{
	if (!bInitialPuffsSpawned)
	{
		bInitialPuffsSpawned = true;
		for (int32 Puff = 0; Puff < InitialPuffs; ++Puff) UVornTracerLibrary::SpawnDustPuff(this, GetActorLocation(), Radius);
		// The interval for single puffs starts counting on the next call.
		return;
	}
	VisualElapsed += DeltaSeconds;
	if (VisualElapsed < PuffSeconds) return;
	VisualElapsed = 0.f;
	UVornTracerLibrary::SpawnDustPuff(this, GetActorLocation(), Radius);
}
