#pragma once
// A component showing a static mesh asset.
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/World/Components/MeshComponent.h"

class UStaticMesh;

class UStaticMeshComponent : public UMeshComponent
{
	VORN_CLASS(UStaticMeshComponent, UMeshComponent)

public:
	// False when the mesh was already the one set.
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);
	UStaticMesh* GetStaticMesh() const;
	// Path of the mesh asset; null path without a mesh.
	FSoftObjectPath GetStaticMeshPath() const;

	// Sockets of the mesh asset.
	FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const override;
	bool DoesSocketExist(FName InSocketName) const override;
	TArray<FName> GetAllSocketNames() const override;

protected:
	const TArray<FMeshMaterialSlot>* GetMeshMaterialSlots() const override;

private:
	TObjectPtr<UStaticMesh> StaticMesh;
};
