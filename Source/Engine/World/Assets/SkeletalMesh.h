#pragma once
// A skeletal mesh asset: material slots, named sockets (relative to the mesh, as bound in its bind pose)
// and the physics asset its ragdoll uses.
#include "Engine/Core/Math.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/Assets/AssetObject.h"
#include "Engine/World/Materials/MaterialInterface.h"

class UPhysicsAsset;

class USkeletalMesh : public UAssetObject
{
	VORN_CLASS(USkeletalMesh, UAssetObject)

public:
	TArray<FMeshMaterialSlot> MaterialSlots;
	TMap<FName, FTransform> Sockets;
	TObjectPtr<UPhysicsAsset> PhysicsAsset;

	int32 GetNumMaterialSlots() const { return static_cast<int32>(MaterialSlots.size()); }
	UMaterialInterface* GetMaterial(int32 Index) const;
	int32 GetMaterialIndex(FName SlotName) const;
	bool HasSocket(FName SocketName) const { return Sockets.count(SocketName) != 0; }
	UPhysicsAsset* GetPhysicsAsset() const { return PhysicsAsset.Get(); }
};
