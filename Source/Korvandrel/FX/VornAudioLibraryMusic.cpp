// The music and ambience settings and the 2D sounds the camera plays them with.
#include "Korvandrel/FX/VornAudioLibrary.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Core/Log.h"
#include "Engine/World/Actor.h"
#include "Engine/World/Assets/SoundBase.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/FX/VornAudioSettings.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// Looked up again after a reset of the asset cache: the reset destroys the asset and may come with other
	// content, so neither the asset nor its absence stands.
	TWeakObjectPtr<UVornAudioSettings> LoadedAudioSettings;
	// Kept apart from the pointer, because a null pointer alone cannot tell a search that failed
	// from one not yet made.
	bool bAudioSettingsTried = false;
	uint32 AudioSettingsCacheResets = 0;
}

const UVornAudioSettings* UVornAudioLibrary::GetAudioSettings()
{
	// A failed search also counts as tried, so a missing asset costs one search and one warning
	// per cache reset, not one per sound.
	if (!bAudioSettingsTried || AudioSettingsCacheResets != FAssetManager::GetCacheResets())
	{
		bAudioSettingsTried = true;
		AudioSettingsCacheResets = FAssetManager::GetCacheResets();
		const FSoftObjectPath& Path = UVornGameSettings::Get()->AudioSettings;
		const UVornAudioSettings* Loaded = Path.IsNull() || !FAssetManager::DoesAssetExist(Path) ? nullptr : FAssetManager::LoadAsset<UVornAudioSettings>(Path);
		if (!Loaded) VORN_LOG(LogVorn, Warning, "Audio: ajustes de musica e ambiente nao encontrados em %s (sem musica nem ambiente)", Path.ToString().c_str());
		LoadedAudioSettings = const_cast<UVornAudioSettings*>(Loaded);
	}
	// Null as well when the asset was destroyed since it was loaded, so callers check each result
	// rather than keep it.
	return LoadedAudioSettings.Get();
}

void UVornAudioLibrary::SetAudioSettings(const UVornAudioSettings* Settings)
{
	LoadedAudioSettings = const_cast<UVornAudioSettings*>(Settings);
	// With null the flag drops and the next GetAudioSettings searches again. With an asset, the
	// flag and the current reset count together keep that call from loading over it.
	bAudioSettingsTried = Settings != nullptr;
	AudioSettingsCacheResets = FAssetManager::GetCacheResets();
}

USoundBase* UVornAudioLibrary::LoadSound(const FSoftObjectPath& Path)
{
	if (Path.IsNull() || !FAssetManager::DoesAssetExist(Path)) return nullptr;
	// The cast gives null when the path leads to an asset that is not a sound.
	return Cast<USoundBase>(FSoftObjectLoader::Load(Path, USoundBase::StaticClass()));
}

UAudioComponent* UVornAudioLibrary::SpawnSound2D(const UObject* WorldContext, USoundBase* Sound, float Volume)
{
	// The component needs an actor to own it, so a context that is not an actor plays nothing.
	AActor* Owner = Cast<AActor>(const_cast<UObject*>(WorldContext));
	if (!Sound || !Owner || !Owner->GetWorld() || Owner->GetWorld()->IsDedicatedServer()) return nullptr;
	UAudioComponent* Component = NewObject<UAudioComponent>(Owner);
	Component->bAllowSpatialization = false;
	Component->bIsUISound = false;
	Component->SetSound(Sound);
	Component->SetVolumeMultiplier(Volume);
	// The component goes away by itself at the end of the sound, so a caller that keeps the
	// pointer must allow for that.
	Component->SetAutoDestroy(true);
	Component->RegisterComponent();
	Component->Play();
	return Component;
}
