/*
 * Runs one ability from the check that it may start, through paying for it, to ending it. The
 * checks read the owner's ability system component and change nothing there, while PreActivate
 * stores the handle, actor info and activation info that the parameterless helpers later pass back
 * into the full versions. Cooldown and cost are both gameplay effects applied to the owner through
 * ApplyGameplayEffectToOwner, at the level of the grant. EndAbility undoes on the component what
 * PreActivate put there, so the two must stay in step. Grants are looked up by handle at each use,
 * so a removed grant shows up as a null spec.
 */
#include "Engine/Abilities/GameplayAbility.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/AbilitySystemLog.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/World/Actor.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UGameplayAbility)

namespace
{
	// Gives GetActorInfo something to refer to when no actor info has been set. All abilities
	// share this one const object, whose fields keep their default values.
	const FGameplayAbilityActorInfo& EmptyActorInfo()
	{
		static const FGameplayAbilityActorInfo Empty;
		return Empty;
	}
}

UGameplayAbility::UGameplayAbility() = default;

// ---- Activation -----------------------------------------------------------------------------------------

bool UGameplayAbility::CanActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayTagContainer* SourceTags, const FGameplayTagContainer* TargetTags, FGameplayTagContainer* OptionalRelevantTags) const
{
	// A null ActorInfo leaves Avatar null, so the next line returns before ActorInfo is
	// dereferenced for the component.
	const AActor* Avatar = ActorInfo ? ActorInfo->AvatarActor.Get() : nullptr;
	if (!Avatar || !ShouldActivateAbility(Avatar->GetLocalRole())) return false;
	const UAbilitySystemComponent* Component = ActorInfo->AbilitySystemComponent.Get();
	if (!Component) return false;
	if (!Component->FindAbilitySpecFromHandle(Handle))
	{
		VORN_LOG(LogAbilitySystem, Warning, "CanActivateAbility %s failed: unknown spec handle %s", GetName().c_str(), Handle.ToString().c_str());
		return false;
	}
	// The order decides what the caller learns: with both a running cooldown and an unaffordable
	// cost, only the cooldown tags reach OptionalRelevantTags, because the cost is not looked at.
	if (!CheckCooldown(Handle, ActorInfo, OptionalRelevantTags)) return false;
	if (!CheckCost(Handle, ActorInfo, OptionalRelevantTags)) return false;
	return DoesAbilitySatisfyTagRequirements(*Component, SourceTags, TargetTags, OptionalRelevantTags);
}

bool UGameplayAbility::DoesAbilitySatisfyTagRequirements(const UAbilitySystemComponent& AbilitySystemComponent,
	const FGameplayTagContainer* /*SourceTags*/, const FGameplayTagContainer* /*TargetTags*/, FGameplayTagContainer* OptionalRelevantTags) const
{
	// Works on a copy, because the grant's dynamic tags must not end up in the ability's own
	// AbilityTags.
	FGameplayTagContainer Tags = AbilityTags;
	// The grant comes from the stored handle and actor info, not from the arguments given to
	// CanActivateAbility. On an object where SetCurrentActorInfo or PreActivate has not run, only
	// AbilityTags are tested against the blocks.
	if (const FGameplayAbilitySpec* Spec = GetCurrentAbilitySpec()) Tags.AppendTags(Spec->DynamicAbilityTags);
	if (AbilitySystemComponent.AreAbilityTagsBlocked(Tags)) return false;
	if (AbilitySystemComponent.HasAnyMatchingGameplayTags(ActivationBlockedTags))
	{
		// Reports just the blocking tags the owner really has. With ActivationBlockedTags {A, B}
		// and an owner holding B, only B is added. The refusals for blocked ability tags and for
		// missing required tags add nothing.
		if (OptionalRelevantTags)
			for (const FGameplayTag& Tag : ActivationBlockedTags)
				if (AbilitySystemComponent.HasMatchingGameplayTag(Tag)) OptionalRelevantTags->AddTag(Tag);
		return false;
	}
	return AbilitySystemComponent.HasAllMatchingGameplayTags(ActivationRequiredTags);
}

void UGameplayAbility::CallActivateAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const FGameplayEventData* TriggerEventData)
{
	// Must come first: an ActivateAbility override may commit or end the ability before it
	// returns, and EndAbility does nothing unless bIsActive is already set.
	PreActivate(Handle, ActorInfo, ActivationInfo);
	ActivateAbility(Handle, ActorInfo, ActivationInfo, TriggerEventData);
}

