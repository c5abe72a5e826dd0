#pragma once
// The rules of a match on the server: the damage factor every hit is asked for, the handler of unit
// deaths, the spawning of units, and the statistics unit code fills.
#include "Engine/Framework/GameModeBase.h"
#include "Korvandrel/Units/VornUnitTypes.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerState;

// Telegraph statistics of one ability over the match.
struct FVornAbilityTelegraphRecord
{
	FString AbilityName;
	int32 Count = 0;
	int32 CancelCount = 0;
	// The nine counters summed, and every commander escape time.
	FVornTelegraphStats Totals;
};

class AVornGameMode : public AGameModeBase
{
	VORN_CLASS(AVornGameMode, AGameModeBase)

public:
	AVornGameMode();

	// Match seconds after which outposts accept teleports.
	float OutpostTeleportUnlockSeconds = 600.f;

	// The factor of every damage application before armour; 1 in the base match.
	virtual float GetDamageMultiplier(const AVornUnitBase* Victim, const FVornDamageInfo& Info) const;
	// After the unit's own death event: rewards, kill events and respawns by the victim's kind.
	virtual void OnUnitDied(AVornUnitBase* Victim, AVornUnitBase* Killer);

	// A unit of UnitClass at Transform for Team, owned by the player's controller, with its team, owner
	// and level set before it begins play. None without a class or when the actor is no unit.
	static AVornUnitBase* SpawnUnit(const UObject* WorldContext, TSubclassOf<AVornUnitBase> UnitClass, const FTransform& Transform,
		EVornTeam Team, AVornPlayerState* OwningPlayerState, int32 Level);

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

protected:
	bool bFirstBloodTaken = false;
	// Commander deaths that were no Control Chip revive.
	int32 CommanderDeaths = 0;
};
