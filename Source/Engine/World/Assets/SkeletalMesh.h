#pragma once
// A skeletal mesh asset: material slots, named sockets (relative to the mesh in its bind pose) and the
// physics asset its ragdoll uses.
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/Assets/AssetObject.h"
#include "Engine/World/Assets/MeshAssetTypes.h"
#include "Engine/World/Assets/PhysicsAsset.h"

class USkeletalMesh : public UAssetObject
{
	VORN_CLASS(USkeletalMesh, UAssetObject)

public:
	TArray<FMeshMaterialSlot> MaterialSlots;
	TArray<FMeshSocket> Sockets;
	// The skeleton's bones in the bind pose, placed relative to the mesh; a body that draws nothing holds
	// that pose, so it is also where a bone is asked for.
	TArray<FMeshSocket> Bones;
	// The parent of each bone by index into Bones, INDEX_NONE for a root; a parent comes before its
	// children. Bones past the end of the list are roots.
	TArray<int32> BoneParents;
	TObjectPtr<UPhysicsAsset> PhysicsAsset;

	int32 GetNumMaterialSlots() const { return static_cast<int32>(MaterialSlots.size()); }
	UMaterialInterface* GetMaterial(int32 Index) const { return MeshAssetUtil::GetSlotMaterial(MaterialSlots, Index); }
	int32 GetMaterialIndex(FName SlotName) const { return MeshAssetUtil::FindSlot(MaterialSlots, SlotName); }
	const FMeshSocket* FindSocket(FName SocketName) const { return MeshAssetUtil::FindSocket(Sockets, SocketName); }
	const FMeshSocket* FindBone(FName BoneName) const { return MeshAssetUtil::FindSocket(Bones, BoneName); }
	UPhysicsAsset* GetPhysicsAsset() const { return PhysicsAsset.Get(); }
};
