#pragma once
// Combat sounds on machines that render: shots, impacts, the local player's hit feedback and deaths.
// Headless nothing is heard; every sound made goes into the world's effect record with its volume. Without
// the audio settings asset the game is silent.
#include "Engine/Core/Math.h"
#include "Korvandrel/VornTypes.h"

class AActor;
class UAudioComponent;
class UObject;
class USoundBase;
class UVornAudioSettings;
class FSoftObjectPath;

class UVornAudioLibrary
{
public:
	// Feedback kinds of PlayHitFeedback.
	static constexpr int32 HitConfirm = 0, HitCrit = 1, HitKill = 2, HitWhiff = 3, HitBurst = 4, HitPierce = 5, HitCalibrated = 6,
		HitDrone = 7, HitGrenade = 8;
	// Sounds of one kind started within one frame beyond this many are dropped.
	static constexpr int32 PlayBudgetPerFrame = 12;

	static void PlayShot(AActor* Owner, EVornWeapon Weapon, const FVector& Location, bool bFromCommander);
	static void PlayImpact(AActor* Owner, const FVector& Location, bool bHitUnit);
	// At most one per 0.08 s.
	static void PlayHitFeedback(AActor* Owner, int32 Kind, float Pitch);
	static void PlayDeath(const UObject* WorldContext, const FVector& Location);
	// The wet sound of blood, or with bBurst the burst of a strong hit (recorded with value 1).
	static void PlayGore(const UObject* WorldContext, const FVector& Location, bool bBurst);
	// A 2D interface sound on this machine (the kind travels as the record's size).
	static void PlayUI(const UObject* WorldContext, EVornUISound Sound);

	// The hit-markers option of the player (on by default).
	static bool GetHitMarkers();
	static void SetHitMarkers(bool bOn);

	// ---- Grenades and air strikes (VornAudioLibraryStrikes.cpp) ----------------------------------------------
	static void PlayGrenadeLaunch(const UObject* WorldContext, const FVector& Location);
	// Kind 0 the siren, 1 the jet pass, 2 a bomb whistle, 3 a heavy explosion.
	static void PlayAirstrikeSound(const UObject* WorldContext, int32 Kind, const FVector& Location);

	// ---- Music and ambience (VornAudioLibraryMusic.cpp) ------------------------------------------------------
	// The audio settings asset of the game settings, loaded once and again after each reset of the asset
	// cache; none while it is missing (one warning).
	static const UVornAudioSettings* GetAudioSettings();
	// Installs an asset in its place (tests) until the asset cache is reset, or with null forgets it so the
	// next call loads again.
	static void SetAudioSettings(const UVornAudioSettings* Settings);
	// The sound at the path; none for an empty path or missing content.
	static USoundBase* LoadSound(const FSoftObjectPath& Path);
	// A drone's looping hum, attached to its root at DroneHumVolume with a pitch in [0.95, 1.05]: the East
	// sound for East, the West sound for any other side; paused at once for a unit the fog hides from this
	// machine. None on a dedicated server, without the actor, the settings or the sound.
	static UAudioComponent* SpawnDroneHum(AActor* Actor, EVornTeam Team);
	// A non-spatial sound of the context's actor at that volume, destroying itself when it finishes; none
	// without a sound, an actor or on a dedicated server.
	static UAudioComponent* SpawnSound2D(const UObject* WorldContext, USoundBase* Sound, float Volume);
};
