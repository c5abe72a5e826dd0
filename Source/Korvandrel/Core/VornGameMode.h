#pragma once
// The rules of a match on the server (listen or dedicated; clients never have one). Its rooms:
//   VornGameMode.cpp           class wiring, travel options, start-up timers, navigation check, team bases,
//                              air-strike corridor, damage factor and unit deaths, statistics from units
//   VornGameModeAdmission.cpp  logins and logouts: room limit, room access, reconnection, team, names
//   VornGameModeSpawn.cpp      commanders, squads, couriers, respawns, commander change, trench segments
//   VornGameModeClock.cpp      clock start, the 1 s match tick (phases, gold, runes, radios, rain, exits,
//                              abandonment) and the scheduled start-up commands
//   VornGameModeBots.cpp       bot seats
#include "Engine/Framework/GameModeBase.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Map/VornTrenchTypes.h"
#include "Korvandrel/Units/VornUnitTypes.h"
#include "Korvandrel/VornTypes.h"

class APlayerState;
class AVornBotController;
class AVornPlayerController;
class AVornPlayerState;
class AVornTrenchSegment;
struct FVornChatMessage;

// Telegraph statistics of one ability over the match.
struct FVornAbilityTelegraphRecord
{
	FString AbilityName;
	int32 Count = 0;
	int32 CancelCount = 0;
	// The nine counters summed, and every commander escape time.
	FVornTelegraphStats Totals;
};

// A server console command of the start-up setting, due at a world time.
struct FVornScheduledCommand
{
	float Seconds = 0.f;
	FString Command;
};

// One playable commander: the name travel options, bots and the commander change use, and its class.
struct FVornCommanderClassEntry
{
	FName Name;
	TSubclassOf<AVornUnitBase> Class;
};

class AVornGameMode : public AGameModeBase
{
	VORN_CLASS(AVornGameMode, AGameModeBase)

public:
	AVornGameMode();

	// ---- Match set-up: class defaults; InitGame reads the travel options over them ------------------
	// Bots added at BeginPlay, 0 to 5 per side.
	int32 BotsWest = 0;
	int32 BotsEast = 0;
	EVornBotDifficulty BotDifficulty = EVornBotDifficulty::Medium;
	// Used when a player's choice is unknown.
	TSubclassOf<AVornUnitBase> DefaultCommanderClass;
	// In this order: "Assault", "Drones", "Sniper", "Engineer", "Medic".
	TArray<FVornCommanderClassEntry> CommanderClasses;
	// Commanders receive their squad when spawned.
	bool bSpawnSquad = true;
	// Each player's courier drone; none means no couriers.
	TSubclassOf<AVornUnitBase> CourierClass;
	// Match seconds after which outposts accept teleports.
	float OutpostTeleportUnlockSeconds = 600.f;
	// The clock starts by itself once enough players are present.
	bool bAutoStartMatch = true;

	// ---- Lookups ---------------------------------------------------------------------------------------
	// The class of a commander name (letter case ignored); none for an unknown name or an empty entry.
	TSubclassOf<AVornUnitBase> FindCommanderClass(FName CommanderName) const;
	// The match clock runs and the match time has reached OutpostTeleportUnlockSeconds.
	bool CanTeleportToOutposts() const;
	// Every bot created, in creation order.
	const TArray<TObjectPtr<AVornBotController>>& GetBots() const { return Bots; }
	// The listed player states of Team (bots and states kept for a reconnection included).
	TArray<AVornPlayerState*> GetPlayersOfTeam(EVornTeam Team) const;
	// The first player start tagged with the team's tag, else the first start, else the origin.
	FVector GetTeamBaseLocation(EVornTeam Team) const;
	// The yaw that looks from BasePoint toward the map centre (the world origin).
	static FRotator GetBaseFacing(const FVector& BasePoint);
	// Where an air strike of Team through Target flies: from the side's command post over Target, as long
	// as the settings' AirstrikeLength, at the ground height under Target.
	static void GetAirstrikeCorridor(const UObject* WorldContext, EVornTeam Team, const FVector& Target, FVector& OutStart, FVector& OutEnd);
	EVornAirstrikeMode GetAirstrikeMode() const { return AirstrikeMode; }
	// Team size that editor play fills with bots; 0 outside editor play or with bot options.
	int32 GetEditorFillTeamSize() const { return EditorFillTeamSize; }

