// How a unit's death looks on every machine that renders: the fall, the ragdoll, the dropped weapon,
// the corpse that dissolves or is thrown, and the destruction of buildings.
#include "Korvandrel/Units/VornUnitBase.h"

#include "Engine/World/World.h"

void AVornUnitBase::UpdateMeshPlacement() {}
void AVornUnitBase::StartDeathPresentation() {}
bool AVornUnitBase::PlayDeathPresentation() { return false; }
void AVornUnitBase::ResetCorpseState() {}
void AVornUnitBase::DropWeapon() {}
void AVornUnitBase::WeaponDropStep() {}
void AVornUnitBase::ReturnWeaponToHand() {}
void AVornUnitBase::StartCorpseDissolve() {}
void AVornUnitBase::SetCorpseDissolve(float) {}
void AVornUnitBase::DisableCorpseShadows() {}
bool AVornUnitBase::ThrowCorpse() { return false; }
void AVornUnitBase::CorpseThrowStep() {}
void AVornUnitBase::PlayStructureDestruction() { LocalDeathTime = static_cast<float>(GetWorld()->GetTimeSeconds()); }
