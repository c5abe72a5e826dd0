/*
 * Names the ward drone and gives it a 360-second battery.
 */
#include "Korvandrel/Units/VornObserverWard.h"

VORN_IMPLEMENT_CLASS(AVornObserverWard)

AVornObserverWard::AVornObserverWard()
{
	DisplayName = "Drone Observador";
	BatterySeconds = 360.f;
}
