#pragma once
// The squad of a commander: its soldiers with each one's mode, replicated to every client. On the server
// a think every 0.5 s leads the Escort soldiers: they follow in a fan behind the commander, catch up
// when they fall behind, join its fight, run back beyond a leash, and fall back towards their base when
// the commander dies. It also keeps the squad's heavy-armament bonus in step with the commander's item.
// Soldiers get every order through their order component; only the server changes the squad.
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/VornTypes.h"

struct FVornSquadEntry
{
	TObjectPtr<AVornUnitBase> Soldier;
	EVornSquadMode Mode = EVornSquadMode::Escort;

	void Serialize(FArchive& Ar);
	bool operator==(const FVornSquadEntry& Other) const { return Soldier.Get() == Other.Soldier.Get() && Mode == Other.Mode; }
};

class UVornSquadComponent : public UActorComponent
{
	VORN_CLASS(UVornSquadComponent, UActorComponent)

public:
	UVornSquadComponent();

	// Radius scale of the follow fan and the distance beyond which an Escort soldier is moved.
	float FollowDistance = 250.f;
	// Beyond this an Escort soldier stops fighting and runs back.
	float LeashDistance = 900.f;
	// Speed factor of an Escort soldier farther than 1.5 x FollowDistance from its commander.
	float CatchUpSpeedMultiplier = 1.2f;
	// The smoothed horizontal direction of the commander's movement; orients the fan.
	FVector FormationHeading = FVector::ZeroVector;
	// Replicated: the squad, in the order the soldiers joined; one entry per soldier.
	TArray<FVornSquadEntry> Entries;

	// Free for a unit outside the squad.
	EVornSquadMode GetMode(const AVornUnitBase* Soldier) const;
	int32 GetSoldierCount() const { return static_cast<int32>(Entries.size()); }
	TArray<AVornUnitBase*> GetSoldiers() const;

	// Server: appends a soldier in Escort mode.
	void AddSoldier(AVornUnitBase* Soldier);
	// Server: one soldier's mode (Defensive holds where it stands).
	void SetSoldierMode(AVornUnitBase* Soldier, EVornSquadMode Mode, const FString& Reason);
	// Server: every soldier's mode.
	void SetSquadMode(EVornSquadMode Mode, const FString& Reason);
	// Server: a soldier ordered together with its commander goes back to Escort; true when the caller
	// should not pass the order on to it.
	bool ReturnToEscort(AVornUnitBase* Soldier, const FString& Reason);
	// Server: a respawned soldier is an Escort soldier again.
	void OnSoldierRespawned(AVornUnitBase* Soldier);
	// The age in seconds of the soldier's last squad event and its reason; -1 and "-" without one.
	float GetSoldierNotice(const AVornUnitBase* Soldier, FString& OutReason) const;
	// The 0.5 s think.
	void ThinkTick();
	// Where entry Index among Count stands in the follow fan behind Commander.
	FVector GetFollowPoint(const AVornUnitBase* Commander, int32 Index, int32 Count) const;

	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	struct FSoldierNote
	{
		float Time = 0.f;
		FString Reason;
		// Already sent back since its commander died.
		bool bSentToBase = false;
	};

	bool HasAuthority() const;
	float Now() const;
	FSoldierNote& NoteOf(AVornUnitBase* Soldier);
	void SetNote(AVornUnitBase* Soldier, const FString& Reason);
	// The log line, the note and the speed reset of a mode change of one entry.
	void ChangeEntryMode(FVornSquadEntry& Entry, EVornSquadMode Mode, const FString& Reason);
	void SendSquadToBase(AVornUnitBase* Commander);
	void UpdateArmament(AVornUnitBase* Commander);
	void UpdateFormationHeading(const AVornUnitBase* Commander);
	// The commander's target that its soldiers join, or none.
	AVornUnitBase* GetCommanderTarget(const AVornUnitBase* Commander) const;
	void LeadSoldier(AVornUnitBase* Commander, AVornUnitBase* Soldier, int32 Index, int32 Count, AVornUnitBase* CommanderTarget);

	TMap<TWeakObjectPtr<AVornUnitBase>, FSoldierNote> SoldierNotes;
	TMap<TWeakObjectPtr<AVornUnitBase>, FActiveGameplayEffectHandle> ArmamentEffects;
	FTimerHandle ThinkTimer;
};
