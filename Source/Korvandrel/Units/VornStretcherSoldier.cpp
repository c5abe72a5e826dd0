// The Medic's soldier: its heal pulse starts with play.
#include "Korvandrel/Units/VornStretcherSoldier.h"

VORN_IMPLEMENT_CLASS(AVornStretcherSoldier)

AVornStretcherSoldier::AVornStretcherSoldier()
{
	DisplayName = "Padioleiro";
	AppendGear({"SK_Backpack", "SK_Shoulder_Pouches"});
}

void AVornStretcherSoldier::BeginPlay()
{
	Super::BeginPlay();
	StartSupportPulse(&AVornUnitBase::HealPulse);
}
