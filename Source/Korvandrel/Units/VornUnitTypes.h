#pragma once
// Records the unit keeps about its fights: the damage log behind the death recap, assist credit, the
// cast-telegraph reaction record and its statistics, and the phases of the basic attack.
#include "Korvandrel/VornTypes.h"

// Phase of the basic attack.
VORN_ENUM(EVornAttackPhase, uint8, Idle, Windup, Backswing)

// The animation a unit's body plays; chosen on each drawing machine, never replicated.
VORN_ENUM(EVornAnimState, uint8, None, Idle, Walk, Run, Aim, Fire)

// One entry of a commander's damage log: damage and stuns of the last 20 s, read by the death recap.
struct FVornDamageLogEntry
{
	float Time = 0.f;         // world seconds
	float Damage = 0.f;       // health actually removed
	float HealthBefore = 0.f;
	float StunSeconds = 0.f;
	FString SourceText;       // who, as the recap names it
	EVornUnitKind SourceKind = EVornUnitKind::Structure;
	bool bCommander = false;  // the source was a commander
	EVornDamageType Type = EVornDamageType::Bullet;
	FName Label;
};

// An enemy player whose units hurt a commander, with the time of the latest hit.
struct FVornAssistEntry
{
	TWeakObjectPtr<AVornPlayerState> PlayerState;
	float Time = 0.f;
};

// The open cast-telegraph record of a unit.
struct FVornTelegraphReaction
{
	FString AbilityName;
	// Announced preparation time, or the measured one when bMeasureElapsed.
	float Seconds = 0.f;
	bool bOpen = false;
	float StartTime = 0.f; // world time of the announcement
	bool bMeasureElapsed = false;
};

// A unit standing in the announced area at the announcement, and how long it needs to leave it.
struct FVornTelegraphStartEntry
{
	TWeakObjectPtr<AVornUnitBase> Unit;
	float EscapeSeconds = 0.f;
};

// What a closed telegraph record yields.
struct FVornTelegraphStats
{
	int32 InAreaAtStart = 0;
	int32 CommandersAtStart = 0;
	int32 Hits = 0;
	int32 HitCommanders = 0;
	int32 Escaped = 0;
	int32 EscapedCommanders = 0;
	int32 Entered = 0;
	int32 CouldEscape = 0;
	int32 CommandersCouldEscape = 0;
	// Escape seconds of every commander of the start list.
	TArray<float> CommanderEscapeSeconds;
};

// Grouping record while the death recap is built.
struct FVornRecapSourceGroup
{
	FString SourceText;
	float Damage = 0.f;
	float Stun = 0.f;
	bool bCommander = false;
	// Damage per type label, in the order labels first appeared.
	TArray<std::pair<FString, float>> DamageByLabel;
};

// One commander death, kept by the game mode for its statistics.
struct FVornCommanderDeathRecord
{
	FString Name;
	float FightSeconds = 0.f;
	float StartHealthFraction = 1.f;
	int32 EnemyCommanders = 0;
	float StunSeconds = 0.f;
	float ExplosiveFraction = 0.f;
	float BiggestHitFraction = 0.f;
};

// The game mode's record of the precision shots of one commander display name. The fields whose names
// begin with Commander count the same events when the target was a commander.
struct FVornPrecisionStats
{
	int32 Shots = 0;
	int32 CommanderShots = 0;
	int32 InBandShots = 0;
	int32 CommanderInBandShots = 0;
	int32 PreciseShots = 0;
	int32 CommanderPreciseShots = 0;
	float BonusDamage = 0.f;
	float CommanderBonusDamage = 0.f;
	// Runs of steps lost to a change of target, a pause in firing or death.
	int32 AimOpened = 0;
	int32 StepsLostToMovement = 0;
};

// The game mode's counts of squad soldier deaths over the match.
struct FVornSoldierDeathStats
{
	int32 Total = 0;
	TSortedMap<FString, int32> ByKiller;
	TSortedMap<FString, int32> ByMode;
	TSortedMap<FString, int32> ByOrder;
	int32 WithCommanderDead = 0;
	// In reach of a live enemy structure, and of those the ones no allied lane creep screened.
	int32 UnderEnemyStructure = 0;
	int32 Uncovered = 0;
};
