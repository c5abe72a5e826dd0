#pragma once
// The game's sounds and the numbers that decide how loud they play: a data asset named by the game
// settings (AudioSettings). Without the asset the game runs silent.
#include "Engine/Assets/DataAsset.h"
#include "Engine/Core/SoftObjectPath.h"

class USoundBase;

class UVornAudioSettings : public UDataAsset
{
	VORN_CLASS(UVornAudioSettings, UDataAsset)

public:
	// The hum attached to a drone of any side but East, and to an East drone.
	FSoftObjectPath DroneHumWest;
	FSoftObjectPath DroneHumEast;
	FSoftObjectPath AmbientWind;
	FSoftObjectPath AmbientArtillery;
	FSoftObjectPath AmbientRain;
	FSoftObjectPath Music;
	FSoftObjectPath PressureMusic;
	FSoftObjectPath VictoryMusic;
	FSoftObjectPath DefeatMusic;

	// The pressure music plays while a command post is below this share of its health...
	float PressurePostHealth = 0.8f;
	// ... or a side's morale below this share of the starting morale.
	float PressureMorale = 0.3f;
	// Volumes multiply the sound's own volume.
	float ShotVolume = 0.7f;
	float ImpactVolume = 0.45f;
	float DroneHumVolume = 0.18f;
	// Share of the hum kept while a drone hovers idle.
	float DroneHumIdleScale = 0.35f;
	// World units: a hum is scaled by 1/sqrt of the humming drones within this radius, itself included.
	float DroneHumCrowdRadius = 900.f;
	float AmbientVolume = 0.35f;
	float RainVolume = 0.5f;
	float MusicVolume = 0.2f;
	float PressureMusicVolume = 0.25f;
	float EndMusicVolume = 0.6f;
	// Extra factor on shots that do not come from a commander.
	float MinionShotScale = 0.55f;
};