void UGameplayAbility::PreActivate(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo)
{
	// ActorInfo must be non-null and its component alive; unlike the checks above, this step does
	// not test for either.
	UAbilitySystemComponent* Component = ActorInfo->AbilitySystemComponent.Get();
	// The ability's own state is complete before the component is called, so code reached from
	// those calls sees it as active with the right handle and actor info.
	bIsActive = true;
	bIsAbilityEnding = false;
	CurrentSpecHandle = Handle;
	CurrentActorInfo = ActorInfo;
	CurrentActivationInfo = ActivationInfo;
	Component->AddLooseGameplayTags(ActivationOwnedTags);
	// Both flags are true here: start blocking BlockAbilitiesWithTag and cancel running abilities
	// that match CancelAbilitiesWithTag. EndAbility makes the same call with both flags false.
	Component->ApplyAbilityBlockAndCancelTags(AbilityTags, this, true, BlockAbilitiesWithTag, true, CancelAbilitiesWithTag);
	Component->NotifyAbilityActivated(Handle, this);
}

void UGameplayAbility::ActivateAbility(const FGameplayAbilitySpecHandle /*Handle*/, const FGameplayAbilityActorInfo* /*ActorInfo*/,
	const FGameplayAbilityActivationInfo /*ActivationInfo*/, const FGameplayEventData* /*TriggerEventData*/)
{
	// Subclasses do their work here and end themselves.
}

// ---- Commit ---------------------------------------------------------------------------------------------

bool UGameplayAbility::CommitAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, FGameplayTagContainer* OptionalRelevantTags)
{
	// Cooldown and cost may have changed since activation was allowed. A failed check returns
	// before anything is applied, so the owner never gets the cooldown without the cost from a
	// refused commit.
	if (!CommitCheck(Handle, ActorInfo, ActivationInfo, OptionalRelevantTags)) return false;
	CommitExecute(Handle, ActorInfo, ActivationInfo);
	return true;
}

bool UGameplayAbility::CommitCheck(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo /*ActivationInfo*/, FGameplayTagContainer* OptionalRelevantTags)
{
	// CheckCooldown passes without a component, and CheckCost passes when there is no cost effect,
	// so a missing component has to be refused here.
	if (!ActorInfo || !ActorInfo->AbilitySystemComponent.IsValid()) return false;
	if (!ActorInfo->AbilitySystemComponent->FindAbilitySpecFromHandle(Handle)) return false;
	return CheckCooldown(Handle, ActorInfo, OptionalRelevantTags) && CheckCost(Handle, ActorInfo, OptionalRelevantTags);
}

void UGameplayAbility::CommitExecute(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo)
{
	// Neither call checks again. Anyone calling CommitExecute directly applies both effects
	// whatever the cooldown and cost say.
	ApplyCooldown(Handle, ActorInfo, ActivationInfo);
	ApplyCost(Handle, ActorInfo, ActivationInfo);
}

bool UGameplayAbility::CommitAbilityCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const bool ForceCooldown, FGameplayTagContainer* OptionalRelevantTags)
{
	// ForceCooldown skips the check altogether, so the effect is applied even while the cooldown
	// tags are present, and OptionalRelevantTags stays untouched.
	if (!ForceCooldown && !CheckCooldown(Handle, ActorInfo, OptionalRelevantTags)) return false;
	ApplyCooldown(Handle, ActorInfo, ActivationInfo);
	return true;
}

bool UGameplayAbility::CommitAbilityCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, FGameplayTagContainer* OptionalRelevantTags)
{
	// Pays the cost alone; a running cooldown does not stop it.
	if (!CheckCost(Handle, ActorInfo, OptionalRelevantTags)) return false;
	ApplyCost(Handle, ActorInfo, ActivationInfo);
	return true;
}

const UGameplayEffect* UGameplayAbility::GetCooldownGameplayEffect() const
{
	return CooldownGameplayEffectClass.GetDefaultObject();
}

const UGameplayEffect* UGameplayAbility::GetCostGameplayEffect() const
{
	return CostGameplayEffectClass.GetDefaultObject();
}

const FGameplayTagContainer* UGameplayAbility::GetCooldownTags() const
{
	const UGameplayEffect* Cooldown = GetCooldownGameplayEffect();
	return Cooldown ? &Cooldown->GetGrantedTags() : nullptr;
}

