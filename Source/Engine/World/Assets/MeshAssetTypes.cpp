/*
 * Stores material slots and does the index and name lookups that the mesh classes share.
 */
#include "Engine/World/Assets/MeshAssetTypes.h"

void FMeshMaterialSlot::Serialize(FArchive& Ar)
{
	Ar << SlotName;
	// The path travels as text; loading rebuilds the soft pointer from it. A Material given by
	// code is not written.
	FString Path = MaterialPath.ToString();
	Ar << Path;
	if (Ar.IsLoading()) MaterialPath = TSoftObjectPtr<UMaterialInterface>(FSoftObjectPath(Path));
}

namespace MeshAssetUtil
{
	UMaterialInterface* GetSlotMaterial(const TArray<FMeshMaterialSlot>& Slots, int32 Index)
	{
		return Index >= 0 && Index < static_cast<int32>(Slots.size()) ? Slots[Index].GetMaterial() : nullptr;
	}

	// The first of several equal names wins, and None finds nothing, even an unnamed slot.
	int32 FindSlot(const TArray<FMeshMaterialSlot>& Slots, FName SlotName)
	{
		if (SlotName.IsNone()) return INDEX_NONE;
		for (int32 Index = 0; Index < static_cast<int32>(Slots.size()); ++Index)
			if (Slots[Index].SlotName == SlotName) return Index;
		return INDEX_NONE;
	}

	// The result points into the array, so it must not outlive a change to it.
	const FMeshSocket* FindSocket(const TArray<FMeshSocket>& Sockets, FName SocketName)
	{
		if (SocketName.IsNone()) return nullptr;
		for (const FMeshSocket& Socket : Sockets)
			if (Socket.SocketName == SocketName) return &Socket;
		return nullptr;
	}
}
