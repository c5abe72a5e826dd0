#pragma once
// A static mesh asset: its material slots (name and default material) and named sockets.
#include "Engine/Core/Math.h"
#include "Engine/World/Assets/AssetObject.h"
#include "Engine/World/Materials/MaterialInterface.h"

class UStaticMesh : public UAssetObject
{
	VORN_CLASS(UStaticMesh, UAssetObject)

public:
	TArray<FMeshMaterialSlot> MaterialSlots;
	// Socket transforms relative to the mesh.
	TMap<FName, FTransform> Sockets;

	int32 GetNumMaterialSlots() const { return static_cast<int32>(MaterialSlots.size()); }
	UMaterialInterface* GetMaterial(int32 Index) const;
	int32 GetMaterialIndex(FName SlotName) const;
};
