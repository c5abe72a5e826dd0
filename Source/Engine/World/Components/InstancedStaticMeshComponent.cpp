/*
 * Keeps every instance transform relative to the component, converting world-space input on the
 * way in and back on the way out, so instances follow the component when it moves.
 */
#include "Engine/World/Components/InstancedStaticMeshComponent.h"

VORN_IMPLEMENT_CLASS(UInstancedStaticMeshComponent)
VORN_IMPLEMENT_CLASS(UHierarchicalInstancedStaticMeshComponent)

int32 UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform, bool bWorldSpace)
{
	PerInstanceTransforms.push_back(bWorldSpace ? InstanceTransform.GetRelativeTransform(GetComponentTransform()) : InstanceTransform);
	// The new instance is last, so its index is the count less one: 0 for the first.
	return GetInstanceCount() - 1;
}

bool UInstancedStaticMeshComponent::GetInstanceTransform(int32 InstanceIndex, FTransform& OutTransform, bool bWorldSpace) const
{
	if (InstanceIndex < 0 || InstanceIndex >= GetInstanceCount()) return false;
	const FTransform& Relative = PerInstanceTransforms[static_cast<size_t>(InstanceIndex)];
	OutTransform = bWorldSpace ? Relative * GetComponentTransform() : Relative;
	return true;
}
