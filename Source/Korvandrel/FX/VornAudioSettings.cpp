/*
 * Implements the settings class and lists its fields as properties: first the sound paths, then
 * the two thresholds of the pressure music, then the volumes and scales, in the order in which the
 * header declares them.
 */
#include "Korvandrel/FX/VornAudioSettings.h"

#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(UVornAudioSettings)

VORN_BEGIN_PROPERTIES(UVornAudioSettings)
	VORN_PROPERTY(DroneHumWest);
	VORN_PROPERTY(DroneHumEast);
	VORN_PROPERTY(AmbientWind);
	VORN_PROPERTY(AmbientArtillery);
	VORN_PROPERTY(AmbientRain);
	VORN_PROPERTY(Music);
	VORN_PROPERTY(PressureMusic);
	VORN_PROPERTY(VictoryMusic);
	VORN_PROPERTY(DefeatMusic);
	VORN_PROPERTY(PressurePostHealth);
	VORN_PROPERTY(PressureMorale);
	VORN_PROPERTY(ShotVolume);
	VORN_PROPERTY(ImpactVolume);
	VORN_PROPERTY(DroneHumVolume);
	VORN_PROPERTY(DroneHumIdleScale);
	VORN_PROPERTY(DroneHumCrowdRadius);
	VORN_PROPERTY(AmbientVolume);
	VORN_PROPERTY(RainVolume);
	VORN_PROPERTY(MusicVolume);
	VORN_PROPERTY(PressureMusicVolume);
	VORN_PROPERTY(EndMusicVolume);
	VORN_PROPERTY(MinionShotScale);
VORN_END_PROPERTIES()
