#pragma once
// Records that mesh assets list: material slots and sockets. Both have a text form, so the content
// manifest can describe them ({"SlotName": "Team", "Material": "/Game/Materials/M_Team"}).
#include "Engine/Core/Archive.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Materials/MaterialInterface.h"

struct FMeshMaterialSlot
{
	FName SlotName;
	// The slot's material in content; loaded when first asked for.
	TSoftObjectPtr<UMaterialInterface> MaterialPath;
	// A material given by code; wins over the path.
	TObjectPtr<UMaterialInterface> Material;

	FMeshMaterialSlot() = default;
	FMeshMaterialSlot(FName InSlotName, UMaterialInterface* InMaterial) : SlotName(InSlotName), Material(InMaterial) {}

	UMaterialInterface* GetMaterial() const
	{
		if (UMaterialInterface* Given = Material.Get()) return Given;
		return MaterialPath.IsNull() ? nullptr : MaterialPath.LoadSynchronous();
	}
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("SlotName", SlotName);
		Visit("Material", MaterialPath);
	}
	void Serialize(FArchive& Ar);
};

struct FMeshSocket
{
	FName SocketName;
	FVector RelativeLocation = FVector::ZeroVector;
	FRotator RelativeRotation = FRotator::ZeroRotator;
	FVector RelativeScale = FVector::OneVector;

	FMeshSocket() = default;
	FMeshSocket(FName InName, const FVector& InLocation, const FRotator& InRotation = FRotator::ZeroRotator)
		: SocketName(InName), RelativeLocation(InLocation), RelativeRotation(InRotation) {}

	FTransform GetTransform() const { return FTransform(RelativeRotation, RelativeLocation, RelativeScale); }
	template <class V> void VisitConfigFields(V&& Visit)
	{
		Visit("SocketName", SocketName);
		Visit("RelativeLocation", RelativeLocation);
		Visit("RelativeRotation", RelativeRotation);
		Visit("RelativeScale", RelativeScale);
	}
	void Serialize(FArchive& Ar)
	{
		Ar << SocketName << RelativeLocation << RelativeRotation << RelativeScale;
	}
	bool operator==(const FMeshSocket& O) const
	{
		return SocketName == O.SocketName && RelativeLocation == O.RelativeLocation && RelativeRotation == O.RelativeRotation && RelativeScale == O.RelativeScale;
	}
};

namespace MeshAssetUtil
{
	UMaterialInterface* GetSlotMaterial(const TArray<FMeshMaterialSlot>& Slots, int32 Index);
	int32 FindSlot(const TArray<FMeshMaterialSlot>& Slots, FName SlotName);
	const FMeshSocket* FindSocket(const TArray<FMeshSocket>& Sockets, FName SocketName);
}
