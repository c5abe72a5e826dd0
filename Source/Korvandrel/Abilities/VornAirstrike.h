#pragma once
// One air strike from the call to the end: a jet crosses a straight corridor through the target, coming
// from the calling side's base, and drops a row of bombs after an announced warning. The corridor and the
// timing replicate (always relevant); every machine flies the jet, drops the bombs and plays the sounds
// from them and the shared server clock, while the server alone resolves each bomb's damage and reveals
// the corridor to the calling team. A team has one strike in the air at a time.
#include "Engine/Core/Math.h"
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class AVornPlayerState;
class AVornUnitBase;
class USceneComponent;
class UStaticMeshComponent;
class UVornVisionComponent;

class AVornAirstrike : public AActor
{
	VORN_CLASS(AVornAirstrike, AActor)

public:
	AVornAirstrike();

	// Server: a strike of Caller's team through Target; null without a caller of West or East, off the
	// server, or while the team has one in the air.
	static AVornAirstrike* CallAirstrike(AVornUnitBase* Caller, const FVector& Target);
	// A strike of Team whose last bomb lands in the future or landed less than 0.4 s ago.
	static bool IsTeamAirstrikeActive(const UObject* WorldContext, EVornTeam Team);

	// ---- Course (every machine) ---------------------------------------------------------------------------
	FVector GetFlightDirection() const;
	double GetCorridorLength() const;
	// Seconds between two bombs.
	float GetBombInterval() const;
	// Bombs fall at the centres of equal stretches of the corridor.
	FVector GetBombPoint(int32 Index) const;
	FVector GetBombGroundPoint(int32 Index) const;
	double GetBombTime(int32 Index) const;
	double GetSecondsUntilBomb(int32 Index) const;
	FVector GetJetPosition(double Time) const;
	bool IsInCorridor(const FVector& Location, float Margin) const;

	// ---- Server ---------------------------------------------------------------------------------------------
	// Resolves bomb Index: every enemy in its box not yet hit by this run takes one bomb; enemy trench
	// segments near it take the damage too.
	void DropBomb(int32 Index);
	// Reports the run to the calling player.
	void FinishRun();

	TObjectPtr<USceneComponent> Root;
	TObjectPtr<UStaticMeshComponent> JetMesh;
	TArray<TObjectPtr<UStaticMeshComponent>> BombMeshes;
	TArray<TObjectPtr<UVornVisionComponent>> VisionComponents;
	FVector StartPoint = FVector::ZeroVector;
	FVector EndPoint = FVector::ZeroVector;
	float StartServerTime = 0.f;
	float WarningSeconds = 2.5f;
	float JetSpeed = 3200.f;
	float BombFallSeconds = 0.55f;
	// Half width of a bomb's damage box and the blast size.
	float BombRadius = 260.f;
	float Altitude = 560.f;
	uint8 BombCount = 6;
	EVornTeam Team = EVornTeam::None;
	TObjectPtr<AVornPlayerState> CallerPlayer;
	TWeakObjectPtr<AVornUnitBase> CallerUnit;
	float Damage = 180.f;
	int32 BombsDropped = 0;
	// Units hit while the calling team saw them, and the commanders among them: the report's counts.
	TArray<TWeakObjectPtr<AVornUnitBase>> HitVisibleUnits;
	TArray<TWeakObjectPtr<AVornUnitBase>> DamagedUnits;
	TArray<TWeakObjectPtr<AVornUnitBase>> HitVisibleCommanders;
	bool bRunFinished = false;
	// Presentation on this machine.
	TArray<bool> BombDone;
	TArray<float> BombGroundZ;
	float JetScale = 1.f;
	float BombScale = 1.f;
	bool bVisualsReady = false;
	bool bJetSoundPlayed = false;
	bool bSirenPlayed = false;

	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

private:
	void SetupVisuals();
	void UpdateVision(double Now);
	void UpdatePresentation(double Now);
	void PlayBombImpact(int32 Index);
	// The seed of the blast marks of bomb Index: the same on every machine.
	uint32 GetMarkSeed(int32 Index) const;
	static bool Holds(const TArray<TWeakObjectPtr<AVornUnitBase>>& Set, const AVornUnitBase* Unit);
	static int32 CountValid(const TArray<TWeakObjectPtr<AVornUnitBase>>& Set);
};
