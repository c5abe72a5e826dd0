/*
 * Holds one static mesh asset and answers path, material slot and socket queries from it. Without
 * a mesh, the path and the socket list are empty, the slots are null, and socket transforms come
 * from the base class.
 */
#include "Engine/World/Components/StaticMeshComponent.h"

#include "Engine/World/Assets/StaticMesh.h"

VORN_IMPLEMENT_CLASS(UStaticMeshComponent)

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	// Setting the current mesh again changes nothing, and the result lets callers skip work that
	// follows a change.
	if (StaticMesh.Get() == NewMesh) return false;
	StaticMesh = NewMesh;
	return true;
}

UStaticMesh* UStaticMeshComponent::GetStaticMesh() const
{
	return StaticMesh.Get();
}

FSoftObjectPath UStaticMeshComponent::GetStaticMeshPath() const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	return Mesh ? Mesh->GetAssetPath() : FSoftObjectPath();
}

const TArray<FMeshMaterialSlot>* UStaticMeshComponent::GetMeshMaterialSlots() const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	// Points into the asset's own array, so it must not be kept beyond the mesh.
	return Mesh ? &Mesh->MaterialSlots : nullptr;
}

FTransform UStaticMeshComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	const FMeshSocket* Socket = Mesh ? Mesh->FindSocket(InSocketName) : nullptr;
	// An unknown socket name and a missing mesh both end here.
	if (!Socket) return Super::GetSocketTransform(InSocketName, TransformSpace);
	return TransformFromComponentSpace(Socket->GetTransform(), TransformSpace);
}

bool UStaticMeshComponent::DoesSocketExist(FName InSocketName) const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	return Mesh && Mesh->FindSocket(InSocketName);
}

TArray<FName> UStaticMeshComponent::GetAllSocketNames() const
{
	TArray<FName> Names;
	if (const UStaticMesh* Mesh = StaticMesh.Get())
		for (const FMeshSocket& Socket : Mesh->Sockets) Names.push_back(Socket.SocketName);
	return Names;
}
