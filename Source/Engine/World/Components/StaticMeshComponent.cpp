#include "Engine/World/Components/StaticMeshComponent.h"

#include "Engine/World/Assets/StaticMesh.h"

VORN_IMPLEMENT_CLASS(UStaticMeshComponent)

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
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
	return Mesh ? &Mesh->MaterialSlots : nullptr;
}

FTransform UStaticMeshComponent::GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace) const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	if (!Mesh || InSocketName.IsNone()) return Super::GetSocketTransform(InSocketName, TransformSpace);
	auto It = Mesh->Sockets.find(InSocketName);
	if (It == Mesh->Sockets.end()) return Super::GetSocketTransform(InSocketName, TransformSpace);
	return TransformFromComponentSpace(It->second, TransformSpace);
}

bool UStaticMeshComponent::DoesSocketExist(FName InSocketName) const
{
	const UStaticMesh* Mesh = StaticMesh.Get();
	return Mesh && !InSocketName.IsNone() && Mesh->Sockets.count(InSocketName) != 0;
}

TArray<FName> UStaticMeshComponent::GetAllSocketNames() const
{
	TArray<FName> Names;
	if (const UStaticMesh* Mesh = StaticMesh.Get())
		for (const auto& [Name, Transform] : Mesh->Sockets) Names.push_back(Name);
	return Names;
}
