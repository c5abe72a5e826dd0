#pragma once
// Every commander's D: channels, then puts the commander beside an outpost or capture point its team holds
// near the clicked point. Locked until the game mode's unlock time; a stun, silence, new order or death
// during the channel cancels it. Taking damage alone does not.
#include "Engine/World/TimerManager.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"

class AVornCapturePoint;

class UGA_OutpostTeleport : public UVornGameplayAbility
{
	VORN_CLASS(UGA_OutpostTeleport, UVornGameplayAbility)

public:
	UGA_OutpostTeleport();
	void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData) override;
	// Any end clears the channel's timer, effect and target.
	void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled) override;
	FText GetDescription(const AVornUnitBase* Unit, int32 Level) const override;
	FText GetLevelSummary() const override;
	FText GetUsageTip() const override;
	// The game mode class's unlock time (clients read it through the game state); 600 without one.
	float GetUnlockTime(const UObject* WorldContext) const override;

	// The point held by Team horizontally nearest to Point within Radius; the later one wins a tie.
	static AVornCapturePoint* FindOwnOutpost(const UWorld* World, const FVector& Point, EVornTeam Team, float Radius);
	void FinishTeleport();

	float ChannelSeconds = 3.f;
	// How far from the click an own point may be.
	float PickRadius = 1200.f;
	// Distance from the point at which the commander arrives.
	float ArriveOffset = 350.f;

private:
	TWeakObjectPtr<AVornCapturePoint> TargetOutpost;
	FTimerHandle ChannelTimer;
};
