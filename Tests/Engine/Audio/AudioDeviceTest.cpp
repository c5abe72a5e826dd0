// Each world's sounds play through its own audio device, whose primary volume scales what every playing
// component puts out; a dedicated server has none, and code without a world uses the main device.
#include "Engine/World/WorldTestTypes.h"

#include "Engine/Audio/AudioDevice.h"
#include "Engine/World/Assets/SoundBase.h"
#include "Engine/World/Components/AudioComponent.h"

#include <limits>

namespace
{
	class AudioDeviceTest : public FWorldTestBase
	{
	protected:
		// The base comes first because it provides World. The sound loops so that it can't run out
		// while a test ticks through a fade.
		void SetUp() override
		{
			FWorldTestBase::SetUp();
			World->BeginPlay();
			Sound = NewObject<USoundBase>();
			Sound->bLooping = true;
		}
		void TearDown() override
		{
			Sound->MarkAsGarbage();
			FWorldTestBase::TearDown();
		}

		// The component is made inside an actor of the given world, and that is how it comes to
		// use that world's device.
		UAudioComponent* PlayIn(UWorld* InWorld, float Volume)
		{
			AWorldTestActor* Holder = SpawnNamed(InWorld, "Holder");
			UAudioComponent* Audio = NewObject<UAudioComponent>(Holder);
			Audio->RegisterComponent();
			Audio->SetSound(Sound);
			Audio->SetVolumeMultiplier(Volume);
			Audio->Play();
			return Audio;
		}

		USoundBase* Sound = nullptr;
	};

	TEST_F(AudioDeviceTest, PrimaryVolumeScalesTheWorldsPlayingSoundsOnly)
	{
		// A second world at the same volume is the control: it must stay at 0.5 when the first is
		// turned down.
		UWorld* Other = UWorld::CreateWorld(EWorldType::Game, nullptr, "OtherWorld");
		UAudioComponent* Here = PlayIn(World, 0.5f);
		UAudioComponent* There = PlayIn(Other, 0.5f);
		ASSERT_NE(World->GetAudioDevice(), nullptr);
		EXPECT_EQ(World->GetAudioDevice(), Here->GetAudioDevice());
		EXPECT_NE(World->GetAudioDevice(), Other->GetAudioDevice());
		EXPECT_NE(World->GetAudioDevice(), &FAudioDevice::GetMainAudioDevice());

		// 0.5 * 0.4 = 0.2 for the component in this world.
		World->GetAudioDevice()->SetTransientPrimaryVolume(0.4f);
		EXPECT_FLOAT_EQ(Here->GetEffectiveVolume(), 0.2f);
		EXPECT_FLOAT_EQ(There->GetEffectiveVolume(), 0.5f);
		EXPECT_FLOAT_EQ(Here->VolumeMultiplier, 0.5f) << "the component's own figure stays";

		// The fade and the device multiply.
		Here->FadeOut(1.f, 0.f);
		// 15 frames of 1/30 second are half of the one-second fade to 0, leaving a fade factor of
		// 0.5 and a volume of about 0.1.
		TickFrames(15, 1.f / 30.f);
		EXPECT_NEAR(Here->GetEffectiveVolume(), 0.5f * 0.5f * 0.4f, 1e-4);
		// The fixture knows nothing of this world, so the test ends it.
		Other->DestroyWorld();
	}

	TEST_F(AudioDeviceTest, OutOfRangeVolumesMuteAndNoDeviceOnADedicatedServer)
	{
		FAudioDevice* Device = World->GetAudioDevice();
		// NaN compares false with any number, so a plain check for below 0 would let it through.
		for (const float Bad : {-1.f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()})
		{
			Device->SetTransientPrimaryVolume(Bad);
			EXPECT_EQ(Device->GetTransientPrimaryVolume(), 0.f) << Bad;
		}

		UWorld* Server = UWorld::CreateWorld(EWorldType::Game, nullptr, "ServerWorld", NM_DedicatedServer);
		EXPECT_EQ(Server->GetAudioDevice(), nullptr);
		// With no device there is no factor to apply, and the component's own 0.5 comes back.
		EXPECT_FLOAT_EQ(PlayIn(Server, 0.5f)->GetEffectiveVolume(), 0.5f);
		Server->DestroyWorld();
	}

	TEST_F(AudioDeviceTest, ComponentWithoutAWorldPlaysThroughTheMainDevice)
	{
		// No owner and never registered or played, yet its volume can be asked for.
		UAudioComponent* Loose = NewObject<UAudioComponent>();
		Loose->SetVolumeMultiplier(0.5f);
		EXPECT_EQ(Loose->GetAudioDevice(), &FAudioDevice::GetMainAudioDevice());
		FAudioDevice::GetMainAudioDevice().SetTransientPrimaryVolume(0.5f);
		EXPECT_FLOAT_EQ(Loose->GetEffectiveVolume(), 0.25f);
		// The main device outlasts this test, so its volume is put back to 1; the checks above
		// don't stop the test, so this line is reached even if they fail.
		FAudioDevice::GetMainAudioDevice().SetTransientPrimaryVolume(1.f);
		Loose->MarkAsGarbage();
	}
}
