#pragma once
// One static mesh drawn at many transforms by a single component (trees, rocks, props). Headless it keeps
// the instances so tests and tools can read them; a renderer draws the mesh once per instance. The
// hierarchical kind groups its instances for culling when drawn; headless the two behave alike.
#include "Engine/World/Components/StaticMeshComponent.h"

class UInstancedStaticMeshComponent : public UStaticMeshComponent
{
	VORN_CLASS(UInstancedStaticMeshComponent, UStaticMeshComponent)

public:
	// Adds an instance at Transform (relative to the component, or in world space); returns its index.
	int32 AddInstance(const FTransform& InstanceTransform, bool bWorldSpace = false);
	// False (OutTransform unchanged) for an index that is no instance.
	bool GetInstanceTransform(int32 InstanceIndex, FTransform& OutTransform, bool bWorldSpace = false) const;
	int32 GetInstanceCount() const { return static_cast<int32>(PerInstanceTransforms.size()); }
	void ClearInstances() { PerInstanceTransforms.clear(); }

private:
	// Relative to the component.
	TArray<FTransform> PerInstanceTransforms;
};

class UHierarchicalInstancedStaticMeshComponent : public UInstancedStaticMeshComponent
{
	VORN_CLASS(UHierarchicalInstancedStaticMeshComponent, UInstancedStaticMeshComponent)
};
