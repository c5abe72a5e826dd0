#pragma once
// Helpers that unit classes, structures and shops share for their props: where a prop mesh named by its
// short name lives in content, loading it, the blocking box of a structure, and the team tint of a mesh.
#include "Engine/Core/Math.h"
#include "Engine/Core/SoftObjectPath.h"

class UBoxComponent;
class UMaterialInterface;
class UMeshComponent;
class UStaticMesh;

namespace VornUnitUtil
{
	// The asset path of the prop mesh ShortName ("SM_Crate"): the military-forest art when the setting
	// bUseMilitaryForestModels is on and that package exists, else the low-poly one. Each name is resolved
	// once per run (names compared without case); safe from any thread. "" for an empty name.
	FString ResolveMeshPath(const FString& ShortName);
	FSoftObjectPath GetMeshAssetPath(const FString& ShortName);
	// The mesh, or none when content lacks it (no warning: the caller keeps its component empty).
	UStaticMesh* LoadPropMesh(const FString& ShortName);

	// The blocking box of a structure or shop at RelativeLocation: it blocks pawns (and the visibility
	// channel when asked) and shapes navigation; an extent that is not positive on every axis collides
	// with nothing.
	void SetupStaticProp(UBoxComponent* Box, const FVector& RelativeLocation, const FVector& BoxExtent, bool bBlocksVisibility);

	// The "Team" material slot of Mesh gets the vector parameter "Color"; nothing without that slot.
	void SetTeamSlotColor(UMeshComponent* Mesh, const FLinearColor& Color);
	// The material of the "Team" slot; none without that slot.
	UMaterialInterface* GetTeamSlotMaterial(UMeshComponent* Mesh);
}
