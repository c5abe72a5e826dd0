#pragma once
// The rules of a match on the server: the damage factor every hit is asked for, the handler of unit
// deaths, the spawning of units, and the statistics unit code fills.
#include "Engine/Framework/GameModeBase.h"
#include "Korvandrel/Units/VornUnitTypes.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerController;
class AVornPlayerState;
class APlayerState;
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
};
