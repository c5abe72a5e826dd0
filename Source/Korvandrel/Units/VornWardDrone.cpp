/*
 * Gives the ward its defaults in the constructor, its sight flags and radii included, and tags it
 * invisible once play begins. Only the authority adds the tag, through the call that replicates
 * it.
 */
#include "Korvandrel/Units/VornWardDrone.h"

#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Abilities/VornAbilitySystemComponent.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/Vision/VornVisionComponent.h"
#include "Korvandrel/VornGameplayTags.h"

VORN_IMPLEMENT_CLASS(AVornWardDrone)

AVornWardDrone::AVornWardDrone()
{
	DisplayName = "Drone-sentinela";
	PlaceholderMesh->SetRelativeScale3D(FVector(0.35, 0.35, 0.2));
	FlightAltitude = 300.f;
	bHasThermal = true;
	if (UVornVisionComponent* Vision = GetVision())
	{
		// Flying puts its sight in the aerial layer and lets rain shorten it: 1600 x 0.8 = 1280,
		// before any trench bonus.
		Vision->bFlying = true;
		Vision->bThermal = true;
	}
	Stats.MaxHealth = 100.f;
	Stats.MoveSpeed = 100.f;
	Stats.VisionRadiusDay = 1600.f;
	Stats.VisionRadiusNight = 1600.f;
	Stats.GoldBounty = 50;
	Stats.XPBounty = 0.f;
	Visuals.StaticModel = TSoftObjectPtr<UStaticMesh>(VornUnitUtil::GetMeshAssetPath("SM_DroneWard"));
}

void AVornWardDrone::BeginPlay()
{
	Super::BeginPlay();
	// Enemies see a ward only where they detect invisible units.
	if (HasAuthority() && AbilitySystem) AbilitySystem->AddReplicatedLooseGameplayTag(TAG_State_Invisible);
}
