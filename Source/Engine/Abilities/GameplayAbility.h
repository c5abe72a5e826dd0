#pragma once
// An ability: a class whose default object describes it (tags, policies, cooldown and cost effects) and
// whose instance (one per grant) runs it. The component activates it with TryActivateAbility:
// CanActivateAbility (blocked and required tags, cooldown, cost), then ActivateAbility. The ability
// commits (CommitAbility: cooldown and cost checked again, then applied) and ends itself with EndAbility;
// CancelAbility ends it as cancelled.
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"
#include "Engine/Abilities/GameplayAbilityTypes.h"
#include "Engine/Abilities/GameplayEffectApplication.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/World/EngineTypes.h"

class UGameplayEffect;

class UGameplayAbility : public UObject
{
	VORN_CLASS(UGameplayAbility, UObject)

public:
	UGameplayAbility();

	// Description (filled by subclass constructors).
	EGameplayAbilityInstancingPolicy InstancingPolicy = EGameplayAbilityInstancingPolicy::InstancedPerActor;
	EGameplayAbilityNetExecutionPolicy NetExecutionPolicy = EGameplayAbilityNetExecutionPolicy::LocalPredicted;
	EGameplayAbilityNetSecurityPolicy NetSecurityPolicy = EGameplayAbilityNetSecurityPolicy::ClientOrServer;
	EGameplayAbilityReplicationPolicy ReplicationPolicy = EGameplayAbilityReplicationPolicy::ReplicateNo;
	// Tags of the ability itself (what CancelAbilities and blocking match against).
	FGameplayTagContainer AbilityTags;
	// Active abilities with any of these tags are cancelled when this one activates.
	FGameplayTagContainer CancelAbilitiesWithTag;
	// Abilities with any of these tags cannot activate while this one runs.
	FGameplayTagContainer BlockAbilitiesWithTag;
	// Given to the owner while the ability runs.
	FGameplayTagContainer ActivationOwnedTags;
	// The owner must have all of these to activate.
	FGameplayTagContainer ActivationRequiredTags;
	// The owner must have none of these to activate.
	FGameplayTagContainer ActivationBlockedTags;
	TSubclassOf<UGameplayEffect> CooldownGameplayEffectClass;
	TSubclassOf<UGameplayEffect> CostGameplayEffectClass;
	// Activating a running ability ends it and starts it again (otherwise the activation is refused).
	bool bRetriggerInstancedAbility = false;

	EGameplayAbilityInstancingPolicy GetInstancingPolicy() const { return InstancingPolicy; }
	EGameplayAbilityNetExecutionPolicy GetNetExecutionPolicy() const { return NetExecutionPolicy; }
	EGameplayAbilityNetSecurityPolicy GetNetSecurityPolicy() const { return NetSecurityPolicy; }
	const FGameplayTagContainer& GetAssetTags() const { return AbilityTags; }
	bool IsInstantiated() const { return !HasAnyFlags(RF_ClassDefaultObject); }
	bool IsActive() const { return bIsActive; }
	bool CanBeCanceled() const { return bIsCancelable; }
	void SetCanBeCanceled(bool bCanBeCanceled) { bIsCancelable = bCanBeCanceled; }

