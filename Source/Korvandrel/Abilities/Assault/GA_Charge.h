#pragma once
// Assault Q: runs at an enemy at high speed, through other units and around structures, then stuns it and
// keeps attacking it. Channelled: a stun, silence or death on the way ends it without the stun. Driven by
// its own 30 Hz timer that moves the commander step by step; every end restores collision and puts the
// commander outside any structure it ended inside.
#include "Engine/Collision/CollisionTypes.h"
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"

struct FHitResult;

class UGA_Charge : public UVornGameplayAbility
{
	VORN_CLASS(UGA_Charge, UVornGameplayAbility)

public:
	UGA_Charge();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;

	// One 1/30 s step of the run.
	void DashTick();

	TArray<float> StunSeconds{1.0f, 1.2f, 1.4f, 1.6f};
	// Units per second.
	float DashSpeed = 1400.f;
	float MaxDashSeconds = 1.5f;
	float ArriveDistance = 140.f;

	// Detours taken around structures and step-ups over obstacles in the current run.
	int32 DetourSteps = 0;
	int32 StepUps = 0;
	float DashElapsed = 0.f;

private:
	// Moves by Move, at most 3 sweeps, sliding around structures on one side.
	void DashStep(FVector Move);
	// The first living structure capsule the caster's capsule meets from Start to End.
	bool SweepForStructures(const FVector& Start, const FVector& End, FHitResult& OutHit) const;
	void MoveBody(const FVector& Delta);
	void PushOutOfStructures();

	FTimerHandle DashTimer;
	ECollisionResponse SavedPawnResponse = ECR_Block;
	bool bPawnResponseSaved = false;
	TWeakObjectPtr<AVornUnitBase> DashTarget;
	FVector DashStart = FVector::ZeroVector;
	float DetourSide = 0.f;
	FString LastBlock;
};
