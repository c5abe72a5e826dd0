#pragma once
// Helpers that unit classes, structures and shops share for their props: where a prop mesh named by its
// short name lives in content, loading it, the blocking box of a structure, and the team tint of a mesh.
#include "Engine/Core/Math.h"
#include "Engine/Core/SoftObjectPath.h"

class APlayerController;
class AVornPlayerState;
class UBoxComponent;
class UMaterialInterface;
class UMeshComponent;
class UObject;
class UStaticMesh;

enum class EVornTeam : uint8;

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

	// This machine's first local player controller and its player state; none on a server without one.
	APlayerController* GetLocalPlayerController(const UObject* WorldContext);
	AVornPlayerState* GetLocalPlayerState(const UObject* WorldContext);

	// The emblem textures of a side: Kind 0 emblem, 1 emblem icon, 2 white emblem, 3 team banner. "" for
	// any side but West and East, or another kind.
	FString GetTeamEmblemPath(EVornTeam Team, int32 Kind);
}
