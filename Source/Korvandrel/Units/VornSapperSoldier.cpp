// The Engineer's soldier: its repair pulse starts with play.
#include "Korvandrel/Units/VornSapperSoldier.h"

VORN_IMPLEMENT_CLASS(AVornSapperSoldier)

AVornSapperSoldier::AVornSapperSoldier()
{
	DisplayName = "Sapador";
	AppendGear({"SK_Backpack", "SK_Leg_Guard_L", "SK_Leg_Guard_R"});
}

void AVornSapperSoldier::BeginPlay()
{
	Super::BeginPlay();
	StartSupportPulse(&AVornUnitBase::RepairPulse);
}
