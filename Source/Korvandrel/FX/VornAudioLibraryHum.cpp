// The looping hum a drone carries.
#include "Korvandrel/FX/VornAudioLibrary.h"

#include "Engine/World/Actor.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/FX/VornAudioSettings.h"
#include "Korvandrel/FX/VornFXRand.h"
#include "Korvandrel/Units/VornUnitBase.h"

UAudioComponent* UVornAudioLibrary::SpawnDroneHum(AActor* Actor, EVornTeam Team)
{
	const UWorld* World = Actor ? Actor->GetWorld() : nullptr;
	if (!World || World->IsDedicatedServer()) return nullptr;
	const UVornAudioSettings* Audio = GetAudioSettings();
	if (!Audio) return nullptr;
	USoundBase* Sound = LoadSound(Team == EVornTeam::East ? Audio->DroneHumEast : Audio->DroneHumWest);
	if (!Sound) return nullptr;

	UAudioComponent* Hum = NewObject<UAudioComponent>(Actor);
	if (USceneComponent* Root = Actor->GetRootComponent()) Hum->SetupAttachment(Root);
	Hum->SetSound(Sound);
	Hum->SetVolumeMultiplier(Audio->DroneHumVolume);
	Hum->SetPitchMultiplier(FVornFXRand::FRandRange(0.95f, 1.05f));
	Hum->SetAutoDestroy(true);
	Hum->RegisterComponent();
	Hum->Play();
	// A drone in the fog is not heard until it is seen; the fog check resumes it.
	if (const AVornUnitBase* Unit = Cast<AVornUnitBase>(Actor); Unit && !Unit->IsVisibleToLocalPlayer()) Hum->SetPaused(true);
	return Hum;
}