bool UGameplayAbility::CheckCooldown(const FGameplayAbilitySpecHandle /*Handle*/, const FGameplayAbilityActorInfo* ActorInfo,
	FGameplayTagContainer* OptionalRelevantTags) const
{
	const FGameplayTagContainer* CooldownTags = GetCooldownTags();
	// The cooldown is recognised by tags alone. A cooldown effect that grants no tags is still
	// applied by ApplyCooldown but never holds the ability back.
	if (!CooldownTags || CooldownTags->IsEmpty()) return true;
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	// A missing component counts as not cooling down, so callers that need one must test for it
	// themselves, as CanActivateAbility and CommitCheck do.
	if (!Component || !Component->HasAnyMatchingGameplayTags(*CooldownTags)) return true;
	if (OptionalRelevantTags)
		for (const FGameplayTag& Tag : *CooldownTags)
			if (Component->HasMatchingGameplayTag(Tag)) OptionalRelevantTags->AddTag(Tag);
	return false;
}

void UGameplayAbility::ApplyCooldown(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo) const
{
	// The effect level follows the grant: an ability granted at level 3 applies its cooldown at
	// 3.0. Without a component no spec can be made and nothing is applied.
	if (const UGameplayEffect* Cooldown = GetCooldownGameplayEffect())
		ApplyGameplayEffectToOwner(Handle, ActorInfo, ActivationInfo, Cooldown, static_cast<float>(GetAbilityLevel(Handle, ActorInfo)));
}

bool UGameplayAbility::CheckCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	FGameplayTagContainer* /*OptionalRelevantTags*/) const
{
	const UGameplayEffect* Cost = GetCostGameplayEffect();
	if (!Cost) return true;
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	// The reverse of CheckCooldown: once there is a cost effect, a missing component means it
	// cannot be paid.
	if (!Component) return false;
	// Uses the same level and the same kind of context as ApplyCost, so the check and the later
	// payment are worked out from the same inputs.
	return Component->CanApplyAttributeModifiers(Cost, static_cast<float>(GetAbilityLevel(Handle, ActorInfo)), MakeEffectContext(Handle, ActorInfo));
}

void UGameplayAbility::ApplyCost(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo) const
{
	if (const UGameplayEffect* Cost = GetCostGameplayEffect())
		ApplyGameplayEffectToOwner(Handle, ActorInfo, ActivationInfo, Cost, static_cast<float>(GetAbilityLevel(Handle, ActorInfo)));
}

// ---- End and cancel -------------------------------------------------------------------------------------

bool UGameplayAbility::IsEndAbilityValid(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const
{
	// bIsAbilityEnding stops re-entry: an end listener that calls EndAbility again gets refused
	// here instead of broadcasting a second time.
	if (!bIsActive || bIsAbilityEnding) return false;
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	// The grant must still exist. Removing it from the component before ending the ability would
	// turn EndAbility into a no-op, leaving the owned tags and blocks in place.
	return Component && Component->FindAbilitySpecFromHandle(Handle);
}

void UGameplayAbility::EndAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo /*ActivationInfo*/, bool bReplicateEndAbility, bool bWasCancelled)
{
	if (!IsEndAbilityValid(Handle, ActorInfo)) return;
	// Set before any listener runs, since IsEndAbilityValid relies on it during the broadcasts
	// below.
	bIsAbilityEnding = true;

	// Timers the ability set for itself die with the activation.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearAllTimersForObject(this);

	// Listeners still see IsActive() as true here. They are cleared straight after, so each one
	// serves a single activation and must bind again for the next.
	OnGameplayAbilityEnded.Broadcast(this);
	OnGameplayAbilityEnded.Clear();
	FAbilityEndedData Data;
	Data.AbilityThatEnded = this;
	Data.AbilitySpecHandle = Handle;
	Data.bReplicateEndAbility = bReplicateEndAbility;
	Data.bWasCancelled = bWasCancelled;
	OnGameplayAbilityEndedWithData.Broadcast(Data);
	OnGameplayAbilityEndedWithData.Clear();

	// Both flags drop before the component is called, so code reached from those calls sees the
	// ability as inactive, and a further EndAbility returns at once.
	bIsActive = false;
	bIsAbilityEnding = false;
	// bReplicateEndAbility only travels with the ended data: abilities run where the owner has authority and
	// clients hold given-ability records without instances, so no other machine has a running copy to end.
	if (UAbilitySystemComponent* Component = ActorInfo->AbilitySystemComponent.Get())
	{
		// Removes the tags as the container holds them now. ActivationOwnedTags and
		// BlockAbilitiesWithTag must therefore not change while the ability runs, or what is
		// lifted would differ from what PreActivate added.
		Component->RemoveLooseGameplayTags(ActivationOwnedTags);
		Component->ApplyAbilityBlockAndCancelTags(AbilityTags, this, false, BlockAbilitiesWithTag, false, CancelAbilitiesWithTag);
		Component->NotifyAbilityEnded(Handle, this, bWasCancelled);
	}
}

