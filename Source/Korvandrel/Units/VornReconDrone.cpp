/*
 * Configures a high-flying thermal drone and, on the server, marks nearby enemies at a fixed
 * period. Tick accumulates time and then applies short marks, so a unit that leaves the radius
 * loses its mark soon after without any explicit removal.
 */
#include "Korvandrel/Units/VornReconDrone.h"

#include "Engine/Object/Property.h"
#include "Korvandrel/Abilities/VornEffectLibrary.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameplayTags.h"

VORN_IMPLEMENT_CLASS(AVornReconDrone)

VORN_BEGIN_PROPERTIES(AVornReconDrone)
	VORN_PROPERTY(RevealRadius);
	VORN_PROPERTY(bMarksEnemies);
VORN_END_PROPERTIES()

namespace
{
	// Marks last a little longer than the period, so a unit near the drone stays marked without a gap.
	constexpr float MarkPeriodSeconds = 0.5f;
	constexpr float MarkSeconds = 0.7f;
}

AVornReconDrone::AVornReconDrone()
{
	DisplayName = "Drone de reconhecimento";
	BatterySeconds = 10.f;
	FlightAltitude = 500.f;
	bHasThermal = true;
	if (UVornVisionComponent* Vision = GetVision()) Vision->bThermal = true;
	Stats.MaxHealth = 120.f;
	Stats.MoveSpeed = 900.f;
	Stats.VisionRadiusDay = 700.f;
	Stats.VisionRadiusNight = 700.f;
}

void AVornReconDrone::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!HasAuthority() || bIsDead || !bMarksEnemies) return;
	MarkTimer += DeltaSeconds;
	if (MarkTimer < MarkPeriodSeconds) return;
	// The timer restarts from zero, so time beyond the period is dropped. Marks outlast the period
	// by 0.2 seconds, which covers that delay at ordinary frame rates.
	MarkTimer = 0.f;
	AVornUnitBase* Source = LaunchedBy.Get();
	for (AVornUnitBase* Unit : UVornEffectLibrary::FindUnitsInRadius(this, GetActorLocation(), RevealRadius, this, EVornUnitFilter::Enemies, true, Team))
		if (!Unit->HasStateTag(TAG_State_InSmoke)) UVornEffectLibrary::ApplyMark(Unit, MarkSeconds, Source);
}
