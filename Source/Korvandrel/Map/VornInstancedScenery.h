#pragma once
// Dressing of the map (trees, rocks, props) as one mesh drawn at many spots, without collision, overlap
// or cost per actor. Every machine loads it with the level: it neither ticks nor replicates. The map
// names the mesh and lists the instances, relative to the actor.
#include "Engine/World/Actor.h"

class UHierarchicalInstancedStaticMeshComponent;

class AVornInstancedScenery : public AActor
{
	VORN_CLASS(AVornInstancedScenery, AActor)

public:
	AVornInstancedScenery();

	// Short name of the prop mesh ("SM_Pine"); the instances stay meshless when content lacks it.
	FString MeshName;
	// Relative to the actor.
	TArray<FTransform> InstanceTransforms;

	UHierarchicalInstancedStaticMeshComponent* GetInstances() const;

	void BeginPlay() override;

protected:
	TObjectPtr<UHierarchicalInstancedStaticMeshComponent> Instances;
};
