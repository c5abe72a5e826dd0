#include "Engine/World/Assets/SkeletalMesh.h"

#include "Engine/World/Assets/PhysicsAsset.h"

VORN_IMPLEMENT_CLASS(USkeletalMesh)

UMaterialInterface* USkeletalMesh::GetMaterial(int32 Index) const
{
	return Index >= 0 && Index < GetNumMaterialSlots() ? MaterialSlots[Index].Material.Get() : nullptr;
}

int32 USkeletalMesh::GetMaterialIndex(FName SlotName) const
{
	for (int32 Index = 0; Index < GetNumMaterialSlots(); ++Index)
		if (MaterialSlots[Index].SlotName == SlotName) return Index;
	return INDEX_NONE;
}
