#pragma once
// A static mesh asset: its material slots (name and default material) and named sockets.
#include "Engine/World/Assets/AssetObject.h"
#include "Engine/World/Assets/MeshAssetTypes.h"

class UStaticMesh : public UAssetObject
{
	VORN_CLASS(UStaticMesh, UAssetObject)

public:
	TArray<FMeshMaterialSlot> MaterialSlots;
	// Relative to the mesh.
	TArray<FMeshSocket> Sockets;
	// The mesh's bounding box relative to the mesh: its centre and half size on each local axis (zero
	// when content does not say).
	FVector BoundsOrigin = FVector::ZeroVector;
	FVector BoxExtent = FVector::ZeroVector;

	int32 GetNumMaterialSlots() const { return static_cast<int32>(MaterialSlots.size()); }
	UMaterialInterface* GetMaterial(int32 Index) const { return MeshAssetUtil::GetSlotMaterial(MaterialSlots, Index); }
	int32 GetMaterialIndex(FName SlotName) const { return MeshAssetUtil::FindSlot(MaterialSlots, SlotName); }
	const FMeshSocket* FindSocket(FName SocketName) const { return MeshAssetUtil::FindSocket(Sockets, SocketName); }
};
