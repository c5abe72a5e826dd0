#pragma once
// The match's replicated state: the match clock and its preparation, the phase, the weather, the winner,
// the abandonment countdown, and per-team kills, net worth, morale and intel captures. The server's game
// mode is the only writer; every machine reads it through the getters. It also carries the one call that
// announces kills and structure losses (MulticastKillEvent) and keeps on each machine a short log of the
// announcements received, which the HUD scans every frame.
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Net/RemoteFunction.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Korvandrel/VornTypes.h"

class APlayerState;

// One announced event: a commander or courier killed, a commander saved by its chip, a structure or the
// hangar destroyed. A default event is all zero.
struct FVornKillEvent
{
	EVornKillEventKind Kind = EVornKillEventKind::Commander;
	// The player credited with the kill; null when no player is.
	TObjectPtr<APlayerState> Killer;
	// The player whose commander or courier died; null when the victim had no owning player.
	TObjectPtr<APlayerState> Victim;
	TArray<TObjectPtr<APlayerState>> Assisters;
	EVornTeam KillerTeam = EVornTeam::None;
	EVornTeam VictimTeam = EVornTeam::None;
	// Label of the killing unit when no player is credited ("Tropas"); empty when Killer is set.
	FString KillerLabel;
	FString VictimLabel;
	// Everything paid to the killer for this event, shutdown and first blood included.
	int32 Gold = 0;
	int32 ShutdownGold = 0;
	int32 FirstBloodGold = 0;
	// The killer's multi-kill count with this kill (1 for a single kill).
	uint8 MultiKill = 0;
	// Capped at 255.
	uint8 KillerStreak = 0;
	// The victim's streak this kill ended, capped at 255.
	uint8 EndedStreak = 0;
	bool bFirstBlood = false;
	// No player of the victim's team (of at least two players) has a living commander any more.
	bool bAce = false;
	// Killer was credited from recent damage, not from the killing blow.
	bool bCreditByDamage = false;
	// Structure events: the last live barracks of its team on its lane fell (the other side's creeps
	// there become veterans).
	bool bLaneVeteran = false;
	// Structure events: no live barracks of that team remains anywhere.
	bool bAllBarracksDown = false;

	void Serialize(FArchive& Ar);
};

// One received announcement in the local log.
struct FVornKillEventEntry
{
	FVornKillEvent Event;
	// The local world's real time (not dilated, not paused) at which it arrived.
	float Time = 0.f;
	// Local sequence number, from 1 on every machine.
	int32 Id = 0;
};

using FVornPhaseChangedSignature = TMulticastDelegate<void(EVornMatchPhase NewPhase)>;

class AVornGameState : public AGameStateBase
{
	VORN_CLASS(AVornGameState, AGameStateBase)

public:
	AVornGameState();

	static constexpr int32 MaxKillEvents = 24;

	// Every machine: appends the event to the local log (at most MaxKillEvents, oldest dropped).
	VORN_RPC_MULTICAST_RELIABLE(AVornGameState, MulticastKillEvent, (const FVornKillEvent& Event))

public:
	// ---- Reading (every machine) ---------------------------------------------------------------------
	// Seconds of match time: negative during the preparation, 0 at its end; -PreparationSeconds before the
	// clock starts.
	float GetMatchTime() const;
	// "-1:30", "1:15", "62:05": minutes are not capped.
	FString GetClockString() const;
	bool IsMatchClockRunning() const { return MatchStartServerTime >= 0.0; }
	EVornMatchPhase GetPhase() const { return Phase; }
	EVornTeam GetWinnerTeam() const { return WinnerTeam; }
	bool WasEndedByAbandon() const { return bEndedByAbandon; }
	// Team-indexed getters give 0 for every side but West and East.
	int32 GetKills(EVornTeam Team) const;
	int32 GetNetWorth(EVornTeam Team) const;
	int32 GetIntelCaptures(EVornTeam Team) const;
	float GetMorale(EVornTeam Team) const;
	// Trench digging speed factor of a side that is behind on net worth: 1.25, 1.5 or 1.75; 1 otherwise.
	float GetTrenchBuildBonus(EVornTeam Team) const;
	// Day and night alternate every DayNightCycleSeconds of match time, starting with a day.
	bool IsNight() const;
	bool IsRaining() const { return bRaining; }
	// The map is one of the settings' snow maps (computed once).
	bool IsSnowMap() const;
	bool IsSnowing() const { return bRaining && IsSnowMap(); }
	// 0 when no side is counting down.
	float GetAbandonSecondsLeft() const;
	EVornTeam GetAbandonTeam() const { return AbandonTeam; }
	float GetAbandonDeadlineServerTime() const { return AbandonDeadlineServerTime; }
	double GetMatchStartServerTime() const { return MatchStartServerTime; }
	float GetPreparationSeconds() const { return PreparationSeconds; }
	const TArray<FVornKillEventEntry>& GetKillEvents() const { return KillEvents; }

	// ---- Server (each does nothing without authority) -------------------------------------------------
	void SetPhase(EVornMatchPhase NewPhase);
	void SetWinner(EVornTeam Team);
	// Starts the clock with a preparation of PrepSeconds (the settings' when negative or not a number).
	void StartMatchClock(float PrepSeconds);
	void SetRaining(bool bNewRaining);
	// Stores the counting side and its deadline when either changed (the deadline by more than 0.5 s) and
	// sends them at once.
	void SetAbandon(EVornTeam Team, float DeadlineServerTime);
	// Gold of both pools plus the commander's inventory value of every listed player, bots included.
	void RecomputeNetWorth();
	void AddKill(EVornTeam KillerTeam);
	void AddIntelCapture(EVornTeam Team);
	// Never below 0.
	void AddMorale(EVornTeam Team, float Delta);

	// Broadcast on the server by SetPhase and on each client when the phase arrives.
	FVornPhaseChangedSignature OnPhaseChanged;

	// The game state of the world when it is this class; null otherwise.
	static AVornGameState* Get(const UObject* WorldContext);
	// The server clock of the world: the game state's, or the world's own time without a game state.
	static double GetServerTime(const UObject* WorldContext);

	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

protected:
	// The abandonment check of the match tick sets bEndedByAbandon right before it ends the match.
	friend class AVornGameMode;

	void OnRep_Phase();
	// The snow-map answer for the world's map; false (nothing stored) without a world.
	bool ComputeSnowMap() const;

	// Replicated, in this order.
	// Negative while the clock has not started.
	double MatchStartServerTime = -1.0;
	// Fixed when the clock starts.
	float PreparationSeconds = 90.f;
	EVornMatchPhase Phase = EVornMatchPhase::Preparation;
	bool bRaining = false;
	EVornTeam WinnerTeam = EVornTeam::None;
	bool bEndedByAbandon = false;
	// The side counting down to a loss by abandonment; None when no side is.
	EVornTeam AbandonTeam = EVornTeam::None;
	float AbandonDeadlineServerTime = 0.f;
	int32 WestKills = 0;
	int32 EastKills = 0;
	int32 WestNetWorth = 0;
	int32 EastNetWorth = 0;
	float WestMorale = 500.f;
	float EastMorale = 500.f;
	int32 WestIntelCaptures = 0;
	int32 EastIntelCaptures = 0;

	// Not replicated: the local log of received announcements, oldest first.
	TArray<FVornKillEventEntry> KillEvents;
	// 0 not yet computed, 1 a snow map, -1 not.
	mutable int8 SnowMapCache = 0;
	int32 NextKillEventId = 1;
};
