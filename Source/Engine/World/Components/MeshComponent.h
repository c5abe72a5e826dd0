#pragma once
// A primitive drawn from a mesh asset: the mesh gives the material slots and their defaults, and the
// component keeps per-slot overrides.
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/Assets/MeshAssetTypes.h"

class UMeshComponent : public UPrimitiveComponent
{
	VORN_CLASS(UMeshComponent, UPrimitiveComponent)

public:
	// As many slots as the mesh has, or as many overrides were set when that is more.
	int32 GetNumMaterials() const override;
	// The override of the slot, else the mesh's material.
	UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override;
	int32 GetMaterialIndex(FName MaterialSlotName) const override;
	TArray<FName> GetMaterialSlotNames() const override;
	// Drops every override, so the mesh's own materials show again.
	void EmptyOverrideMaterials();
	const TArray<TObjectPtr<UMaterialInterface>>& GetOverrideMaterials() const { return OverrideMaterials; }

protected:
	// The mesh's slots; null when no mesh is set.
	virtual const TArray<FMeshMaterialSlot>* GetMeshMaterialSlots() const { return nullptr; }

private:
	TArray<TObjectPtr<UMaterialInterface>> OverrideMaterials;
};
