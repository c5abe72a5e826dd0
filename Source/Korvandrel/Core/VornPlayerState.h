#pragma once
// The replicated record of one player of a match: team, units and gold. The server's game mode and its
// handlers write it; every machine reads it.
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Framework/PlayerState.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerState : public APlayerState
{
	VORN_CLASS(AVornPlayerState, APlayerState)

public:
	AVornPlayerState();

	// Replicated, in this order.
	EVornTeam Team = EVornTeam::None;
	// The player's commander unit.
	TObjectPtr<AVornUnitBase> Commander;
	// The commander's squad soldiers.
	TArray<TObjectPtr<AVornUnitBase>> Squad;
	// Passive tags of every upgrade item bought.
	FGameplayTagContainer PurchasedUpgradeTags;
	// Gold that is not lost on death.
	int32 ReliableGold = 0;
	// Gold of which a part is lost on death.
	int32 UnreliableGold = 0;
	int32 Level = 1;
	// Server time at which the dead commander respawns.
	float RespawnServerTime = 0.f;

	EVornTeam GetTeam() const { return Team; }
	AVornUnitBase* GetCommander() const { return Commander.Get(); }
	// The squad without empty entries (entries may be dead).
	TArray<AVornUnitBase*> GetSquad() const;
	int32 GetGold() const { return ReliableGold + UnreliableGold; }
	int32 GetReliableGold() const { return ReliableGold; }
	int32 GetUnreliableGold() const { return UnreliableGold; }
	int32 GetPlayerLevel() const { return Level; }
	// The tag itself or a tag beneath it; false for an empty tag.
	bool HasPurchasedUpgrade(FGameplayTag Tag) const;

	// Server: adds to the chosen pool, never below 0; nothing for 0.
	void AddGold(int32 Amount, bool bReliable);
	// Server: takes unreliable gold first; false for a negative amount or too little gold.
	bool SpendGold(int32 Amount);

	void OnRep_Team() {}

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
};