	// ---- Engine operations -----------------------------------------------------------------------------
	void BeginPlay() override;
	AActor* ChoosePlayerStart_Implementation(AController* Player) override;
	void HandleStartingNewPlayer_Implementation(APlayerController* NewPlayer) override;
	void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage) override;
	// Only a standalone game pauses.
	bool AllowPausing(APlayerController* PC = nullptr) override;
	void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override;
	void Logout(AController* Exiting) override;
	void ChangeName(AController* Controller, const FString& NewName, bool bNameChange) override;
	FString InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& UniqueId, const FString& Options,
		const FString& Portal = FString()) override;

	// ---- Hooks of derived modes ------------------------------------------------------------------------
	// An intel case of CaseTeam was brought home by CapturingTeam.
	virtual void OnIntelCaptured(EVornTeam CapturingTeam, EVornTeam CaseTeam);
	// The respawn wait of a dead commander.
	virtual float ModifyRespawnSeconds(AVornPlayerState* Player, float Seconds);
	// A lane creep, neutral or turret died; bDenied when the killer was the victim's ally.
	virtual void OnUnitKilled(AVornUnitBase* Victim, AVornUnitBase* Killer, bool bDenied);
	// The factor of every damage application before armour; 1 in the base match.
	virtual float GetDamageMultiplier(const AVornUnitBase* Victim, const FVornDamageInfo& Info) const;
	// After the unit's own death event: rewards, kill events and respawns by the victim's kind.
	virtual void OnUnitDied(AVornUnitBase* Victim, AVornUnitBase* Killer);

	// ---- Admission -------------------------------------------------------------------------------------
	// The side asked for while it has fewer than 5 players, else the smaller side (West on a tie).
	EVornTeam ChooseTeam(const FString& RequestedTeamText) const;
	// Control, format and separator characters dropped, trimmed, at most 20 characters, and a leading
	// "Bot " (any case) replaced by "Jogador ": that prefix is the bots'.
	static FString SanitizePlayerName(const FString& Name);

	// ---- Spawning --------------------------------------------------------------------------------------
	// A unit of UnitClass at Transform for Team, owned by the player's controller, with its team, owner
	// and level set before it begins play. None without a class or when the actor is no unit.
	static AVornUnitBase* SpawnUnit(const UObject* WorldContext, TSubclassOf<AVornUnitBase> UnitClass, const FTransform& Transform,
		EVornTeam Team, AVornPlayerState* OwningPlayerState, int32 Level);
	// The player's commander near the team base, facing the map centre, with its squad and courier;
	// nothing when the player already has one.
	void SpawnCommander(AVornPlayerState* PlayerState);
	// Count soldiers on an arc behind the commander.
	void SpawnSquad(AVornPlayerState* PlayerState, AVornUnitBase* Commander, int32 Count);
	// The third soldier once the player reaches ThirdSoldierLevel (dead soldiers still count).
	void TopUpSquad(AVornPlayerState* PlayerState);
	void SpawnCourier(AVornPlayerState* PlayerState);
	// Wanted, or the first point of two rings around it that no live drone hovers over.
	FVector FindFreeDroneSpot(const AActor* Ignore, const FVector& Wanted) const;
	// Before the preparation ends only: a new commander of that name, the old one's items and ability
	// points refunded. False when refused.
	bool ChangeCommander(AVornPlayerState* PlayerState, FName CommanderName);
	// (Re)arms the player's one-shot respawn timer; the respawn follows RespawnServerTime when it moves.
	void ArmRespawnTimer(AVornPlayerState* PlayerState, float Seconds);
	// A free, reachable standing point for Unit on rings around Centre; always a point.
	FVector FindRespawnSpot(const AVornUnitBase* Unit, const FVector& Centre, float Spacing) const;
	void ScheduleSoldierRespawn(AVornUnitBase* Soldier);
	// Timer steps: each checks its unit still exists and is still dead.
	void RespawnCommander(TWeakObjectPtr<AVornPlayerState> PlayerState);
	void RespawnSoldier(TWeakObjectPtr<AVornUnitBase> Soldier);
	void RespawnCourier(TWeakObjectPtr<AVornUnitBase> Courier);
	void ReviveHangar(TWeakObjectPtr<AVornUnitBase> Hangar);
	// A trench segment for Team; for a dug one the team's oldest unfortified segments go first beyond 12,
	// a trench-line section never removes any.
	static AVornTrenchSegment* SpawnTrenchSegment(const UObject* WorldContext, EVornTeam Team, const FVector& Location,
		const FRotator& Rotation, float DigSpeed, float HealthBonus, EVornTrenchSpawn Kind = EVornTrenchSpawn::Dug);

	// ---- Match clock -----------------------------------------------------------------------------------
	// Starts the clock once enough human players are present (or after 90 s with at least one).
	void TryStartMatchClock();
	// Every second: exits, abandonment, phase, passive gold, net worth, runes, radios, rain.
	void MatchTick();
	void CheckAbandonment();
	void TickRunes(float MatchTime);
	void ScheduleStartupCommands();
	void RunScheduledCommands();
	const TArray<FVornScheduledCommand>& GetScheduledCommands() const { return ScheduledCommands; }
	const TArray<float>& GetRainStartTimes() const { return RainStartTimes; }

	// ---- Bots ------------------------------------------------------------------------------------------
	// A bot on Team (other teams: the smaller side) with a commander, squad and courier. A none or unknown
	// commander and a none lane are chosen. Null when the bot has no player state.
	AVornBotController* SpawnBot(EVornTeam Team, FName CommanderName, EVornBotDifficulty Difficulty, FName Lane);
	// An easy bot on the "Estrada" lane; its commander, or null.
	AVornUnitBase* SpawnBotCommander(EVornTeam Team, FName CommanderName);
	// The first commander of the bots' preferred order that nobody of Team plays yet.
	TSubclassOf<AVornUnitBase> ChooseBotCommanderClass(EVornTeam Team) const;
	// The team's lane with the fewest of its bots, preferred lanes first; none without lanes.
	FName ChooseBotLane(EVornTeam Team) const;

