#pragma once
// The replicated record of one player of a match (human or bot): team, commander class and units
// (commander, squad, courier), gold in two pools, level, experience, ability points, the score counters
// of the end screen and the respawn times. The server's game mode and its handlers write it; every
// machine reads it. It also holds the rules that turn experience into levels and ability points, that
// spend the points, and that keep a leaving player's units in the match for a reconnection window.
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerState;

using FVornLevelChangedSignature = TMulticastDelegate<void(AVornPlayerState* PlayerState, int32 NewLevel)>;

class AVornPlayerState : public APlayerState
{
	VORN_CLASS(AVornPlayerState, APlayerState)

public:
	AVornPlayerState();

	// Seconds a kept state waits for its player to come back.
	static constexpr float ReconnectSeconds = 300.f;

	// ---- Replicated, readable by everyone ------------------------------------------------------------
	// The commander class the player plays.
	TSubclassOf<AVornUnitBase> CommanderClass;
	// The Control Chip: the commander's next death revives it instead.
	bool bHasReviveChip = false;
	int32 Kills = 0;
	int32 Deaths = 0;
	int32 Assists = 0;
	// Creeps and gunners finished.
	int32 LastHits = 0;
	int32 Denies = 0;
	// Commander kills since the own commander last died.
	int32 KillStreak = 0;
	int32 BestKillStreak = 0;
	int32 BestMultiKill = 0;
	// Server time at which the dead commander respawns.
	float RespawnServerTime = 0.f;
	float CourierRespawnServerTime = 0.f;

	// ---- Server only ---------------------------------------------------------------------------------
	// Reconnection token of the player's travel option; empty for players without one and for bots.
	// A secret: never replicated or logged.
	FString ResumeToken;
	// Process clock (seconds) at which the player left; 0 while connected.
	double DisconnectTime = 0.0;
	FTimerHandle RespawnTimerHandle;
	// Credited deaths since the player's last commander kill or assist.
	int32 DeathStreak = 0;
	int32 MultiKill = 0;
	// World time of the last commander kill; far in the past so the first kill starts a new count.
	float LastCommanderKillTime = -1000.f;

	// Broadcast on server and clients when the level rises.
	FVornLevelChangedSignature OnLevelChanged;

	// ---- Reading -------------------------------------------------------------------------------------
	EVornTeam GetTeam() const { return Team; }
	AVornUnitBase* GetCommander() const;
	AVornUnitBase* GetCourier() const;
	// The squad without empty entries (entries may be dead).
	TArray<AVornUnitBase*> GetSquad() const;
	int32 GetGold() const { return ReliableGold + UnreliableGold; }
	int32 GetReliableGold() const { return ReliableGold; }
	int32 GetUnreliableGold() const { return UnreliableGold; }
	// Total value of the commander's items; 0 without commander or inventory.
	int32 GetInventoryValue() const;
	int32 GetNetWorth() const { return GetGold() + GetInventoryValue(); }
	int32 GetPlayerLevel() const { return Level; }
	float GetXP() const { return XP; }
	// Experience of the current level's step; 0 at the level cap.
	float GetXPToNextLevel() const;
	int32 GetAbilityPoints() const { return AbilityPoints; }
	// The tag itself or a tag beneath it; false for an empty tag.
	bool HasPurchasedUpgrade(FGameplayTag Tag) const;
	const FGameplayTagContainer& GetPurchasedUpgradeTags() const { return PurchasedUpgradeTags; }

	// Experience to go from Level to Level + 1.
	static float GetXPStepForLevel(int32 Level);

	// ---- Gold and experience (server) ----------------------------------------------------------------
	// Adds to the chosen pool, never below 0; negative amounts remove gold; nothing for 0.
	void AddGold(int32 Amount, bool bReliable);
	// Takes unreliable gold first; false for a negative amount or too little gold.
	bool SpendGold(int32 Amount);
	// Levels up while the experience covers the step; ignored at the level cap.
	void AddXP(float Amount);
	void AddAbilityPoints(int32 Count);
	// Commander death: GoldLostPerLevelOnDeath x Level of unreliable gold.
	void ApplyDeathGoldLoss();

	// ---- Abilities and talents -----------------------------------------------------------------------
	// Slots 0 to 2 open ranks at levels 1, 3, 5, 7; the ultimate (slot 3) at 6, 12, 18. No authority needed.
	bool CanLevelUpAbility(int32 Slot) const;
	// Server: spends a point on the ability in Slot; false when refused or already at its own maximum.
	bool LevelUpAbility(int32 Slot);
	// Server: spends a point when the commander accepts talent Option of Tier at the player's level.
	bool TryChooseTalent(int32 Tier, int32 Option);
	// The slot a point should go to next, or -1: the ultimate first, early every ability once, then the
	// commander class's build order.
	int32 GetSuggestedAbilitySlot() const;
	// Local player: experience until a point can be spent (at most 6 passes).
	static void GrantXPUntilAbilityReady(const UObject* WorldContext);
	// Local player: spends every point by the suggestion (at most 32).
	static void SpendAllAbilityPoints(const UObject* WorldContext);

	// ---- Units and upgrades (server unless said) -----------------------------------------------------
	void AddPurchasedUpgradeTags(const FGameplayTagContainer& PassiveTags);
	void AddSquadMember(AVornUnitBase* Unit);
	void RemoveSquadMember(AVornUnitBase* Unit);
	void SetTeam(EVornTeam NewTeam);
	void SetCommander(AVornUnitBase* NewCommander);
	// Also without authority.
	void SetCourier(AVornUnitBase* NewCourier);

	// ---- Commander kills (server) --------------------------------------------------------------------
	// Counts a kill at world time Now; returns the multi-kill count (1 without authority).
	int32 RegisterCommanderKill(float Now);
	// The victim's streak ends; returns it (0 without authority).
	int32 EndKillStreak();

	// ---- Leaving and coming back ---------------------------------------------------------------------
	// A player with a resume token keeps this state (and its units) for ReconnectSeconds.
	void OnDeactivated() override;
	// The game mode handed the kept state to the returning player's controller.
	void OnReactivated() override;
	// Kept for a reconnection.
	bool IsAwaitingReconnect() const { return !ResumeToken.empty() && DisconnectTime > 0.0; }
	void Destroyed() override;

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

protected:
	void OnRep_Team() {}
	void OnRep_Level();
	// Broadcast, the local level-up sound, and on the server the units' levels and the squad top-up.
	void HandleLevelChanged();
	// The commander class's ability build order (slot numbers).
	TArray<int32> GetCommanderAbilityPriority() const;

	// ---- Replicated, read through the getters --------------------------------------------------------
	EVornTeam Team = EVornTeam::None;
	TObjectPtr<AVornUnitBase> Commander;
	TArray<TObjectPtr<AVornUnitBase>> Squad;
	TObjectPtr<AVornUnitBase> Courier;
	// Passive tags of every upgrade item bought.
	FGameplayTagContainer PurchasedUpgradeTags;
	// Not lost on death.
	int32 ReliableGold = 0;
	// Partly lost on death; spent first.
	int32 UnreliableGold = 0;
	// Also the commander's and the squad's level.
	int32 Level = 1;
	// Experience within the current level.
	float XP = 0.f;
	int32 AbilityPoints = 1;
};
