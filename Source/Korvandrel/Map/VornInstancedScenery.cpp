/*
 * Turns the map's mesh name and transform list into instances of a single hierarchical instanced
 * mesh component when play begins; later changes to either field don't reach the component by
 * themselves.
 */
#include "Korvandrel/Map/VornInstancedScenery.h"

#include "Engine/Object/Property.h"
#include "Engine/World/Components/InstancedStaticMeshComponent.h"
#include "Korvandrel/Units/VornUnitUtil.h"

VORN_IMPLEMENT_CLASS(AVornInstancedScenery)

VORN_BEGIN_PROPERTIES(AVornInstancedScenery)
	VORN_PROPERTY(MeshName);
	VORN_PROPERTY(InstanceTransforms);
VORN_END_PROPERTIES()

AVornInstancedScenery::AVornInstancedScenery()
{
	PrimaryActorTick.bCanEverTick = false;
	bReplicates = false;
	Instances = CreateDefaultSubobject<UHierarchicalInstancedStaticMeshComponent>("Instances");
	Instances->SetCollisionProfileName(FName("NoCollision"));
	Instances->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Instances->SetCanEverAffectNavigation(false);
	Instances->SetGenerateOverlapEvents(false);
	SetRootComponent(Instances.Get());
}

UHierarchicalInstancedStaticMeshComponent* AVornInstancedScenery::GetInstances() const
{
	return Instances.Get();
}

void AVornInstancedScenery::BeginPlay()
{
	Super::BeginPlay();
	if (!MeshName.empty())
		if (UStaticMesh* Mesh = VornUnitUtil::LoadPropMesh(MeshName)) Instances->SetStaticMesh(Mesh);
	// Empties the component first, so that what is drawn matches InstanceTransforms exactly;
	// instances already in it would otherwise stay beside the new ones.
	Instances->ClearInstances();
	for (const FTransform& Transform : InstanceTransforms) Instances->AddInstance(Transform);
}