void UGameplayAbility::CancelAbility(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, bool bReplicateCancelAbility)
{
	// Only cancelling is refused; EndAbility does not look at this flag, so the ability can still
	// end itself.
	if (!CanBeCanceled()) return;
	OnGameplayAbilityCancelled.Broadcast();
	// The final true is bWasCancelled, which reaches the end listeners in FAbilityEndedData and
	// the component through NotifyAbilityEnded.
	EndAbility(Handle, ActorInfo, ActivationInfo, bReplicateCancelAbility, true);
}

void UGameplayAbility::OnGiveAbility(const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilitySpec& Spec)
{
	// Ties the object to its grant before any activation, so level, owner and source object can
	// already be read. An override that skips this leaves those getters on their fallbacks until
	// PreActivate runs.
	SetCurrentActorInfo(Spec.Handle, ActorInfo);
}

void UGameplayAbility::SetCurrentActorInfo(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo)
{
	CurrentSpecHandle = Handle;
	// Keeps the pointer, not a copy, so the actor info must outlive its use by this ability.
	CurrentActorInfo = ActorInfo;
}

// ---- Context of the running activation ------------------------------------------------------------------

FGameplayAbilitySpec* UGameplayAbility::GetCurrentAbilitySpec() const
{
	UAbilitySystemComponent* Component = CurrentActorInfo ? CurrentActorInfo->AbilitySystemComponent.Get() : nullptr;
	return Component ? Component->FindAbilitySpecFromHandle(CurrentSpecHandle) : nullptr;
}

int32 UGameplayAbility::GetAbilityLevel() const
{
	return GetAbilityLevel(CurrentSpecHandle, CurrentActorInfo);
}

