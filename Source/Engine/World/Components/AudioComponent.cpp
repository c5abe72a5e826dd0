/*
 * Keeps the playback state of a sound without producing any audio. Play resets the state and makes
 * the component active, the tick then moves the playback time and the fade, and Finish ends
 * playback. Stop, a fade-out to silence and reaching the sound's length all end in Finish, which
 * tells the handlers and may destroy the component.
 */
#include "Engine/World/Components/AudioComponent.h"

#include "Engine/Audio/AudioDevice.h"
#include "Engine/World/Assets/SoundBase.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UAudioComponent)

UAudioComponent::UAudioComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

void UAudioComponent::Activate(bool bReset)
{
	if (IsActive() && !bReset) return;
	Super::Activate(bReset);
	if (Sound.Get()) Play();
}

void UAudioComponent::Deactivate()
{
	if (!IsActive()) return;
	Stop();
	Super::Deactivate();
}

FAudioDevice* UAudioComponent::GetAudioDevice() const
{
	return UWorld::GetAudioDeviceOrMain(GetWorld());
}

float UAudioComponent::GetEffectiveVolume() const
{
	const FAudioDevice* Device = GetAudioDevice();
	// A missing device counts as factor 1.
	return VolumeMultiplier * FadeVolume * (Device ? Device->GetTransientPrimaryVolume() : 1.f);
}

void UAudioComponent::SetSound(USoundBase* NewSound)
{
	const bool bWasPlaying = bIsPlaying;
	// Stop announces the old sound's finish to the handlers; the new sound then starts from its
	// beginning.
	if (bWasPlaying) Stop();
	Sound = NewSound;
	if (bWasPlaying) Play();
}

USoundBase* UAudioComponent::GetSound() const
{
	return Sound.Get();
}

FSoftObjectPath UAudioComponent::GetSoundPath() const
{
	const USoundBase* Asset = Sound.Get();
	return Asset ? Asset->GetAssetPath() : FSoftObjectPath();
}

// Playing again restarts without announcing a finish, and a negative StartTime counts as 0.
// Activation goes straight to Super, because this class's Activate would call Play again and lose
// StartTime.
void UAudioComponent::Play(float StartTime)
{
	if (!Sound.Get()) return;
	bIsPlaying = true;
	bIsPaused = false;
	bFading = false;
	FadeVolume = 1.f;
	PlaybackTime = StartTime > 0.f ? StartTime : 0.f;
	// Playback advances through the component tick, which runs while active.
	if (!IsActive()) Super::Activate(false);
}

void UAudioComponent::Stop()
{
	if (!bIsPlaying) return;
	Finish();
}

void UAudioComponent::FadeIn(float FadeInDuration, float FadeVolumeLevel, float StartTime)
{
	// Play clears any fade, so it has to come before the fade is set up.
	Play(StartTime);
	if (!bIsPlaying) return;
	if (FadeInDuration <= 0.f)
	{
		FadeVolume = FadeVolumeLevel;
		return;
	}
	FadeVolume = 0.f;
	FadeFrom = 0.f;
	FadeTarget = FadeVolumeLevel;
	FadeLength = FadeInDuration;
	FadeElapsed = 0.f;
	bFading = true;
}

void UAudioComponent::FadeOut(float FadeOutDuration, float FadeVolumeLevel)
{
	if (!bIsPlaying) return;
	if (FadeOutDuration <= 0.f)
	{
		FadeVolume = FadeVolumeLevel;
		if (FadeVolumeLevel <= 0.f) Stop();
		return;
	}
	// Starts from the current volume, so a fade-out that interrupts a fade-in at 0.5 falls from
	// 0.5 without a jump.
	FadeFrom = FadeVolume;
	FadeTarget = FadeVolumeLevel;
	FadeLength = FadeOutDuration;
	FadeElapsed = 0.f;
	bFading = true;
}

void UAudioComponent::TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction)
{
	Super::TickComponent(DeltaTime, TickType, ThisTickFunction);
	if (!bIsPlaying || bIsPaused) return;
	// Pitch scales playback but not fades: at pitch 2 a sound of 10 seconds ends after 5, while a
	// fade of 3 seconds still takes 3.
	PlaybackTime += DeltaTime * PitchMultiplier;
	if (bFading)
	{
		FadeElapsed += DeltaTime;
		// FadeLength is above zero here, since both fade methods handle shorter durations without
		// setting bFading.
		const float Alpha = FMath::Clamp(FadeElapsed / FadeLength, 0.f, 1.f);
		FadeVolume = FMath::Lerp(FadeFrom, FadeTarget, Alpha);
		if (Alpha >= 1.f)
		{
			bFading = false;
			if (FadeTarget <= 0.f)
			{
				// Stop has already run Finish; going on to the length check could announce the end
				// twice.
				Stop();
				return;
			}
		}
	}
	const USoundBase* Asset = Sound.Get();
	if (Asset && !Asset->IsLooping() && Asset->GetDuration() > 0.f && PlaybackTime >= Asset->GetDuration()) Finish();
}

// The flags are cleared before the handlers run, so a handler may call Play without its state
// being wiped. The handlers are copied because one may change the list.
void UAudioComponent::Finish()
{
	bIsPlaying = false;
	bIsPaused = false;
	bFading = false;
	const auto Handlers = OnAudioFinished;
	for (const auto& Handler : Handlers)
		if (Handler) Handler(this);
	if (bAutoDestroy && !IsBeingDestroyed()) DestroyComponent();
}

void UAudioComponent::OnComponentDestroyed(bool bDestroyingHierarchy)
{
	// A sound whose component goes away stops without announcing a finish.
	bIsPlaying = false;
	Super::OnComponentDestroyed(bDestroyingHierarchy);
}
