// The unit's ground: the terrain speed factor, sinking into water with its ripple and splash, and the
// optional turn statistics.
#include "Korvandrel/Units/VornUnitBase.h"

void AVornUnitBase::UpdateTerrainSpeed() {}
void AVornUnitBase::UpdateWaterDepth() {}
void AVornUnitBase::UpdateWaterRipple(float) {}
void AVornUnitBase::UpdateTurnStats() {}
