#pragma once
// An invisible marker where runes appear. The match flow calls SpawnRune on a schedule (every spot at
// each even match minute, bounty spots at each minute divisible by 3); a fresh rune replaces the one
// still lying there.
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class AVornRune;
class USceneComponent;

class AVornRuneSpawner : public AActor
{
	VORN_CLASS(AVornRuneSpawner, AActor)

public:
	AVornRuneSpawner();

	// This spot always spawns the bounty rune, on the bounty schedule.
	bool bBounty = false;

	// Server: a new rune 40 above the spot, Bounty here or a random one of the five others.
	AVornRune* SpawnRune();
	AVornRune* GetCurrent() const;
	// Whether a spawner of this kind spawns at this whole match minute.
	static bool IsSpawnMinute(int32 Minute, bool bBountySpot);

protected:
	TObjectPtr<USceneComponent> Billboard;
	TObjectPtr<AVornRune> Current;
};
