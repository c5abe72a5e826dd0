/*
 * Resolves materials from two layers: the overrides kept here and the slots GetMeshMaterialSlots
 * supplies. Reads by index try the override first and fall back to the mesh. Names come from the
 * mesh alone, so an override set past the mesh's slots can be reached by index but not by name.
 */
#include "Engine/World/Components/MeshComponent.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UMeshComponent)

namespace
{
	// Materials may be set before a mesh arrives (or beyond its slots); a slot past both counts is refused.
	constexpr int32 MaxMaterialSlots = 256;
}

int32 UMeshComponent::GetNumMaterials() const
{
	const TArray<FMeshMaterialSlot>* Slots = GetMeshMaterialSlots();
	const int32 MeshCount = Slots ? static_cast<int32>(Slots->size()) : 0;
	// A mesh of 2 slots with an override set at index 4 counts 5.
	return std::max(MeshCount, static_cast<int32>(OverrideMaterials.size()));
}

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (ElementIndex < 0) return nullptr;
	// A null override falls through to the mesh, so setting null on a slot brings its default
	// back.
	if (ElementIndex < static_cast<int32>(OverrideMaterials.size()))
		if (UMaterialInterface* Override = OverrideMaterials[ElementIndex].Get()) return Override;
	const TArray<FMeshMaterialSlot>* Slots = GetMeshMaterialSlots();
	if (Slots && ElementIndex < static_cast<int32>(Slots->size())) return (*Slots)[ElementIndex].GetMaterial();
	return nullptr;
}

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0 || ElementIndex >= MaxMaterialSlots) return;
	// Slots skipped by the growth hold null, which GetMaterial reads as no override.
	if (ElementIndex >= static_cast<int32>(OverrideMaterials.size())) OverrideMaterials.resize(ElementIndex + 1);
	OverrideMaterials[ElementIndex] = Material;
}

int32 UMeshComponent::GetMaterialIndex(FName MaterialSlotName) const
{
	const TArray<FMeshMaterialSlot>* Slots = GetMeshMaterialSlots();
	return Slots ? MeshAssetUtil::FindSlot(*Slots, MaterialSlotName) : INDEX_NONE;
}

TArray<FName> UMeshComponent::GetMaterialSlotNames() const
{
	TArray<FName> Names;
	if (const TArray<FMeshMaterialSlot>* Slots = GetMeshMaterialSlots())
		for (const FMeshMaterialSlot& Slot : *Slots) Names.push_back(Slot.SlotName);
	return Names;
}

void UMeshComponent::EmptyOverrideMaterials()
{
	OverrideMaterials.clear();
}
