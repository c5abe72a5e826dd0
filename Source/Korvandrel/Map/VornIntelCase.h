#pragma once
// Each side's intel case stands at its home spot. An enemy commander who touches it carries it (slowed,
// seen by everybody); reaching a living command post of his own side delivers it, which the capture-point
// match scores. A carrier who dies drops it on the ground under him: his own side's commanders return it
// by touching it, the enemy can take it again, and after DroppedSeconds it goes home by itself. A
// delivered case is out of play for CooldownSeconds, then stands at home again. Rules run on the server.
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/World/Actor.h"
#include "Korvandrel/VornTypes.h"

class AVornUnitBase;
class UMaterialInstanceDynamic;
class UStaticMeshComponent;

VORN_ENUM(EIntelState, uint8, AtBase, Carried, Dropped, Cooldown)

// The carrier's burden: move speed x0.8, State.Carrying.Intel (seen by both sides, no teleports) and
// State.Revealed (camouflage does not hide him), for as long as he carries.
class UGE_VornCarryingIntel : public UGameplayEffect
{
	VORN_CLASS(UGE_VornCarryingIntel, UGameplayEffect)

public:
	UGE_VornCarryingIntel();
};

class AVornIntelCase : public AActor
{
	VORN_CLASS(AVornIntelCase, AActor)

public:
	AVornIntelCase();

	// ---- Placed on each instance -------------------------------------------------------------------
	EVornTeam OwnerTeam = EVornTeam::West;
	float DroppedSeconds = 10.f;
	float CooldownSeconds = 90.f;
	// Horizontal reach from an own command post within which a carrier delivers.
	float DeliverRadius = 900.f;
	TSubclassOf<UGameplayEffect> CarrierEffect;

	EIntelState GetIntelState() const { return State; }
	AVornUnitBase* GetCarrier() const;
	EVornTeam GetOwnerTeam() const { return OwnerTeam; }
	// Whether the unit may pick up (enemy) or return (own side, case on the ground) the case now.
	bool CanInteract(const AVornUnitBase* Unit) const;
	// Server: the unit touches the case (the pick-up order calls it when its commander arrives).
	void HandleTouch(AVornUnitBase* Unit);
	// Bound to the carrier's OnUnitDied.
	void HandleCarrierDied(AVornUnitBase* Victim, AVornUnitBase* Killer);

	const FVector& GetHomeLocation() const { return HomeLocation; }
	float GetStateTimer() const { return StateTimer; }
	// The last redraw's tint.
	const FLinearColor& GetDisplayColor() const { return DisplayColor; }
	// The tint of a case of this side in this state.
	static FLinearColor GetStateColor(EVornTeam Team, EIntelState InState);

	void OnRep_State();

	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

protected:
	void TakeCase(AVornUnitBase* Unit);
	void Deliver();
	void Drop();
	void ReturnToBase();
	void ReleaseCarrier();
	// The ground height under a point; HintZ when no ground is found there.
	float FindGroundZ(const FVector& Location, float HintZ) const;

	TObjectPtr<UStaticMeshComponent> CaseMesh;
	TObjectPtr<UMaterialInstanceDynamic> CaseMaterial;
	// Replicated.
	EIntelState State = EIntelState::AtBase;
	// Replicated; set exactly while Carried.
	TObjectPtr<AVornUnitBase> Carrier;
	FVector HomeLocation = FVector::ZeroVector;
	// How high the case stands above the ground at home (at most MaxHeightAboveGround); a dropped case
	// keeps it over the ground under its carrier.
	float HeightAboveGround = 0.f;
	static constexpr float MaxHeightAboveGround = 100.f;
	FActiveGameplayEffectHandle CarrierEffectHandle;
	float StateTimer = 0.f;
	FLinearColor DisplayColor = FLinearColor(0.5f, 0.5f, 0.5f, 1.f);
};
