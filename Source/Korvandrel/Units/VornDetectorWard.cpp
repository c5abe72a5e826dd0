/*
 * The constructor gives a ward drone its own battery time and equal day and night sight, and
 * switches on revealing of invisible units.
 */
#include "Korvandrel/Units/VornDetectorWard.h"

#include "Korvandrel/Vision/VornVisionComponent.h"

VORN_IMPLEMENT_CLASS(AVornDetectorWard)

AVornDetectorWard::AVornDetectorWard()
{
	DisplayName = "Drone Detector";
	BatterySeconds = 420.f;
	Stats.VisionRadiusDay = 900.f;
	Stats.VisionRadiusNight = 900.f;
	if (UVornVisionComponent* Vision = GetVision()) Vision->bRevealsInvisible = true;
}
