#include "Engine/World/Assets/StaticMesh.h"

VORN_IMPLEMENT_CLASS(UStaticMesh)

UMaterialInterface* UStaticMesh::GetMaterial(int32 Index) const
{
	return Index >= 0 && Index < GetNumMaterialSlots() ? MaterialSlots[Index].Material.Get() : nullptr;
}

int32 UStaticMesh::GetMaterialIndex(FName SlotName) const
{
	for (int32 Index = 0; Index < GetNumMaterialSlots(); ++Index)
		if (MaterialSlots[Index].SlotName == SlotName) return Index;
	return INDEX_NONE;
}
