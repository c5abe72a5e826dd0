/*
 * Keeps the snow state that the local camera drives: whether it snows, how many flakes there are
 * and where the view is. The material and flake count are settled on the first start and kept
 * through later stops and starts. The viewpoint can be set whether or not it snows, and it moves
 * the actor along.
 */
#include "Korvandrel/FX/VornSnowfall.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Core/Log.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Materials/MaterialInterface.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

VORN_IMPLEMENT_CLASS(AVornSnowfall)

AVornSnowfall::AVornSnowfall()
{
	SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

AVornSnowfall* AVornSnowfall::FindOrSpawn(UWorld* World)
{
	if (!World || World->IsDedicatedServer()) return nullptr;
	for (TActorIterator<AVornSnowfall> It(World); It; ++It) return *It;
	return World->SpawnActor<AVornSnowfall>(FTransform::Identity);
}

void AVornSnowfall::SetSnowing(bool bOn)
{
	if (bOn && !bFlakesBuilt)
	{
		// Set before the load, so a missing material is tried and warned about once and the count
		// stays 0.
		bFlakesBuilt = true;
		const UVornGameSettings* Settings = UVornGameSettings::Get();
		if (FAssetManager::DoesAssetExist(Settings->SnowMaterial))
			Material = Cast<UMaterialInterface>(FSoftObjectLoader::Load(Settings->SnowMaterial, UMaterialInterface::StaticClass()));
		if (Material)
			FlakeCount = FMath::Max(Settings->SnowFlakeCount, 0);
		else
			VORN_LOG(LogVorn, Warning, "Neve: material %s nao carregou (sem flocos)", Settings->SnowMaterial.ToString().c_str());
	}
	// Repeating the current state ends here without another log line.
	if (bSnowing == bOn) return;
	bSnowing = bOn;
	VORN_LOG(LogVorn, Log, "Neve: %s (%d flocos)", bOn ? "comecou" : "parou", FlakeCount);
}

void AVornSnowfall::SetViewpoint(const FVector& InFocus, const FVector& InCameraLocation, const FVector& InCameraVelocity)
{
	Focus = InFocus;
	CameraLocation = InCameraLocation;
	CameraVelocity = InCameraVelocity;
	SetActorLocation(InFocus);
}