protected:
	// ---- Start-up steps --------------------------------------------------------------------------------
	void CheckNavigation();
	void SpawnOptionBots();
	// Whether a dedicated server recycles after its match (the switch is read once per process).
	static bool IsRecycling();

	EVornAirstrikeMode AirstrikeMode = EVornAirstrikeMode::Hangar;
	int32 EditorFillTeamSize = 0;
	// Restored by a reconnection and not yet announced.
	TSet<TWeakObjectPtr<AVornPlayerState>> ReconnectedPlayers;
	TArray<TObjectPtr<AVornBotController>> Bots;
	int32 BotCounter = 0;
	TMap<TWeakObjectPtr<AVornUnitBase>, FTimerHandle> SoldierRespawnTimers;
	int32 LastEvenRuneMinute = -1;
	int32 LastThirdRuneMinute = -1;
	int32 FrequentRadiosGiven = 0;
	TArray<FVornScheduledCommand> ScheduledCommands;
	FTimerHandle MatchTickTimer;
	FTimerHandle NavigationCheckTimer;
	FTimerHandle StatsLogTimer;
	FTimerHandle ScheduledCommandTimer;
	int32 TickCount = 0;
	// World seconds; -1 while not set.
	float MatchEndedSince = -1.f;
	float ServerEmptySince = -1.f;
	// West, then East.
	bool TeamHadPlayers[2] = {false, false};
	float TeamEmptySince[2] = {-1.f, -1.f};
	bool TeamAbandonWarned[2] = {false, false};
	float PassiveGoldRemainder = 0.f;
	// Match seconds.
	TArray<float> RainStartTimes;
	float RainEndMatchTime = -1.f;
	bool bRainPlanned = false;

public:

	// Statistics filled by unit code.
	void AddCommanderDeathRecord(const FVornCommanderDeathRecord& Record);
	const TArray<FVornCommanderDeathRecord>& GetCommanderDeathRecords() const { return CommanderDeathRecords; }
	void CountTelegraphCancel(const FVornTelegraphReaction& Reaction);
	void AddTelegraphResult(const FVornTelegraphReaction& Reaction, const FVornTelegraphStats& Stats);
	// The record of an ability name, letter case ignored; null when none was counted.
	const FVornAbilityTelegraphRecord* FindTelegraphRecord(const FString& AbilityName) const;

	// The game mode of the world when it is this class; null on clients and for other game modes.
	static AVornGameMode* Get(const UObject* WorldContext);

protected:
	FVornAbilityTelegraphRecord& FindOrAddTelegraphRecord(const FString& AbilityName);

	TArray<FVornCommanderDeathRecord> CommanderDeathRecords;
	// Keyed by the lower-case ability name.
	TSortedMap<FString, FVornAbilityTelegraphRecord> TelegraphRecords;

	// ---- Roster statistics: precision shots per commander name and squad soldier deaths -------------------
public:
	// The record of a commander display name (letter case ignored), created zeroed on first use.
	FVornPrecisionStats& FindOrAddPrecisionStats(const FString& Name);
	// Null when the name has no record yet.
	const FVornPrecisionStats* FindPrecisionStats(const FString& Name) const;
	// One soldier death: the counts by killer label, squad mode and order, with a dead commander, in reach
	// of an enemy structure and, of those, uncovered when no creep screened it.
	void RecordSoldierDeath(const FString& KillerLabel, const FString& ModeText, const FString& OrderText, bool bCommanderDead,
		bool bUnderEnemyStructure, bool bScreened);
	const FVornSoldierDeathStats& GetSoldierDeathStats() const { return SoldierDeathStats; }
	// The periodic "Certeiro (resumo)" line with one entry per commander name; nothing without records.
	void LogPrecisionSummary(const FString& Clock) const;

