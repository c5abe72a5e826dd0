#pragma once
// The match's music and ambience: the sounds and the volumes they play at, a data asset named by the
// game settings (AudioSettings). Without the asset the music and ambience stay silent.
#include "Engine/Assets/DataAsset.h"
#include "Engine/Core/SoftObjectPath.h"

class USoundBase;

class UVornAudioSettings : public UDataAsset
{
	VORN_CLASS(UVornAudioSettings, UDataAsset)

public:
	float AmbientVolume = 0.35f;
	float RainVolume = 0.5f;
	float MusicVolume = 0.2f;
	float PressureMusicVolume = 0.25f;
	float EndMusicVolume = 0.6f;
	// The pressure music plays while a command post is below this share of its health...
	float PressurePostHealth = 0.8f;
	// ... or a side's morale below this share of the starting morale.
	float PressureMorale = 0.3f;

	FSoftObjectPath AmbientWind;
	FSoftObjectPath AmbientArtillery;
	FSoftObjectPath AmbientRain;
	FSoftObjectPath Music;
	FSoftObjectPath PressureMusic;
	FSoftObjectPath VictoryMusic;
	FSoftObjectPath DefeatMusic;
};
