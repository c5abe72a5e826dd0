#pragma once
// The match's player controller: what the server tells one player about the fight (damage numbers,
// refused hits, the death recap).
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/RemoteFunction.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerState;

// One damage number for a client.
struct FVornHitEvent
{
	// Bits of Flags.
	static constexpr uint16 FlagCritical = 0x01;
	static constexpr uint16 FlagMiss = 0x02;
	static constexpr uint16 FlagImmune = 0x04;
	static constexpr uint16 FlagKill = 0x08;
	static constexpr uint16 FlagVictimCopy = 0x10;
	static constexpr uint16 FlagByCommander = 0x20;
	static constexpr uint16 FlagArea = 0x40;
	static constexpr uint16 FlagPrecise = 0x80;

	TObjectPtr<AVornUnitBase> Target;
	// The target's location at the hit.
	FVector_NetQuantize Location = FVector::ZeroVector;
	// Health removed, 1 to 65535; 0 for refused hits and misses.
	uint16 Amount = 0;
	uint16 Flags = 0;
	EVornDamageType Type = EVornDamageType::Bullet;
	// Ability slot of the source; -1 for a basic attack or when hidden.
	int8 Slot = -1;
	// EVornUnitKind of the attacker; 0 without one or when hidden.
	uint8 SourceKind = 0;
	// Attacker-to-target distance / 10, at most 255; 0 without an attacker or when hidden.
	uint8 DistanceTens = 0;

	void Serialize(FArchive& Ar)
	{
		Ar << Target;
		Ar << Location << Amount << Flags << Type << Slot << SourceKind << DistanceTens;
	}
};

class AVornPlayerController : public APlayerController
{
	VORN_CLASS(AVornPlayerController, APlayerController)

public:
	AVornPlayerController();

	// Floating damage numbers and hit sounds, batched by the server every 0.1 s.
	VORN_RPC_CLIENT_UNRELIABLE(AVornPlayerController, ClientHitEvents, (const TArray<FVornHitEvent>& Events))
	// The summary of how the player's commander died.
	VORN_RPC_CLIENT_RELIABLE(AVornPlayerController, ClientDeathRecap, (const FVornDeathRecap& Recap))

public:
	// The controller's player state when it is the game's.
	AVornPlayerState* GetVornPlayerState() const;

	// ---- Developer commands (local process) ------------------------------------------------------------
	// Forces the death animation of the next deaths to the last one whose name contains AnimName; an
	// empty name clears it.
	void VornDebugDeathAnim(const FString& AnimName);

	// ---- Hit reports (server, static) -----------------------------------------------------------------
	// After damage was applied: Amount is the health actually removed, bKilled whether health is now 0.
	static void ReportDamageHit(AVornUnitBase* Target, const FVornDamageInfo& Info, float Amount, bool bKilled);
	// The damage was refused entirely (immunity).
	static void ReportImmuneHit(AVornUnitBase* Target, const FVornDamageInfo& Info);
	// A shot missed.
	static void ReportMissHit(AVornUnitBase* Attacker, AVornUnitBase* Target);
	static FVornHitEvent MakeHitEvent(AVornUnitBase* Target, AVornUnitBase* Source);
	// To the attacker's player (when it sees the target) and to the player of a commander victim.
	static void RouteHitEvent(AVornUnitBase* Target, AVornUnitBase* Attacker, const FVornHitEvent& Event);
	static bool IsVisibleForHitEvent(const AVornUnitBase* Unit, EVornTeam Team);
	// Keeps the latest 24 events and sends them at most 0.1 s after the first.
	static void QueueHitEvent(AVornPlayerController* Controller, const FVornHitEvent& Event);
	static void FlushHitEvents(AVornPlayerController* Controller);

	static constexpr int32 MaxPendingHitEvents = 24;
	static constexpr float HitFlushSeconds = 0.1f;

	// Server: hit events waiting for the next flush.
	TArray<FVornHitEvent> PendingHitEvents;
	FTimerHandle HitFlushTimer;

	// Client: the events received last (the HUD's numbers are built from them) and the last recap.
	TArray<FVornHitEvent> ReceivedHitEvents;
	FVornDeathRecap LastDeathRecap;
	float DeathRecapTime = -1000.f;
};
