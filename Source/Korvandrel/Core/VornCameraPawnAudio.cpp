// The camera as the match's listener: wind and artillery ambience, rain and snow wind that follow the
// weather, the match music that gives way to the pressure music, the end music, and the snowfall.
#include "Korvandrel/Core/VornCameraPawn.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornAudioSettings.h"
#include "Korvandrel/FX/VornSnowfall.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornAncient.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	constexpr float SnowWindGlideSeconds = 3.f;
	constexpr float RainFadeSeconds = 2.f;
	constexpr float MusicCrossFadeSeconds = 3.f;
	constexpr float EndFadeSeconds = 1.5f;
	// The pressure test walks the command posts, so it runs twice a second instead of every frame.
	constexpr double MusicCheckSeconds = 0.5;
	// The pressure music stays at least this long after its condition last held.
	constexpr double PressureHoldSeconds = 20.0;
	// Fades start from a whisper, not from silence, so that the sound is already playing.
	constexpr float StartVolume = 0.01f;
	// The listener hangs above the focus point.
	constexpr double ListenerHeight = 300.0;

	// Glides the sound's heard volume (its multiplier times the fade) to Volume; reaching silence stops it.
	void FadeTo(UAudioComponent* Component, float Seconds, float Volume)
	{
		if (!Component) return;
		const float Base = Component->VolumeMultiplier;
		// The fade level multiplies the component's own volume, so the target is divided by it: a
		// component at 0.01 that should be heard at 0.5 needs a level of 50. With a multiplier of
		// 0 the target is passed on as it is.
		Component->FadeOut(Seconds, Base > 0.f ? Volume / Base : Volume);
	}
}

UAudioComponent* AVornCameraPawn::StartSound2D(USoundBase* Sound, float Volume)
{
	return UVornAudioLibrary::SpawnSound2D(this, Sound, Volume);
}

bool AVornCameraPawn::IsPressureCondition(const AVornGameState* GameState) const
{
	const UVornAudioSettings* Audio = UVornAudioLibrary::GetAudioSettings();
	if (!Audio) return false;
	// Posts of both sides count, so both players hear the pressure music at the same moment. This
	// part works without a game state.
	for (TActorIterator<AVornAncient> It(GetWorld()); It; ++It)
		if (It->IsAlive() && It->GetHealthFraction() < Audio->PressurePostHealth) return true;
	if (!GameState) return false;
	// PressureMorale is a share of the starting morale: 100 at the start and a share of 0.25 give
	// a threshold of 25. The floor of 1 keeps the threshold meaningful when the starting morale is
	// zero.
	const float Low = FMath::Max(UVornGameSettings::Get()->StartingMorale, 1.f) * Audio->PressureMorale;
	return GameState->GetMorale(EVornTeam::West) < Low || GameState->GetMorale(EVornTeam::East) < Low;
}

void AVornCameraPawn::UpdateAmbience()
{
	const UVornAudioSettings* Audio = UVornAudioLibrary::GetAudioSettings();
	const float Ambient = Audio ? Audio->AmbientVolume : 0.f;
	if (!bAmbienceStarted)
	{
		if (Audio)
		{
			WindComponent = StartSound2D(UVornAudioLibrary::LoadSound(Audio->AmbientWind), Ambient);
			ArtilleryComponent = StartSound2D(UVornAudioLibrary::LoadSound(Audio->AmbientArtillery), Ambient);
			MusicComponent = StartSound2D(UVornAudioLibrary::LoadSound(Audio->Music), Audio->MusicVolume);
		}
		// Set even without audio settings, so the start is tried once and not every frame.
		bAmbienceStarted = true;
	}

	// The camera hangs an arm's length away from what the player watches, so hearing is tied to
	// the focus point instead. During a cut that point moves to the cut's look-at, and the sounds
	// follow.
	if (APlayerController* Player = Cast<APlayerController>(GetController()))
		Player->SetAudioListenerOverride(nullptr, GetFocusPoint() + FVector(0.0, 0.0, ListenerHeight), FRotator(0.0, ViewYaw, 0.0));

	const AVornGameState* GameState = AVornGameState::Get(this);
	const bool bSnow = GameState && GameState->IsRaining() && GameState->IsSnowMap();
	const bool bRain = GameState && GameState->IsRaining() && !GameState->IsSnowMap();

	// Fades start only when the weather changes; asking for one every frame would restart it over
	// and over.
	if (bSnow != bSnowWindOn)
	{
		bSnowWindOn = bSnow;
		FadeTo(WindComponent.Get(), SnowWindGlideSeconds, Ambient * (bSnow ? UVornGameSettings::Get()->SnowWindVolumeScale : 1.f));
	}
	if (bRain != bRainSoundOn)
	{
		bRainSoundOn = bRain;
		if (bRain)
		{
			if (!RainComponent && Audio) RainComponent = StartSound2D(UVornAudioLibrary::LoadSound(Audio->AmbientRain), StartVolume);
			// bRainSoundOn is already set, so a missing sound is not loaded again until the next
			// rain. The music still has to be updated before leaving.
			if (!RainComponent)
			{
				UpdateMusic(GameState);
				return;
			}
			FadeTo(RainComponent.Get(), RainFadeSeconds, Audio ? Audio->RainVolume : 0.f);
		}
		else if (RainComponent)
		{
			FadeTo(RainComponent.Get(), RainFadeSeconds, 0.f);
			// Letting go of the fading component makes the next rain start a fresh one.
			RainComponent = nullptr;
		}
	}
	UpdateMusic(GameState);
}

