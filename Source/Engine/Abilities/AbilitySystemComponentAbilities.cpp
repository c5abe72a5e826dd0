// Abilities of the ability-system component: giving, finding, activating, cancelling and clearing granted abilities.
#include "Engine/Abilities/AbilitySystemComponent.h"

#include "Engine/Abilities/AbilitySystemLog.h"
#include "Engine/Abilities/GameplayAbility.h"
#include "Engine/World/Actor.h"

#include <algorithm>

// Keeps the list of abilities granted to an actor and runs them by handle. GiveAbility copies a
// spec into ActivatableAbilities and makes an instance for it; TryActivateAbility looks the spec
// up again and starts that instance, while the cancel and clear methods stop it or take it out.
// AbilityScopeLockCount ties them together: while it is above zero, grants wait in
// AbilityPendingAdds and clears in AbilityPendingRemoves, and the DecrementAbilityListLock call
// that brings it back to zero carries them out. The two Notify methods keep ActiveCount and tell
// listeners.
FGameplayAbilitySpecHandle UAbilitySystemComponent::GiveAbility(const FGameplayAbilitySpec& AbilitySpec)
{
	if (!AbilitySpec.Ability)
	{
		VORN_LOG(LogAbilitySystem, Warning, "%s: GiveAbility without an ability class", GetOwnerName().c_str());
		return FGameplayAbilitySpecHandle();
	}
	if (!IsOwnerActorAuthoritative())
	{
		VORN_LOG(LogAbilitySystem, Warning, "%s: GiveAbility %s refused without authority", GetOwnerName().c_str(),
			AbilitySpec.Ability->GetClass()->GetName().c_str());
		return FGameplayAbilitySpecHandle();
	}
	FGameplayAbilitySpec Spec = AbilitySpec;
	// A handle that is already set is kept, so a grant that waited in AbilityPendingAdds enters
	// the list under the same handle its caller was given earlier.
	if (!Spec.Handle.IsValid()) Spec.Handle.GenerateNewHandle();
	// The caller's spec may be a copy of one in use; the new grant starts with no activations and
	// no removal waiting.
	Spec.ActiveCount = 0;
	Spec.PendingRemove = false;
	// While the list is being walked, new grants wait (the walk holds references into it).
	if (AbilityScopeLockCount > 0)
	{
		AbilityPendingAdds.push_back(Spec);
		return Spec.Handle;
	}
	ActivatableAbilities.Items.push_back(Spec);
	FGameplayAbilitySpec& Added = ActivatableAbilities.Items.back();
	CreateNewInstanceOfAbility(Added, Added.Ability);
	MarkAbilitySpecDirty(Added, true);
	const FGameplayAbilitySpecHandle Handle = Added.Handle;
	if (UGameplayAbility* Instance = Added.GetPrimaryInstance())
	{
		// OnGiveAbility may grant more abilities, and a push_back can move the list's storage. The
		// instance therefore gets a copy, and the handle to return was saved before the call.
		const FGameplayAbilitySpec Copy = Added;
		Instance->OnGiveAbility(AbilityActorInfo.get(), Copy);
	}
	return Handle;
}

// The instance becomes the spec's primary instance. Activation and cancelling work on this object,
// while Spec.Ability serves as the source of the class and the tags.
UGameplayAbility* UAbilitySystemComponent::CreateNewInstanceOfAbility(FGameplayAbilitySpec& Spec, const UGameplayAbility* Ability)
{
	UGameplayAbility* Instance = NewObject<UGameplayAbility>(this, Ability->GetClass());
	Spec.PrimaryInstance = Instance;
	return Instance;
}

// A grant still waiting in AbilityPendingAdds is simply dropped, since it has no instance yet. A
// listed one is removed at once, or marked and queued if the list is locked. An unknown handle, or
// one already marked for removal, does nothing.
void UAbilitySystemComponent::ClearAbility(const FGameplayAbilitySpecHandle& Handle)
{
	if (!Handle.IsValid()) return;
	const auto Pending = std::find_if(AbilityPendingAdds.begin(), AbilityPendingAdds.end(),
		[&Handle](const FGameplayAbilitySpec& S) { return S.Handle == Handle; });
	if (Pending != AbilityPendingAdds.end())
	{
		AbilityPendingAdds.erase(Pending);
		return;
	}
	FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
	if (!Spec) return;
	if (AbilityScopeLockCount > 0)
	{
		// The mark hides the spec from the Find methods straight away, although its entry stays in
		// place until the lock is released.
		Spec->PendingRemove = true;
		AbilityPendingRemoves.push_back(Handle);
		return;
	}
	// Ending the instance can lead back into this component. The lock keeps the list's storage
	// still while OnRemoveAbility works on a reference into it.
	IncrementAbilityListLock();
	OnRemoveAbility(*Spec);
	DecrementAbilityListLock();
	const auto It = std::find_if(ActivatableAbilities.Items.begin(), ActivatableAbilities.Items.end(),
		[&Handle](const FGameplayAbilitySpec& S) { return S.Handle == Handle; });
	// The entry may be gone by now: if ending the ability queued a clear of this same handle, the
	// unlock above has already erased it.
	if (It == ActivatableAbilities.Items.end()) return;
	MarkAbilitySpecDirty(*It, true);
	ActivatableAbilities.Items.erase(It);
}

