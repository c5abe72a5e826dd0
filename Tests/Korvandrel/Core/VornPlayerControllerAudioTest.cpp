// The master volume: saved, put on the world's audio device when the local controller starts, and
// changed for every playing sound when the player sets it during play.
#include <gtest/gtest.h>

#include "Engine/Audio/AudioDevice.h"
#include "Engine/Core/Config.h"
#include "Engine/Object/Object.h"
#include "Engine/World/Assets/SoundBase.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInputTestSession.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <string>

namespace
{
	// Follows the master volume from the settings file through the lobby subsystem to an audio
	// device, and back to the file when it changes. The first test writes the setting before the
	// game instance exists, then starts a local controller and listens through a looping sound;
	// the second sets the volume with no world at all. Both work in a temporary project folder,
	// and both mark the objects they made as garbage and collect them at the end.
	const char* const AudioSection = "/Script/Korvandrel.VornAudioOptions";

	// Returns -1 when nothing is saved, which lies outside the 0 to 1 range and so cannot pass for
	// a stored volume.
	float SavedVolume()
	{
		FString Saved;
		return FConfigCache::Get("GameUserSettings").GetString(AudioSection, "MasterVolume", Saved) ? std::stof(Saved) : -1.f;
	}
}

TEST(VornMasterVolume, SavedVolumeReachesTheWorldsDeviceAndEveryPlayingSound)
{
	// Declared first so that the folder is in place before any setting is written and goes away
	// after everything else in the test.
	const FVornScopedProjectDir ProjectDir;
	FConfigCache::Get("GameUserSettings").SetString(AudioSection, "MasterVolume", "0.3");
	// Flushed before the cache is reset, so that the 0.3 is in the file when the settings are read
	// again.
	FConfigCache::Flush("GameUserSettings");
	FConfigCache::ResetForTests();

	UGameInstance* Instance = NewObject<UGameInstance>();
	Instance->Init();
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, Instance, FName("VolumeWorld"), NM_Standalone);
	World->BeginPlay();
	UVornLobbySubsystem* Lobby = World->GetGameInstance()->GetSubsystem<UVornLobbySubsystem>();
	ASSERT_NE(Lobby, nullptr);
	EXPECT_NEAR(Lobby->MasterVolume, 0.3f, 1e-6) << "read from the player's settings at start";
	EXPECT_FALSE(Lobby->bTitleScreenPassed);
	EXPECT_FLOAT_EQ(World->GetAudioDevice()->GetTransientPrimaryVolume(), 1.f) << "nothing applied before a controller starts";

	// The world has already begun play, so the controller starts during the spawn and the volume
	// can be checked without a tick.
	AVornPlayerController* Controller = World->SpawnActor<AVornPlayerController>();
	ASSERT_TRUE(Controller->IsLocalController());
	EXPECT_NEAR(World->GetAudioDevice()->GetTransientPrimaryVolume(), 0.3f, 1e-6);
	EXPECT_TRUE(Lobby->bTitleScreenPassed);

	USoundBase* Sound = NewObject<USoundBase>();
	// Looping keeps the sound playing through all the cases below.
	Sound->bLooping = true;
	UAudioComponent* Music = NewObject<UAudioComponent>(Controller);
	Music->RegisterComponent();
	Music->SetSound(Sound);
	Music->SetVolumeMultiplier(0.5f);
	Music->Play();
	EXPECT_NEAR(Music->GetEffectiveVolume(), 0.15f, 1e-6);

	// Set during play: rounded to a tenth, clamped, saved, and heard at once.
	const struct
	{
		float Asked, Stored;
	} Cases[] = {{0.76f, 0.8f}, {1.3f, 1.f}, {-0.2f, 0.f}, {0.04f, 0.f}, {0.45f, 0.5f}};
	// The order matters at the end: the last case leaves the volume at 0.5, so the step of 0.1
	// after the loop gives 0.6.
	for (const auto& Case : Cases)
	{
		Lobby->SetMasterVolume(Case.Asked, Controller);
		EXPECT_NEAR(Lobby->MasterVolume, Case.Stored, 1e-6) << Case.Asked;
		// A looser tolerance, because the saved value has been through text.
		EXPECT_NEAR(SavedVolume(), Case.Stored, 1e-5) << Case.Asked;
		EXPECT_NEAR(Music->GetEffectiveVolume(), 0.5f * Case.Stored, 1e-6) << Case.Asked;
	}
	// The in-match volume keys go through the same road.
	Controller->AdjustMasterVolume(0.1f);
	EXPECT_NEAR(Music->GetEffectiveVolume(), 0.5f * 0.6f, 1e-6);

	World->DestroyWorld();
	Sound->MarkAsGarbage();
	Instance->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}

TEST(VornMasterVolume, WithoutAWorldTheMainDeviceTakesIt)
{
	const FVornScopedProjectDir ProjectDir;
	UGameInstance* Instance = NewObject<UGameInstance>();
	Instance->Init();
	UVornLobbySubsystem* Lobby = Instance->GetSubsystem<UVornLobbySubsystem>();
	ASSERT_NE(Lobby, nullptr);
	// No controller is passed, so there is no world to take a device from and the main one is
	// used.
	Lobby->SetMasterVolume(0.2f);
	EXPECT_NEAR(FAudioDevice::GetMainAudioDevice().GetTransientPrimaryVolume(), 0.2f, 1e-6);
	// The main device is shared by the whole process, so this also puts it back to full volume for
	// later tests.
	Lobby->SetMasterVolume(1.f);
	EXPECT_FLOAT_EQ(FAudioDevice::GetMainAudioDevice().GetTransientPrimaryVolume(), 1.f);
	Instance->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}
