/*
 * Shared helpers for map actors: they set up trigger zones and meshes, find a material to tint,
 * and answer who stands in a zone or which way the local player looks. They keep no state; each
 * works on the component or world passed in.
 */
#include "Korvandrel/Map/VornMapObjects.h"

#include "Engine/Collision/SphereComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Object/SoftObjectPtr.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"

void VornMapObjects::SetupPawnZone(USphereComponent* Zone, float Radius)
{
	Zone->InitSphereRadius(Radius);
	Zone->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
	// Must come before the pawn response, which it would otherwise wipe out.
	Zone->SetCollisionResponseToAllChannels(ECR_Ignore);
	Zone->SetCollisionResponseToChannel(ECC_Pawn, ECR_Overlap);
	Zone->SetGenerateOverlapEvents(true);
	Zone->SetCanEverAffectNavigation(false);
}

void VornMapObjects::SetupBasicShape(UStaticMeshComponent* Mesh, const char* ShapeName)
{
	const FString Name(ShapeName);
	// "Cube" loads /Engine/BasicShapes/Cube.Cube. A failed load leaves the mesh or material as it
	// was.
	if (UStaticMesh* Shape = Cast<UStaticMesh>(FSoftObjectLoader::Load(
			FSoftObjectPath("/Engine/BasicShapes/" + Name + "." + Name), UStaticMesh::StaticClass())))
		Mesh->SetStaticMesh(Shape);
	if (UMaterialInterface* Material = Cast<UMaterialInterface>(FSoftObjectLoader::Load(
			FSoftObjectPath("/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial"), UMaterialInterface::StaticClass())))
		Mesh->SetMaterial(0, Material);
	Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Mesh->SetCanEverAffectNavigation(false);
	Mesh->SetGenerateOverlapEvents(false);
}

bool VornMapObjects::SetStaticMeshByName(UStaticMeshComponent* Mesh, const FString& ShortName, const FVector& RelativeLocation)
{
	UStaticMesh* Art = Mesh ? VornUnitUtil::LoadPropMesh(ShortName) : nullptr;
	// Returns before changing anything, so a caller can keep the shape it already has.
	if (!Art) return false;
	Mesh->SetStaticMesh(Art);
	Mesh->SetRelativeLocation(RelativeLocation);
	// Undoes any scale set for an earlier shape, as the loaded mesh is shown at its own size.
	Mesh->SetRelativeScale3D(FVector(1.0, 1.0, 1.0));
	return true;
}

UMaterialInstanceDynamic* VornMapObjects::MakeTintMaterial(UMeshComponent* Mesh)
{
	if (!Mesh) return nullptr;
	// Reuses a team slot that is already dynamic; otherwise slot 0 gets a new instance, or null is
	// returned if that slot is empty.
	if (UMaterialInstanceDynamic* Slot = Cast<UMaterialInstanceDynamic>(VornUnitUtil::GetTeamSlotMaterial(Mesh))) return Slot;
	if (!Mesh->GetMaterial(0)) return nullptr;
	return Mesh->CreateDynamicMaterialInstance(0);
}

bool VornMapObjects::IsCapturer(const AVornUnitBase* Unit)
{
	return Unit && Unit->IsAlive()
		&& (Unit->GetUnitKind() == EVornUnitKind::Commander || Unit->GetUnitKind() == EVornUnitKind::SquadSoldier);
}

// Returns the first match in overlap order, not the nearest. The zone must generate overlaps with
// pawns, as SetupPawnZone arranges.
AVornUnitBase* VornMapObjects::FindLivingCommander(const UPrimitiveComponent* Zone)
{
	if (!Zone) return nullptr;
	TArray<AActor*> Overlapping;
	Zone->GetOverlappingActors(Overlapping, AVornUnitBase::StaticClass());
	for (AActor* Actor : Overlapping)
	{
		AVornUnitBase* Unit = Cast<AVornUnitBase>(Actor);
		if (Unit && Unit->IsAlive() && Unit->GetUnitKind() == EVornUnitKind::Commander) return Unit;
	}
	return nullptr;
}

float VornMapObjects::GetLocalViewYaw(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	// A dedicated server has no local player: no walk over the controllers for every flag each frame.
	if (!World || World->IsNetMode(NM_DedicatedServer)) return 0.f;
	for (const APlayerController* Controller : World->GetActorsOfClass<APlayerController>())
	{
		// On a listen server, remote players' controllers exist too and must not set the view. The
		// first local one decides.
		if (!Controller->IsLocalController()) continue;
		FVector Location;
		FRotator Rotation;
		Controller->GetPlayerViewPoint(Location, Rotation);
		return static_cast<float>(Rotation.Yaw);
	}
	return 0.f;
}