int32 UGameplayAbility::GetAbilityLevel(FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const
{
	UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	const FGameplayAbilitySpec* Spec = Component ? Component->FindAbilitySpecFromHandle(Handle) : nullptr;
	// The fallback of 1 also covers a null ActorInfo or a missing component, so effect levels can
	// be computed without a grant.
	return Spec ? Spec->Level : 1;
}

AActor* UGameplayAbility::GetOwningActorFromActorInfo() const
{
	return CurrentActorInfo ? CurrentActorInfo->OwnerActor.Get() : nullptr;
}

AActor* UGameplayAbility::GetAvatarActorFromActorInfo() const
{
	return CurrentActorInfo ? CurrentActorInfo->AvatarActor.Get() : nullptr;
}

UAbilitySystemComponent* UGameplayAbility::GetAbilitySystemComponentFromActorInfo() const
{
	return CurrentActorInfo ? CurrentActorInfo->AbilitySystemComponent.Get() : nullptr;
}

const FGameplayAbilityActorInfo& UGameplayAbility::GetActorInfo() const
{
	return CurrentActorInfo ? *CurrentActorInfo : EmptyActorInfo();
}

UObject* UGameplayAbility::GetSourceObject(FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const
{
	UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	const FGameplayAbilitySpec* Spec = Component ? Component->FindAbilitySpecFromHandle(Handle) : nullptr;
	return Spec ? Spec->GetSourceObject() : nullptr;
}

UObject* UGameplayAbility::GetCurrentSourceObject() const
{
	return GetSourceObject(CurrentSpecHandle, CurrentActorInfo);
}

bool UGameplayAbility::HasAuthority(const FGameplayAbilityActivationInfo* ActivationInfo) const
{
	// Goes by the mode recorded for the activation, not by the avatar's network role; a null
	// pointer counts as no authority.
	return ActivationInfo && ActivationInfo->ActivationMode == EGameplayAbilityActivationMode::Authority;
}

// ---- Helpers --------------------------------------------------------------------------------------------

bool UGameplayAbility::K2_CommitAbility()
{
	return CommitAbility(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo);
}

void UGameplayAbility::K2_EndAbility()
{
	// Ends normally: replicate is true and cancelled is false. K2_CancelAbility takes the other
	// path and can be refused by CanBeCanceled.
	EndAbility(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo, true, false);
}

void UGameplayAbility::K2_CancelAbility()
{
	CancelAbility(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo, true);
}

FGameplayEffectContextHandle UGameplayAbility::MakeEffectContext(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo) const
{
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	// Falls back to a new context when there is no component, because the next line dereferences
	// the result.
	FGameplayEffectContextHandle Context = Component ? Component->MakeEffectContext() : FGameplayEffectContextHandle::MakeNew();
	Context.Get()->SetAbility(this, GetAbilityLevel(Handle, ActorInfo));
	// Source object and level both come from the grant behind Handle; without that grant the
	// source is null and the level 1.
	Context.AddSourceObject(GetSourceObject(Handle, ActorInfo));
	return Context;
}

FGameplayEffectSpecHandle UGameplayAbility::MakeOutgoingGameplayEffectSpec(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo /*ActivationInfo*/, TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level) const
{
	const UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	// An invalid handle tells callers that no spec was made; ApplyGameplayEffectToOwner tests for
	// it before touching Data.
	if (!Component) return FGameplayEffectSpecHandle();
	return Component->MakeOutgoingSpec(GameplayEffectClass, Level, MakeEffectContext(Handle, ActorInfo));
}

FGameplayEffectSpecHandle UGameplayAbility::MakeOutgoingGameplayEffectSpec(TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level) const
{
	return MakeOutgoingGameplayEffectSpec(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo, GameplayEffectClass, Level);
}

FActiveGameplayEffectHandle UGameplayAbility::ApplyGameplayEffectSpecToOwner(const FGameplayAbilitySpecHandle /*AbilityHandle*/,
	const FGameplayAbilityActorInfo* ActorInfo, const FGameplayAbilityActivationInfo /*ActivationInfo*/, const FGameplayEffectSpecHandle SpecHandle) const
{
	UAbilitySystemComponent* Component = ActorInfo ? ActorInfo->AbilitySystemComponent.Get() : nullptr;
	if (!Component || !SpecHandle.IsValid()) return FActiveGameplayEffectHandle();
	return Component->ApplyGameplayEffectSpecToSelf(*SpecHandle.Data);
}

FActiveGameplayEffectHandle UGameplayAbility::K2_ApplyGameplayEffectSpecToOwner(const FGameplayEffectSpecHandle EffectSpecHandle)
{
	return ApplyGameplayEffectSpecToOwner(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo, EffectSpecHandle);
}

FActiveGameplayEffectHandle UGameplayAbility::ApplyGameplayEffectToOwner(const FGameplayAbilitySpecHandle Handle, const FGameplayAbilityActorInfo* ActorInfo,
	const FGameplayAbilityActivationInfo ActivationInfo, const UGameplayEffect* GameplayEffect, float GameplayEffectLevel, int32 Stacks) const
{
	if (!GameplayEffect) return FActiveGameplayEffectHandle();
	const FGameplayEffectSpecHandle SpecHandle =
		MakeOutgoingGameplayEffectSpec(Handle, ActorInfo, ActivationInfo, GameplayEffect->GetClass(), GameplayEffectLevel);
	if (!SpecHandle.IsValid()) return FActiveGameplayEffectHandle();
	// Has to happen before the spec is applied on the next line, which is when the component reads
	// it.
	SpecHandle.Data->SetStackCount(Stacks);
	return ApplyGameplayEffectSpecToOwner(Handle, ActorInfo, ActivationInfo, SpecHandle);
}

FActiveGameplayEffectHandle UGameplayAbility::BP_ApplyGameplayEffectToOwner(TSubclassOf<UGameplayEffect> GameplayEffectClass, int32 GameplayEffectLevel,
	int32 Stacks)
{
	return ApplyGameplayEffectToOwner(CurrentSpecHandle, CurrentActorInfo, CurrentActivationInfo, GameplayEffectClass.GetDefaultObject(),
		static_cast<float>(GameplayEffectLevel), Stacks);
}

int32 UGameplayAbility::BP_RemoveGameplayEffectFromOwnerWithGrantedTags(const FGameplayTagContainer& WithGrantedTags)
{
	UAbilitySystemComponent* Component = GetAbilitySystemComponentFromActorInfo();
	// Returns 0 when there is no component to remove effects from.
	return Component ? Component->RemoveActiveEffectsWithGrantedTags(WithGrantedTags) : 0;
}