void AVornCameraPawn::UpdateMusic(const AVornGameState* GameState)
{
	if (!GameState || !bAmbienceStarted || bEndMusicPlayed) return;
	const UVornAudioSettings* Audio = UVornAudioLibrary::GetAudioSettings();
	if (GameState->GetPhase() == EVornMatchPhase::Ended)
	{
		FadeTo(MusicComponent.Get(), EndFadeSeconds, 0.f);
		FadeTo(PressureComponent.Get(), EndFadeSeconds, 0.f);
		// Closes this method for good, so the end music plays once and no later check brings the
		// match music back.
		bEndMusicPlayed = true;
		MusicComponent = nullptr;
		PressureComponent = nullptr;
		const EVornTeam Team = GetLocalTeam();
		// A side hears the defeat music whenever the winner is not that side; a viewer without a
		// side hears the victory music.
		const bool bLost = (Team == EVornTeam::West || Team == EVornTeam::East) && Team != GameState->GetWinnerTeam();
		if (Audio) StartSound2D(UVornAudioLibrary::LoadSound(bLost ? Audio->DefeatMusic : Audio->VictoryMusic), Audio->EndMusicVolume);
		VORN_LOG(LogVorn, Log, "Musica: fim da partida, %s", bLost ? "derrota" : "vitoria");
		return;
	}

	const double Now = GetNow();
	if (Now < NextMusicCheckTime) return;
	NextMusicCheckTime = Now + MusicCheckSeconds;
	if (IsPressureCondition(GameState)) LastPressureTime = Now;
	// A condition last seen at second 100 keeps the music wanted until 120, so a value hovering
	// around the threshold does not flip the tracks. The start value of -1000 keeps it off at the
	// beginning of a match.
	const bool bWant = Now - LastPressureTime < PressureHoldSeconds;
	if (bWant == bPressureMusicOn || !Audio || Audio->PressureMusic.IsNull()) return;
	USoundBase* Pressure = UVornAudioLibrary::LoadSound(Audio->PressureMusic);
	// Leaves before bPressureMusicOn changes, so the match music plays on and the next check tries
	// again.
	if (!Pressure) return;

	bPressureMusicOn = bWant;
	// A reference, so a sound started below lands in the member itself.
	TObjectPtr<UAudioComponent>& Incoming = bWant ? PressureComponent : MusicComponent;
	UAudioComponent* Outgoing = bWant ? MusicComponent.Get() : PressureComponent.Get();
	if (!Incoming) Incoming = StartSound2D(bWant ? Pressure : UVornAudioLibrary::LoadSound(Audio->Music), StartVolume);
	if (Incoming)
	{
		Incoming->SetAutoDestroy(false);
		FadeTo(Incoming.Get(), MusicCrossFadeSeconds, bWant ? Audio->PressureMusicVolume : Audio->MusicVolume);
	}
	if (Outgoing)
	{
		// The member still points to this component after the fade, so it must not destroy itself
		// when it falls silent.
		Outgoing->SetAutoDestroy(false);
		FadeTo(Outgoing, MusicCrossFadeSeconds, 0.f);
	}
	VORN_LOG(LogVorn, Log, "Musica: %s", bWant ? "reta final (pressao)" : "volta a musica da partida");
}

void AVornCameraPawn::UpdateSnowfall()
{
	if (!Camera) return;
	const AVornGameState* GameState = AVornGameState::Get(this);
	const bool bSnowing = GameState && GameState->IsRaining() && GameState->IsSnowMap();
	// While it has never snowed nothing is spawned; once the snowfall exists it is still told to
	// stop when the snow ends.
	if (!bSnowing && !Snowfall.IsValid()) return;
	if (!Snowfall.IsValid())
	{
		// One try per pawn: a failed spawn is not repeated every frame.
		if (bSnowfallSpawnTried) return;
		bSnowfallSpawnTried = true;
		Snowfall = AVornSnowfall::FindOrSpawn(GetWorld());
		if (!Snowfall.IsValid()) return;
	}
	AVornSnowfall* Snow = Snowfall.Get();
	Snow->SetSnowing(bSnowing);
	Snow->SetViewpoint(GetFocusPoint(), Camera->GetComponentLocation(), GetVelocity());
}