protected:
	// Keyed by the lower-case display name; the first spelling seen is kept for the log.
	TSortedMap<FString, std::pair<FString, FVornPrecisionStats>> PrecisionStats;
	FVornSoldierDeathStats SoldierDeathStats;

	// ---- Deaths, rewards, the end of the match and chat (VornGameModeDeaths/Rewards/End/Chat.cpp) --------
public:
	// Death handlers by the victim's kind; bKillerIsAlly when the killer is on the victim's own side.
	void HandleCommanderDeath(AVornUnitBase* Unit, AVornUnitBase* Killer, bool bKillerIsAlly);
	void HandleSoldierDeath(AVornUnitBase* Soldier, AVornUnitBase* Killer, bool bKillerIsAlly);
	// Lane creeps, neutral creeps and turrets.
	void HandleCreepDeath(AVornUnitBase* Unit, AVornUnitBase* Killer, bool bKillerIsAlly);
	void HandleCourierDeath(AVornUnitBase* Courier, AVornUnitBase* Killer);
	void HandleBunkerGunnerDeath(AVornUnitBase* Gunner, AVornUnitBase* Killer);
	void HandleHangarDeath(AVornUnitBase* Hangar, AVornUnitBase* Killer);
	// Every structure but turrets, the hangar and the command post.
	void HandleStructureDeath(AVornUnitBase* Structure, AVornUnitBase* Killer);
	// Splits XP among Team's living commanders within XPShareRadius of the body; lost when nobody is near.
	void ShareXP(AVornUnitBase* DeadUnit, EVornTeam Team, float XP);
	// A gold pop-up on the player's screen; nothing for bots.
	static void SendRewardPopup(AVornPlayerState* Player, const FVector& Location, int32 Gold, EVornRewardKind Kind);
	// The feed's name of a unit no player is credited for: "Tropas" for lane creeps, bunkers with tier and lane.
	static FString GetUnitFeedLabel(const AVornUnitBase* Unit);
	// One air-support radio into the player's commander inventory (Kind 1 the hangar's, 2 a delivery).
	bool GiveAirstrikeRadio(AVornPlayerState* Player, int32 Kind);
	// One radio to one player of Team: Preferred first, then humans before bots, the poorest first.
	bool GiveAirstrikeRadioToTeam(EVornTeam Team, int32 Kind, AVornPlayerState* Preferred);

	// Gold of a commander kill at victim level Level when the victim died PriorDeathStreak times in a row
	// before (single precision, halves up).
	static int32 GetCommanderBounty(int32 Level, int32 PriorDeathStreak);
	static int32 GetSoldierBounty(int32 Level);
	bool IsFirstBloodTaken() const { return bFirstBloodTaken; }
	int32 GetCommanderDeaths() const { return CommanderDeaths; }

	// Sets the winner and the phase Ended once; later calls change nothing.
	void EndMatch(EVornTeam Winner);
	bool IsMatchOver() const;
	bool IsMatchWonByWest() const;
	// Rain (or snow) on or off for RainDurationSeconds from now.
	void DebugSetWeather(bool bRaining);
	// The diagnostics summary: squad deaths, telegraph reactions, commander deaths, precision shots.
	void LogMatchStatistics();
	// "torreta=5 tropa=3"; "-" for no entries.
	static FString SummarizeCounts(const TSortedMap<FString, int32>& Counts);
	// Linear between the sorted neighbours; 0 for an empty list.
	static float Percentile(TArray<float> Values, float P);

	// A player's line to everybody, or to the sender and the sender's side.
	void BroadcastChatMessage(AVornPlayerController* Sender, const FString& Text, bool bToAll);
	// A system line to every player but Except.
	void BroadcastSystemMessage(const FString& Text, AVornPlayerController* Except = nullptr);
	// The display name of the player's commander class (the live commander's, else the chosen one).
	static FString GetCommanderDisplayName(const APlayerState* PlayerState);
	// A system line (no sender) stamped with the chat's match seconds.
	static FVornChatMessage MakeSystemChatMessage(const UObject* WorldContext, const FString& Text);
	// Whole seconds of match time, 0 before the clock and during the preparation.
	static int32 GetChatMatchSeconds(const UObject* WorldContext);

protected:
	bool bFirstBloodTaken = false;
	// Commander deaths that were no Control Chip revive.
	int32 CommanderDeaths = 0;
};
