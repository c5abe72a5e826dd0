#pragma once
// A sound playing from a place (or without one, for 2D sounds): the sound asset, volume and pitch
// multipliers, and its play, pause and fade state. Activating plays the sound (so with bAutoActivate a
// component that has a sound starts with its actor) and deactivating stops it. Headless nothing is heard;
// playback time advances with the pitch, a sound of known length finishes by itself unless it loops, and
// an auto-destroy component then destroys itself. What it puts out is scaled by its world's audio device
// (the engine's main device for a component without a world).
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/World/SceneComponent.h"

#include <functional>

class FAudioDevice;
class USoundBase;

class UAudioComponent : public USceneComponent
{
	VORN_CLASS(UAudioComponent, USceneComponent)

public:
	UAudioComponent();

	float VolumeMultiplier = 1.f;
	float PitchMultiplier = 1.f;
	bool bAutoDestroy = false;
	bool bAllowSpatialization = true;
	bool bIsUISound = false;
	// Called when playback ends: the sound finished, Stop was called, or a fade-out to silence ended.
	TArray<std::function<void(UAudioComponent*)>> OnAudioFinished;

	void SetSound(USoundBase* NewSound);
	USoundBase* GetSound() const;
	FSoftObjectPath GetSoundPath() const;
	void SetVolumeMultiplier(float NewVolumeMultiplier) { VolumeMultiplier = NewVolumeMultiplier; }
	void SetPitchMultiplier(float NewPitchMultiplier) { PitchMultiplier = NewPitchMultiplier; }
	void SetAutoDestroy(bool bInAutoDestroy) { bAutoDestroy = bInAutoDestroy; }

	void Activate(bool bReset = false) override;
	void Deactivate() override;
	// Starts (or restarts) the sound at StartTime seconds into it. Nothing plays without a sound.
	virtual void Play(float StartTime = 0.f);
	virtual void Stop();
	void SetPaused(bool bPause) { bIsPaused = bPause; }
	bool IsPlaying() const { return bIsPlaying; }
	bool GetPaused() const { return bIsPaused; }
	// Plays, rising from silence to FadeVolumeLevel over FadeInDuration.
	void FadeIn(float FadeInDuration, float FadeVolumeLevel = 1.f, float StartTime = 0.f);
	// Moves to FadeVolumeLevel over FadeOutDuration; reaching silence stops the sound.
	void FadeOut(float FadeOutDuration, float FadeVolumeLevel);
	// The fade's current factor on the volume (1 without a fade).
	float GetFadeVolume() const { return FadeVolume; }
	// What the component puts out: VolumeMultiplier times the fade times its device's primary volume.
	float GetEffectiveVolume() const;
	// The device the component plays through: its world's, the main device without a world, none on a
	// dedicated server.
	FAudioDevice* GetAudioDevice() const;
	float GetPlaybackTime() const { return PlaybackTime; }

	void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction) override;
	void OnComponentDestroyed(bool bDestroyingHierarchy) override;

private:
	void Finish();

	TObjectPtr<USoundBase> Sound;
	float PlaybackTime = 0.f;
	float FadeVolume = 1.f;
	float FadeFrom = 1.f;
	float FadeTarget = 1.f;
	float FadeLength = 0.f;
	float FadeElapsed = 0.f;
	bool bIsPlaying = false;
	bool bIsPaused = false;
	bool bFading = false;
};