	// Engine overrides, in the order activation uses them.
	virtual bool CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayTagContainer* SourceTags = nullptr, const FGameplayTagContainer* TargetTags = nullptr,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const;
	virtual bool DoesAbilitySatisfyTagRequirements(const UAbilitySystemComponent& AbilitySystemComponent,
		const FGameplayTagContainer* SourceTags = nullptr, const FGameplayTagContainer* TargetTags = nullptr,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const;
	virtual void ActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData);
	virtual bool CommitAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, FGameplayTagContainer* OptionalRelevantTags = nullptr);
	virtual bool CommitCheck(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, FGameplayTagContainer* OptionalRelevantTags = nullptr);
	virtual void CommitExecute(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo);
	virtual bool CommitAbilityCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const bool ForceCooldown, FGameplayTagContainer* OptionalRelevantTags = nullptr);
	virtual bool CommitAbilityCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, FGameplayTagContainer* OptionalRelevantTags = nullptr);
	// False while the owner has any of the cooldown tags.
	virtual bool CheckCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const;
	// The tags whose presence means the ability is cooling down: those its cooldown effect grants.
	virtual const FGameplayTagContainer* GetCooldownTags() const;
	virtual void ApplyCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo) const;
	// False when the cost effect would drive an attribute below 0.
	virtual bool CheckCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		FGameplayTagContainer* OptionalRelevantTags = nullptr) const;
	virtual void ApplyCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo) const;
	// Ends a running ability once: owned tags and blocks are lifted, the end listeners run and the grant's
	// active count drops. Further calls do nothing until it activates again.
	virtual void EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateEndAbility, bool bWasCancelled);
	// Ends the ability as cancelled, when it can be cancelled.
	virtual void CancelAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateCancelAbility);
	virtual void OnGiveAbility(const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilitySpec& Spec);
	virtual void OnRemoveAbility(const FGameplayAbilityActorInfo* /*ActorInfo*/, const FGameplayAbilitySpec& /*Spec*/) {}
	virtual void OnAvatarSet(const FGameplayAbilityActorInfo* /*ActorInfo*/, const FGameplayAbilitySpec& /*Spec*/) {}
	virtual bool ShouldActivateAbility(ENetRole Role) const { return Role != ROLE_SimulatedProxy; }
	bool IsEndAbilityValid(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const;

	// The running activation.
	FGameplayAbilitySpecHandle GetCurrentAbilitySpecHandle() const { return CurrentSpecHandle; }
	FGameplayAbilitySpec* GetCurrentAbilitySpec() const;
	const FGameplayAbilityActorInfo* GetCurrentActorInfo() const { return CurrentActorInfo; }
	FGameplayAbilityActivationInfo GetCurrentActivationInfo() const { return CurrentActivationInfo; }
	// The granted level; 1 when the ability is not granted.
	int32 GetAbilityLevel() const;
	int32 GetAbilityLevel(FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const;
	AActor* GetOwningActorFromActorInfo() const;
	AActor* GetAvatarActorFromActorInfo() const;
	UAbilitySystemComponent* GetAbilitySystemComponentFromActorInfo() const;
	const FGameplayAbilityActorInfo& GetActorInfo() const;
	UObject* GetSourceObject(FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const;
	UObject* GetCurrentSourceObject() const;
	bool HasAuthority(const FGameplayAbilityActivationInfo* ActivationInfo) const;
	bool K2_HasAuthority() const { return HasAuthority(&CurrentActivationInfo); }
	const UGameplayEffect* GetCooldownGameplayEffect() const;
	const UGameplayEffect* GetCostGameplayEffect() const;

	// Helpers on the running activation.
	bool K2_CommitAbility();
	void K2_EndAbility();
	void K2_CancelAbility();
	FGameplayEffectContextHandle MakeEffectContext(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const;
	FGameplayEffectSpecHandle MakeOutgoingGameplayEffectSpec(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level = 1.f) const;
	FGameplayEffectSpecHandle MakeOutgoingGameplayEffectSpec(TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level = 1.f) const;
	FActiveGameplayEffectHandle ApplyGameplayEffectSpecToOwner(const FGameplayAbilitySpecHandle AbilityHandle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEffectSpecHandle SpecHandle) const;
	FActiveGameplayEffectHandle K2_ApplyGameplayEffectSpecToOwner(const FGameplayEffectSpecHandle EffectSpecHandle);
	FActiveGameplayEffectHandle ApplyGameplayEffectToOwner(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const UGameplayEffect* GameplayEffect, float GameplayEffectLevel, int32 Stacks = 1) const;
	FActiveGameplayEffectHandle BP_ApplyGameplayEffectToOwner(TSubclassOf<UGameplayEffect> GameplayEffectClass, int32 GameplayEffectLevel = 1, int32 Stacks = 1);
	int32 BP_RemoveGameplayEffectFromOwnerWithGrantedTags(const FGameplayTagContainer& WithGrantedTags);

	// Fires when the ability ends (cleared after each end); and when it is cancelled, before it ends.
	TMulticastDelegate<void(UGameplayAbility*)> OnGameplayAbilityEnded;
	TMulticastDelegate<void(const FAbilityEndedData&)> OnGameplayAbilityEndedWithData;
	TMulticastDelegate<void()> OnGameplayAbilityCancelled;

	// Used by the component.
	void SetCurrentActorInfo(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo);
	void CallActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData = nullptr);
	virtual void PreActivate(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
		const FGameplayAbilityActivationInfo ActivationInfo);

protected:
	FGameplayAbilitySpecHandle CurrentSpecHandle;
	const FGameplayAbilityActorInfo* CurrentActorInfo = nullptr;
	FGameplayAbilityActivationInfo CurrentActivationInfo;

private:
	bool bIsActive = false;
	bool bIsAbilityEnding = false;
	bool bIsCancelable = true;
};
