// The Sniper's soldier: far sight from the air.
#include "Korvandrel/Units/VornSpotterSoldier.h"

#include "Korvandrel/Vision/VornVisionComponent.h"

VORN_IMPLEMENT_CLASS(AVornSpotterSoldier)

AVornSpotterSoldier::AVornSpotterSoldier()
{
	DisplayName = "Observador";
	AppendGear({"SK_Helmet_Scope", "SK_Glass"});
	Stats.VisionRadiusDay = 2100.f;
	Stats.VisionRadiusNight = 1100.f;
	if (VisionComponent) VisionComponent->bFlying = true;
}