// A running instance is ended before it is told of its removal and discarded. PrimaryInstance is
// then set to null, so a second pass over the same spec returns early.
void UAbilitySystemComponent::OnRemoveAbility(FGameplayAbilitySpec& Spec)
{
	UGameplayAbility* Instance = Spec.GetPrimaryInstance();
	if (!Instance) return;
	if (Instance->IsActive()) Instance->EndAbility(Spec.Handle, AbilityActorInfo.get(), Instance->GetCurrentActivationInfo(), false, true);
	Instance->OnRemoveAbility(AbilityActorInfo.get(), Spec);
	Instance->MarkAsGarbage();
	Spec.PrimaryInstance = nullptr;
}

void UAbilitySystemComponent::ClearAllAbilities()
{
	// ClearAbility erases from the list, so the loop runs over a copy of the handles.
	TArray<FGameplayAbilitySpecHandle> Handles;
	GetAllAbilities(Handles);
	for (const FGameplayAbilitySpecHandle& Handle : Handles) ClearAbility(Handle);
	// Grants that are still queued would otherwise enter the list at the next unlock.
	AbilityPendingAdds.clear();
}

// An idle ability is cleared immediately. A running one gets a flag that NotifyAbilityEnded reads
// once ActiveCount has dropped to zero.
void UAbilitySystemComponent::SetRemoveAbilityOnEnd(FGameplayAbilitySpecHandle AbilitySpecHandle)
{
	FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(AbilitySpecHandle);
	if (!Spec) return;
	if (Spec->IsActive())
		Spec->RemoveAfterActivation = true;
	else
		ClearAbility(AbilitySpecHandle);
}

