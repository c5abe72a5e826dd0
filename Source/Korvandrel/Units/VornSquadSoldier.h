#pragma once
// A soldier of a commander's squad: it knows its commander, carries the server time of its respawn for
// the HUD, keeps a short log of the damage it took, and on death writes a report line and feeds the game
// mode's soldier-death statistics. The sapper, the spotter and the stretcher-bearer are its subclasses.
#include "Korvandrel/Units/VornUnitBase.h"

class AVornCommander;

// One hit the soldier took.
struct FVornSoldierDamageEntry
{
	float Time = 0.f; // world seconds
	float Amount = 0.f;
	// The attacker's kind label ("soldado", "tropa", ...).
	FString Source;
};

class AVornSquadSoldier : public AVornUnitBase
{
	VORN_CLASS(AVornSquadSoldier, AVornUnitBase)

public:
	AVornSquadSoldier();

	// Entries older than this go at the next hit; the death report sums the last ReportSeconds.
	static constexpr float DamageLogSeconds = 6.f;
	static constexpr float ReportSeconds = 5.f;

	void OnDeath(AVornUnitBase* Killer) override;
	void ApplyLegacyBalance() override;
	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	AVornCommander* GetCommander() const;
	// A soldier never walks slower than its commander's class (by base stats).
	void SetCommander(AVornCommander* NewCommander);
	// Server: when the dead soldier comes back.
	void SetRespawnServerTime(float Time);
	// Server, bound to OnUnitDamaged.
	void HandleDamageTaken(AVornUnitBase* Unit, float Damage, EVornDamageType Type);
	// "tropa:40,soldado:35": damage of the last ReportSeconds summed by source, largest first; "-" for none.
	FString SummarizeRecentDamage(float Now) const;

	// Replicated.
	TObjectPtr<AVornCommander> Commander;
	// Replicated: server seconds.
	float RespawnServerTime = 0.f;
	// Server only.
	TArray<FVornSoldierDamageEntry> RecentDamage;

protected:
	// Appends the pack gear ShortNames to the soldier's attachments.
	void AppendGear(std::initializer_list<const char*> ShortNames);
	// Sapper and stretcher-bearer: their 1 s aura pulse.
	void StartSupportPulse(void (AVornUnitBase::*Pulse)());

	FTimerHandle SupportTimer;
};

namespace VornUnitUtil
{
	// The nearest live enemy structure (of a side neither None nor Team) with attack damage that can fire
	// now and reaches Point (its attack range + AttackRangeTolerance + Margin); none when World is missing
	// or Team is None.
	AVornUnitBase* FindCoveringEnemyStructure(const UWorld* World, EVornTeam Team, const FVector& Point, float Margin);
}
