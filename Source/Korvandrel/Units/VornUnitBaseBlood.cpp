// Blood on every machine that renders: mists on hits, the spray of a fall, pools under corpses and the
// drops behind badly wounded soldiers.
#include "Korvandrel/Units/VornUnitBase.h"

void AVornUnitBase::SpawnBloodFX(int32, const FVector&) {}
void AVornUnitBase::SpawnBloodMist(const FVector&, const FVector&, bool, bool) {}
void AVornUnitBase::SpawnDeathBloodSpray(const FVector&) {}
void AVornUnitBase::SpawnBloodBurst(const FVector&, float, float, const FVector&, int32) {}
void AVornUnitBase::BloodDropStep() {}