// Each IncrementAbilityListLock needs one matching call here. With nested locks, say a count of 2,
// the inner call lowers it to 1 and returns; the outer one reaches 0 and works off both queues.
void UAbilitySystemComponent::DecrementAbilityListLock()
{
	if (--AbilityScopeLockCount > 0) return;
	// Removals before additions: a handle removed and re-given in one walk ends up given.
	TArray<FGameplayAbilitySpecHandle> Removes = std::move(AbilityPendingRemoves);
	AbilityPendingRemoves.clear();
	for (const FGameplayAbilitySpecHandle& Handle : Removes)
	{
		// ClearAbility looks the spec up with FindAbilitySpecFromHandle, which skips marked specs.
		// Without taking the mark off, the queued removal would find nothing.
		for (FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
			if (Spec.Handle == Handle) Spec.PendingRemove = false;
		ClearAbility(Handle);
	}
	TArray<FGameplayAbilitySpec> Adds = std::move(AbilityPendingAdds);
	AbilityPendingAdds.clear();
	for (const FGameplayAbilitySpec& Spec : Adds) GiveAbility(Spec);
}

// Returns a pointer into the list, valid until an entry is added or erased, so callers look the
// handle up again after running code that may change the list. Specs marked for removal and grants
// still queued are not found.
FGameplayAbilitySpec* UAbilitySystemComponent::FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle) const
{
	if (!Handle.IsValid()) return nullptr;
	for (const FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
		if (Spec.Handle == Handle && !Spec.PendingRemove) return const_cast<FGameplayAbilitySpec*>(&Spec);
	return nullptr;
}

FGameplayAbilitySpec* UAbilitySystemComponent::FindAbilitySpecFromInputID(int32 InputID) const
{
	// INDEX_NONE means no input; without this check it would match the first spec that has no
	// input bound.
	if (InputID == INDEX_NONE) return nullptr;
	for (const FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
		if (Spec.InputID == InputID && !Spec.PendingRemove) return const_cast<FGameplayAbilitySpec*>(&Spec);
	return nullptr;
}

// Matches the exact class, not derived ones. If a class was granted twice, the spec nearer the
// front of the list is returned.
FGameplayAbilitySpec* UAbilitySystemComponent::FindAbilitySpecFromClass(TSubclassOf<UGameplayAbility> InAbilityClass) const
{
	if (!InAbilityClass) return nullptr;
	for (const FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
		if (Spec.Ability && Spec.Ability->GetClass() == InAbilityClass.Get() && !Spec.PendingRemove)
			return const_cast<FGameplayAbilitySpec*>(&Spec);
	return nullptr;
}

void UAbilitySystemComponent::GetAllAbilities(TArray<FGameplayAbilitySpecHandle>& OutAbilityHandles) const
{
	OutAbilityHandles.clear();
	for (const FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
		if (!Spec.PendingRemove) OutAbilityHandles.push_back(Spec.Handle);
}

// Returns true once the instance has been started, even if the ability ends again during the call.
// Each refusal before that returns false.
bool UAbilitySystemComponent::TryActivateAbility(FGameplayAbilitySpecHandle AbilityToActivate, bool /*bAllowRemoteActivation*/)
{
	FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(AbilityToActivate);
	if (!Spec || !Spec->Ability) return false;
	UGameplayAbility* Instance = Spec->GetPrimaryInstance();
	if (!Instance) return false;
	const FGameplayAbilityActorInfo* ActorInfo = AbilityActorInfo.get();
	AActor* Owner = ActorInfo->OwnerActor.Get();
	AActor* Avatar = ActorInfo->AvatarActor.Get();
	if (!Owner || !Avatar) return false;

	// Without authority only locally run abilities start here; server-run ones need the net layer's
	// remote activation request, which goes here once it exists.
	const EGameplayAbilityNetExecutionPolicy Policy = Instance->GetNetExecutionPolicy();
	if (!Owner->HasAuthority() &&
		(Policy == EGameplayAbilityNetExecutionPolicy::ServerOnly || Policy == EGameplayAbilityNetExecutionPolicy::ServerInitiated))
		return false;

	if (Instance->IsActive())
	{
		// A running ability is restarted only if it allows retriggering; it is ended first and
		// then has to pass CanActivateAbility like a fresh one.
		if (!Instance->bRetriggerInstancedAbility) return false;
		Instance->EndAbility(AbilityToActivate, ActorInfo, Instance->GetCurrentActivationInfo(), true, false);
		// Ending may have cleared the spec, for example when RemoveAfterActivation was set, so it
		// is looked up again before going on.
		Spec = FindAbilitySpecFromHandle(AbilityToActivate);
		if (!Spec) return false;
	}
	if (!Instance->CanActivateAbility(AbilityToActivate, ActorInfo)) return false;

	FGameplayAbilityActivationInfo ActivationInfo;
	ActivationInfo.ActivationMode = Owner->HasAuthority() ? EGameplayAbilityActivationMode::Authority : EGameplayAbilityActivationMode::NonAuthority;
	// An ability can finish inside CallActivateAbility. If it is to be removed on end, the lock
	// makes ClearAbility queue that, and the instance is discarded after its own call has
	// returned.
	IncrementAbilityListLock();
	Instance->CallActivateAbility(AbilityToActivate, ActorInfo, ActivationInfo);
	DecrementAbilityListLock();
	return true;
}

bool UAbilitySystemComponent::TryActivateAbilityByClass(TSubclassOf<UGameplayAbility> InAbilityToActivate, bool bAllowRemoteActivation)
{
	const FGameplayAbilitySpec* Spec = FindAbilitySpecFromClass(InAbilityToActivate);
	return Spec && TryActivateAbility(Spec->Handle, bAllowRemoteActivation);
}

// An ability is cancelled if it has one of WithTags and none of WithoutTags; a null container
// leaves that test out. Ignore is spared even if its tags match.
void UAbilitySystemComponent::CancelAbilities(const FGameplayTagContainer* WithTags, const FGameplayTagContainer* WithoutTags, UGameplayAbility* Ignore)
{
	// Handles first: a cancelled ability may give or clear abilities while it ends.
	TArray<FGameplayAbilitySpecHandle> ToCancel;
	for (const FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
	{
		if (!Spec.IsActive() || !Spec.Ability || Spec.PendingRemove) continue;
		// The test covers the ability's own tags together with those added to this one grant. They
		// are joined in a copy, so the shared ability object stays unchanged.
		FGameplayTagContainer Tags = Spec.Ability->AbilityTags;
		Tags.AppendTags(Spec.DynamicAbilityTags);
		const bool bWithTagPass = !WithTags || Tags.HasAny(*WithTags);
		const bool bWithoutTagPass = !WithoutTags || !Tags.HasAny(*WithoutTags);
		if (bWithTagPass && bWithoutTagPass) ToCancel.push_back(Spec.Handle);
	}
	IncrementAbilityListLock();
	for (const FGameplayAbilitySpecHandle& Handle : ToCancel)
	{
		// An earlier cancel in this loop may have ended or cleared this ability too, so the spec
		// and its running state are checked again.
		FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
		UGameplayAbility* Instance = Spec ? Spec->GetPrimaryInstance() : nullptr;
		if (!Instance || Instance == Ignore || !Instance->IsActive()) continue;
		Instance->CancelAbility(Handle, AbilityActorInfo.get(), Instance->GetCurrentActivationInfo(), true);
	}
	DecrementAbilityListLock();
}

// Accepts either the granted ability object or its instance. The loop returns right after the
// cancel, as the list may have changed by then.
void UAbilitySystemComponent::CancelAbility(UGameplayAbility* Ability)
{
	if (!Ability) return;
	for (const FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
		if (Spec.Ability == Ability || Spec.GetPrimaryInstance() == Ability)
		{
			CancelAbilityHandle(Spec.Handle);
			return;
		}
}

void UAbilitySystemComponent::CancelAbilityHandle(const FGameplayAbilitySpecHandle& AbilityHandle)
{
	FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(AbilityHandle);
	UGameplayAbility* Instance = Spec ? Spec->GetPrimaryInstance() : nullptr;
	if (!Instance || !Instance->IsActive()) return;
	IncrementAbilityListLock();
	Instance->CancelAbility(AbilityHandle, AbilityActorInfo.get(), Instance->GetCurrentActivationInfo(), true);
	DecrementAbilityListLock();
}

void UAbilitySystemComponent::CancelAllAbilities(UGameplayAbility* Ignore)
{
	CancelAbilities(nullptr, nullptr, Ignore);
}

void UAbilitySystemComponent::MarkAbilitySpecDirty(FGameplayAbilitySpec& /*Spec*/, bool /*bWasAddOrRemove*/)
{
	// A new version is what makes the list go to the owner again.
	++ActivatableAbilities.Version;
}

// The walk goes from the ability's tag up to its parents: Ability.Channeled.Beam is stopped by a
// block on Ability.Channeled, but a block on Ability.Channeled.Beam does not stop an ability
// tagged just Ability.Channeled.
bool UAbilitySystemComponent::AreAbilityTagsBlocked(const FGameplayTagContainer& Tags) const
{
	// A blocked "Ability.Channeled" blocks abilities tagged with it or with any of its children.
	for (const FGameplayTag& Tag : Tags)
		for (const FGameplayTag& Parent : Tag.GetGameplayTagParents())
			if (BlockedAbilityTags.GetExplicitTagCount(Parent) > 0) return true;
	return false;
}

// The requesting ability is passed on as the one to ignore, so an ability whose own tags match its
// CancelTags does not cancel itself.
void UAbilitySystemComponent::ApplyAbilityBlockAndCancelTags(const FGameplayTagContainer& /*AbilityTags*/, UGameplayAbility* RequestingAbility,
	bool bEnableBlockTags, const FGameplayTagContainer& BlockTags, bool bExecuteCancelTags, const FGameplayTagContainer& CancelTags)
{
	if (bEnableBlockTags)
		BlockAbilitiesWithTags(BlockTags);
	else
		UnBlockAbilitiesWithTags(BlockTags);
	if (bExecuteCancelTags && !CancelTags.IsEmpty()) CancelAbilities(&CancelTags, nullptr, RequestingAbility);
}

void UAbilitySystemComponent::NotifyAbilityActivated(const FGameplayAbilitySpecHandle Handle, UGameplayAbility* Ability)
{
	if (FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle))
	{
		++Spec->ActiveCount;
		MarkAbilitySpecDirty(*Spec);
	}
	AbilityActivatedCallbacks.Broadcast(Ability);
}

// Updates the spec, then tells listeners, and clears the ability last, so listeners still find the
// handle unless something else has cleared it.
void UAbilitySystemComponent::NotifyAbilityEnded(FGameplayAbilitySpecHandle Handle, UGameplayAbility* Ability, bool bWasCancelled)
{
	FGameplayAbilitySpec* Spec = FindAbilitySpecFromHandle(Handle);
	if (Spec)
	{
		if (Spec->ActiveCount > 0) --Spec->ActiveCount;
		MarkAbilitySpecDirty(*Spec);
	}
	// Decided before the broadcasts, because a listener may change the list and leave Spec
	// dangling. From here on the handle is used instead.
	const bool bRemove = Spec && Spec->RemoveAfterActivation && !Spec->IsActive();
	AbilityEndedCallbacks.Broadcast(Ability);
	FAbilityEndedData Data;
	Data.AbilityThatEnded = Ability;
	Data.AbilitySpecHandle = Handle;
	Data.bWasCancelled = bWasCancelled;
	Data.bReplicateEndAbility = false;
	OnAbilityEnded.Broadcast(Data);
	if (bRemove) ClearAbility(Handle);
}
