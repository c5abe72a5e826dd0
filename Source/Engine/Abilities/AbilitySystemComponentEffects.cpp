// Gameplay effects of the ability-system component: outgoing records, application, stacking, periods, expiry,
// removal and queries.
#include "Engine/Abilities/AbilitySystemComponent.h"

#include "Engine/Abilities/AbilitySystemLog.h"
#include "Engine/Abilities/AttributeSet.h"
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Abilities/GameplayEffectExtension.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/World/Actor.h"
#include "Engine/World/World.h"

#include <algorithm>

namespace
{
	// Slack for comparing timer and world times (float rates against double clocks).
	constexpr double TimeEpsilon = 1e-4;
}

// Effect start and end times are measured on this clock. A client without a game state falls back
// to its local world time, and without a world the result is 0.
double UAbilitySystemComponent::GetWorldTimeSeconds() const
{
	const UWorld* World = GetWorld();
	if (!World) return 0.0;
	// A client's copy of an effect carries the server's start time, so it is read against the server clock.
	if (!IsOwnerActorAuthoritative())
		if (const AGameStateBase* GameState = AGameStateBase::FindForWorld(World)) return GameState->GetServerWorldTimeSeconds();
	return World->GetTimeSeconds();
}

FGameplayEffectContextHandle UAbilitySystemComponent::MakeEffectContext() const
{
	FGameplayEffectContextHandle Context = FGameplayEffectContextHandle::MakeNew();
	Context.AddInstigator(AbilityActorInfo->OwnerActor.Get(), AbilityActorInfo->AvatarActor.Get());
	return Context;
}

// The spec points at the class's default object, so effects of one class share a single
// definition. A missing context is replaced by one naming this component's owner and avatar.
FGameplayEffectSpecHandle UAbilitySystemComponent::MakeOutgoingSpec(TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level,
	FGameplayEffectContextHandle Context) const
{
	if (!GameplayEffectClass) return FGameplayEffectSpecHandle();
	if (!Context.IsValid()) Context = MakeEffectContext();
	return FGameplayEffectSpecHandle(new FGameplayEffectSpec(GameplayEffectClass.GetDefaultObject(), Context, Level));
}

FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectToSelf(const UGameplayEffect* GameplayEffect, float Level,
	const FGameplayEffectContextHandle& EffectContext)
{
	if (!GameplayEffect) return FActiveGameplayEffectHandle();
	const FGameplayEffectSpec Spec(GameplayEffect, EffectContext.IsValid() ? EffectContext : MakeEffectContext(), Level);
	return ApplyGameplayEffectSpecToSelf(Spec);
}

// The default context is made here and not on the target, so the effect counts as coming from this
// component. Stacking by source and removal by instigator depend on that.
FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectToTarget(const UGameplayEffect* GameplayEffect, UAbilitySystemComponent* Target,
	float Level, FGameplayEffectContextHandle EffectContext)
{
	if (!GameplayEffect || !Target) return FActiveGameplayEffectHandle();
	const FGameplayEffectSpec Spec(GameplayEffect, EffectContext.IsValid() ? EffectContext : MakeEffectContext(), Level);
	return ApplyGameplayEffectSpecToTarget(Spec, Target);
}

FActiveGameplayEffectHandle UAbilitySystemComponent::BP_ApplyGameplayEffectToSelf(TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level,
	FGameplayEffectContextHandle EffectContext)
{
	return ApplyGameplayEffectToSelf(GameplayEffectClass.GetDefaultObject(), Level, EffectContext);
}

FActiveGameplayEffectHandle UAbilitySystemComponent::BP_ApplyGameplayEffectSpecToSelf(const FGameplayEffectSpecHandle& SpecHandle)
{
	return SpecHandle.IsValid() ? ApplyGameplayEffectSpecToSelf(*SpecHandle.Data) : FActiveGameplayEffectHandle();
}

// Runs on the target component, so it is the target's authority that decides whether the effect is
// applied.
FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectSpecToTarget(const FGameplayEffectSpec& Spec, UAbilitySystemComponent* Target)
{
	if (!Target) return FActiveGameplayEffectHandle();
	return Target->ApplyGameplayEffectSpecToSelf(Spec);
}

// Instant effects are executed and leave nothing in the list. Others join a matching stack or
// become a new entry with modifiers, tags and timers. An invalid handle means nothing was applied.
FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyGameplayEffectSpecToSelf(const FGameplayEffectSpec& InSpec)
{
	const UGameplayEffect* Def = InSpec.Def;
	if (!Def)
	{
		VORN_LOG(LogAbilitySystem, Warning, "%s: ApplyGameplayEffectSpecToSelf with no effect", GetOwnerName().c_str());
		return FActiveGameplayEffectHandle();
	}
	// Clients never apply: they see the server's results through replication.
	if (!IsOwnerActorAuthoritative()) return FActiveGameplayEffectHandle();

	// Magnitudes are worked out on a copy, so the caller can apply the same spec again or to
	// several targets.
	FGameplayEffectSpec Spec = InSpec;
	Spec.CalculateModifierMagnitudes();

	if (Def->DurationPolicy == EGameplayEffectDurationType::Instant)
	{
		ExecuteGameplayEffect(Spec, FActiveGameplayEffectHandle());
		const FActiveGameplayEffectHandle Executed = FActiveGameplayEffectHandle::MakeExecutedHandle();
		OnGameplayEffectAppliedDelegateToSelf.Broadcast(this, Spec, Executed);
		return Executed;
	}
	// A timed effect without time would never expire (it has no timer to end it): refuse it.
	if (Def->DurationPolicy == EGameplayEffectDurationType::HasDuration && Spec.GetDuration() <= 0.f)
	{
		VORN_LOG(LogAbilitySystem, Warning, "%s: %s not applied: duration %s is not above 0", GetOwnerName().c_str(), Spec.GetEffectName().c_str(),
			StringUtil::SanitizeFloat(Spec.GetDuration()).c_str());
		return FActiveGameplayEffectHandle();
	}

	// Must come before a new entry is built: a stacking effect that finds a partner changes the
	// existing entry and returns that entry's handle.
	if (Def->StackingType != EGameplayEffectStackingType::None)
		if (FActiveGameplayEffect* Existing = FindStackableActiveGameplayEffect(Spec)) return ApplyStackToExistingEffect(Existing->Handle, Spec);

	FActiveGameplayEffect NewEffect;
	NewEffect.Handle = FActiveGameplayEffectHandle::GenerateNewHandle();
	NewEffect.Spec = std::move(Spec);
	NewEffect.StartWorldTime = GetWorldTimeSeconds();
	NewEffect.StartServerWorldTime = NewEffect.StartWorldTime;
	// The granted tags are stored with the effect, so removal takes back exactly the tags that
	// were counted here.
	NewEffect.Spec.GetAllGrantedTags(NewEffect.AppliedGrantedTags);
	const FActiveGameplayEffectHandle Handle = NewEffect.Handle;
	ActiveGameplayEffects.Effects.push_back(std::move(NewEffect));
	ActiveGameplayEffects.MarkChanged();

	// Modifiers first, then tags: a tag listener reading attributes sees the effect's values.
	FActiveGameplayEffect* Added = ActiveGameplayEffects.Find(Handle);
	// A periodic effect adds no lasting modifiers; its modifiers are executed at each period
	// instead. Doing both would count them twice.
	const bool bPeriodic = Added->GetPeriod() > UGameplayEffect::NO_PERIOD;
	if (!bPeriodic) AddModifiers(*Added);
	// Changing attributes can run listeners that add or remove effects, which may move or erase
	// this entry. It is looked up by handle after each such step.
	Added = ActiveGameplayEffects.Find(Handle);
	if (Added) GameplayTagCountContainer.UpdateTagCount(Added->AppliedGrantedTags, 1);

	Added = ActiveGameplayEffects.Find(Handle);
	// A listener has already removed the effect. Starting timers now would leave them running for
	// an entry that no longer exists.
	if (!Added) return Handle;
	StartDurationTimer(*Added);
	if (bPeriodic) StartPeriodTimer(*Added);
	if (OnActiveGameplayEffectAddedDelegateToSelf.IsBound() || OnGameplayEffectAppliedDelegateToSelf.IsBound())
	{
		// A copy: listeners may remove the effect.
		const FGameplayEffectSpec AppliedSpec = Added->Spec;
		OnActiveGameplayEffectAddedDelegateToSelf.Broadcast(this, AppliedSpec, Handle);
		OnGameplayEffectAppliedDelegateToSelf.Broadcast(this, AppliedSpec, Handle);
	}

	// With a period of 1 second, this adds an execution at second 0 to those at 1, 2 and so on.
	// The spec is copied because the execution itself may remove the effect.
	if (bPeriodic && Def->bExecutePeriodicEffectOnApplication)
		if (const FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(Handle)) ExecuteGameplayEffect(FGameplayEffectSpec(Effect->Spec), Handle);
	return Handle;
}

// Runs the modifiers one by one in definition order, so a later one works on what the earlier ones
// left. A modifier is skipped if this component has no set for its attribute or if
// PreGameplayEffectExecute returns false.
void UAbilitySystemComponent::ExecuteGameplayEffect(const FGameplayEffectSpec& Spec, FActiveGameplayEffectHandle Handle)
{
	if (!Spec.Def) return;
	const TArray<FGameplayModifierInfo>& Modifiers = Spec.Def->Modifiers;
	for (int32 Index = 0; Index < static_cast<int32>(Modifiers.size()); ++Index)
	{
		const FGameplayModifierInfo& Modifier = Modifiers[Index];
		UAttributeSet* Set = FindAttributeSetFor(Modifier.Attribute);
		if (!Set) continue;
		FGameplayModifierEvaluatedData Evaluated(Modifier.Attribute, Modifier.ModifierOp, Spec.GetModifierMagnitude(Index, true), Handle);
		FGameplayEffectModCallbackData Data(Spec, Evaluated, *this);
		if (!Set->PreGameplayEffectExecute(Data)) continue;
		// An attribute change may execute another effect before this one is done. Putting the
		// previous pointer back keeps the outer execution's data current once the inner one
		// returns.
		const FGameplayEffectModCallbackData* Previous = CurrentModCallbackData;
		CurrentModCallbackData = &Data;
		ApplyModToAttribute(Evaluated.Attribute, Evaluated.ModifierOp, Evaluated.Magnitude);
		CurrentModCallbackData = Previous;
		Set->PostGameplayEffectExecute(Data);
	}
}

// With AggregateBySource, two casters of the same effect each keep their own stack on this target.
// With other stacking types the first entry of that definition takes the application, whoever
// caused it.
FActiveGameplayEffect* UAbilitySystemComponent::FindStackableActiveGameplayEffect(const FGameplayEffectSpec& Spec)
{
	const UGameplayEffect* Def = Spec.Def;
	const UAbilitySystemComponent* Source = Spec.GetContext().GetInstigatorAbilitySystemComponent();
	for (FActiveGameplayEffect& Effect : ActiveGameplayEffects.Effects)
	{
		if (Effect.Spec.Def != Def) continue;
		if (Def->StackingType == EGameplayEffectStackingType::AggregateBySource &&
			Effect.Spec.GetContext().GetInstigatorAbilitySystemComponent() != Source)
			continue;
		return &Effect;
	}
	return nullptr;
}

// Adds the new stacks to the running entry, which keeps its handle. Granted tags are not counted
// again: they count once per entry, not per stack.
FActiveGameplayEffectHandle UAbilitySystemComponent::ApplyStackToExistingEffect(FActiveGameplayEffectHandle ExistingHandle, const FGameplayEffectSpec& Spec)
{
	FActiveGameplayEffect* Existing = ActiveGameplayEffects.Find(ExistingHandle);
	if (!Existing) return FActiveGameplayEffectHandle();
	const UGameplayEffect* Def = Existing->Spec.Def;

	int32 NewStackCount = Existing->Spec.GetStackCount() + Spec.GetStackCount();
	// With 2 stacks running, 2 arriving and a limit of 3, the sum of 4 becomes 3. A limit of 0 or
	// less means no limit. An application at the limit still goes on to refresh values and timers.
	if (Def->StackLimitCount > 0) NewStackCount = std::min(NewStackCount, Def->StackLimitCount);
	const bool bRefreshDuration = Def->StackDurationRefreshPolicy == EGameplayEffectStackingDurationPolicy::RefreshOnSuccessfulApplication;
	const bool bResetPeriod = Def->StackPeriodResetPolicy == EGameplayEffectStackingPeriodPolicy::ResetOnSuccessfulApplication;
	const bool bPeriodic = Existing->GetPeriod() > UGameplayEffect::NO_PERIOD;

	// The new application's values replace the running ones; the context stays the first one's.
	if (!bPeriodic) RemoveModifiers(*Existing);
	Existing = ActiveGameplayEffects.Find(ExistingHandle);
	if (!Existing) return FActiveGameplayEffectHandle();
	// Kept because recalculating the spec below can replace its duration.
	const float OldDuration = Existing->Spec.GetDuration();
	Existing->Spec.MergeSetByCallerMagnitudes(Spec);
	Existing->Spec.SetStackCount(NewStackCount);
	Existing->Spec.CalculateModifierMagnitudes();
	// Without a refresh the running timer stays, and so does the duration it was set for.
	if (!bRefreshDuration) Existing->Spec.SetDuration(OldDuration, false);
	if (!bPeriodic) AddModifiers(*Existing);
	Existing = ActiveGameplayEffects.Find(ExistingHandle);
	if (!Existing) return FActiveGameplayEffectHandle();

	if (bRefreshDuration)
	{
		// The start time moves together with the timer, since the end time used for the period
		// checks and the remaining time shown to callers depend on it.
		Existing->StartWorldTime = GetWorldTimeSeconds();
		Existing->StartServerWorldTime = Existing->StartWorldTime;
		StartDurationTimer(*Existing);
	}
	// Without a reset, the period timer and its count run on, so frequent reapplication does not
	// push the next execution back.
	const bool bRestartPeriod = bPeriodic && bResetPeriod;
	if (bRestartPeriod) StartPeriodTimer(*Existing);
	ActiveGameplayEffects.MarkChanged();

	if (OnGameplayEffectAppliedDelegateToSelf.IsBound())
	{
		const FGameplayEffectSpec AppliedSpec = Existing->Spec;
		OnGameplayEffectAppliedDelegateToSelf.Broadcast(this, AppliedSpec, ExistingHandle);
	}
	if (bRestartPeriod && Def->bExecutePeriodicEffectOnApplication)
		if (const FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(ExistingHandle)) ExecuteGameplayEffect(FGameplayEffectSpec(Effect->Spec), ExistingHandle);
	return ExistingHandle;
}

// Puts one entry per modifier into the attribute's aggregator, marked with the effect's handle so
// that RemoveModifiers can find it. An inhibited effect adds nothing.
void UAbilitySystemComponent::AddModifiers(const FActiveGameplayEffect& Effect)
{
	const UGameplayEffect* Def = Effect.Spec.Def;
	if (!Def || Effect.bIsInhibited) return;
	TArray<FGameplayAttribute> Touched;
	for (int32 Index = 0; Index < static_cast<int32>(Def->Modifiers.size()); ++Index)
	{
		const FGameplayModifierInfo& Modifier = Def->Modifiers[Index];
		if (!Modifier.Attribute.IsValid()) continue;
		AttributeAggregators[Modifier.Attribute].Mods.push_back({Effect.Handle, Modifier.ModifierOp, Effect.Spec.GetModifierMagnitude(Index, true)});
		// Collects an attribute once even if several modifiers change it, so its value is
		// recalculated after they are all in place and listeners see no half-applied effect.
		if (std::find(Touched.begin(), Touched.end(), Modifier.Attribute) == Touched.end()) Touched.push_back(Modifier.Attribute);
	}
	// Recalculation can run listeners that change the effect list. The loop reads just the local
	// array, and Effect must not be used after this point.
	for (const FGameplayAttribute& Attribute : Touched) UpdateAttributeCurrentValue(Attribute);
}

void UAbilitySystemComponent::RemoveModifiers(const FActiveGameplayEffect& Effect)
{
	const UGameplayEffect* Def = Effect.Spec.Def;
	if (!Def) return;
	const FActiveGameplayEffectHandle Handle = Effect.Handle;
	TArray<FGameplayAttribute> Touched;
	for (const FGameplayModifierInfo& Modifier : Def->Modifiers)
	{
		const auto It = AttributeAggregators.find(Modifier.Attribute);
		if (It == AttributeAggregators.end()) continue;
		// Takes out all of this effect's entries for the attribute at once. If two modifiers share
		// an attribute, the first pass removes both; the second finds no aggregator, or one
		// holding other effects' entries.
		std::erase_if(It->second.Mods, [Handle](const FAggregatorMod& Mod) { return Mod.Handle == Handle; });
		// An attribute without modifiers keeps no aggregator. It is still noted below, because its
		// current value has to be recalculated without this effect.
		if (It->second.Mods.empty()) AttributeAggregators.erase(It);
		if (std::find(Touched.begin(), Touched.end(), Modifier.Attribute) == Touched.end()) Touched.push_back(Modifier.Attribute);
	}
	for (const FGameplayAttribute& Attribute : Touched) UpdateAttributeCurrentValue(Attribute);
}

// Starts a one-shot timer for the full duration. Effects without a positive duration get none and
// stay until they are removed.
void UAbilitySystemComponent::StartDurationTimer(FActiveGameplayEffect& Effect)
{
	UWorld* World = GetWorld();
	const float Duration = Effect.GetDuration();
	if (!World || Duration <= 0.f) return;
	// The callback holds the handle and not a reference, because entries move when the list grows
	// or shrinks. If the effect is gone when the timer fires, the lookup finds nothing.
	const FActiveGameplayEffectHandle Handle = Effect.Handle;
	World->GetTimerManager().SetTimer(Effect.DurationHandle, FTimerDelegate::CreateWeakLambda(this, [this, Handle]() { OnDurationExpired(Handle); }),
		Duration, false);
}

void UAbilitySystemComponent::StartPeriodTimer(FActiveGameplayEffect& Effect)
{
	UWorld* World = GetWorld();
	const float Period = Effect.GetPeriod();
	if (!World || Period <= UGameplayEffect::NO_PERIOD) return;
	const FActiveGameplayEffectHandle Handle = Effect.Handle;
	// The start time and the count go with the repeating timer: due times are computed from them,
	// so they must be reset whenever the timer is.
	Effect.PeriodStartWorldTime = GetWorldTimeSeconds();
	Effect.PeriodExecutionCount = 0;
	World->GetTimerManager().SetTimer(Effect.PeriodHandle, FTimerDelegate::CreateWeakLambda(this, [this, Handle]() { OnPeriodElapsed(Handle); }),
		Period, true);
}

// Needs the entry's timer handles, so it has to run before the entry leaves the list. Without a
// world there is no timer manager to ask, and the handles are just invalidated.
void UAbilitySystemComponent::ClearEffectTimers(FActiveGameplayEffect& Effect)
{
	UWorld* World = GetWorld();
	if (!World)
	{
		Effect.DurationHandle.Invalidate();
		Effect.PeriodHandle.Invalidate();
		return;
	}
	World->GetTimerManager().ClearTimer(Effect.DurationHandle);
	World->GetTimerManager().ClearTimer(Effect.PeriodHandle);
}

void UAbilitySystemComponent::OnPeriodElapsed(FActiveGameplayEffectHandle Handle)
{
	FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(Handle);
	if (!Effect) return;
	// A long frame fires several periods at once; none may run past the effect's end.
	const double DueTime = Effect->PeriodStartWorldTime + static_cast<double>(Effect->PeriodExecutionCount + 1) * Effect->GetPeriod();
	if (!Effect->IsInfinite() && DueTime > Effect->GetEndTime() + TimeEpsilon) return;
	// Counted before the inhibition check, so an inhibited effect skips its executions but keeps
	// its schedule, and does not make them up later.
	++Effect->PeriodExecutionCount;
	if (Effect->bIsInhibited) return;
	// Executing may kill the target or remove this effect, so it works on a copy of the spec.
	ExecuteGameplayEffect(FGameplayEffectSpec(Effect->Spec), Handle);
}

// With start 0, period 1, end 3 and 2 executions done, the third is due at 3 and runs; the next,
// due at 4, ends the loop. The count rises on each pass, so the loop ends and a period handled
// here is not repeated by OnPeriodElapsed.
void UAbilitySystemComponent::RunPeriodsDueBeforeEnd(FActiveGameplayEffectHandle Handle)
{
	// The expiry may come before a period due at the same moment: that period still runs.
	for (;;)
	{
		// Looked up on each pass, since the execution before may have removed the effect or
		// changed its duration.
		FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(Handle);
		if (!Effect || Effect->GetPeriod() <= UGameplayEffect::NO_PERIOD || Effect->IsInfinite()) return;
		const double DueTime = Effect->PeriodStartWorldTime + static_cast<double>(Effect->PeriodExecutionCount + 1) * Effect->GetPeriod();
		if (DueTime > Effect->GetEndTime() + TimeEpsilon) return;
		++Effect->PeriodExecutionCount;
		if (!Effect->bIsInhibited) ExecuteGameplayEffect(FGameplayEffectSpec(Effect->Spec), Handle);
	}
}

// Runs the periods still due, then lets the expiration policy decide whether the effect goes,
// loses a stack or starts its duration over.
void UAbilitySystemComponent::OnDurationExpired(FActiveGameplayEffectHandle Handle)
{
	RunPeriodsDueBeforeEnd(Handle);
	FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(Handle);
	if (!Effect) return;
	const UGameplayEffect* Def = Effect->Spec.Def;
	switch (Def->StackExpirationPolicy)
	{
	case EGameplayEffectStackingExpirationPolicy::ClearEntireStack:
		// A count of -1 removes the whole effect, whatever its stack count.
		InternalRemoveActiveGameplayEffect(Handle, -1);
		return;
	case EGameplayEffectStackingExpirationPolicy::RemoveSingleStackAndRefreshDuration:
		if (Effect->Spec.GetStackCount() <= 1)
		{
			InternalRemoveActiveGameplayEffect(Handle, -1);
			return;
		}
		// With 3 stacks, the first expiry leaves 2 and starts the duration again, the second
		// leaves 1, and the third removes the effect through the branch above.
		InternalRemoveActiveGameplayEffect(Handle, 1);
		break;
	// Keeps the stacks and starts another duration each time, so the effect lasts until something
	// removes it.
	case EGameplayEffectStackingExpirationPolicy::RefreshDuration:
		break;
	}
	// Looked up again because taking a stack off can run listeners that remove the effect. The
	// period timer is left alone, so executions keep their rhythm across the new duration.
	if (FActiveGameplayEffect* Kept = ActiveGameplayEffects.Find(Handle))
	{
		Kept->StartWorldTime = GetWorldTimeSeconds();
		Kept->StartServerWorldTime = Kept->StartWorldTime;
		StartDurationTimer(*Kept);
		ActiveGameplayEffects.MarkChanged();
	}
}

bool UAbilitySystemComponent::RemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove)
{
	if (!Handle.IsValid()) return false;
	return InternalRemoveActiveGameplayEffect(Handle, StacksToRemove);
}

// Takes off some stacks or removes the entry. With 3 stacks, removing 2 leaves 1; removing 3 or
// more, or passing 0 or a negative number, removes the effect. False means the handle was not in
// the list.
bool UAbilitySystemComponent::InternalRemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove)
{
	FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(Handle);
	if (!Effect) return false;

	if (StacksToRemove > 0 && Effect->Spec.GetStackCount() > StacksToRemove)
	{
		const bool bPeriodic = Effect->GetPeriod() > UGameplayEffect::NO_PERIOD;
		// A partial removal swaps the modifiers for ones with the lower stack count. Timers and
		// granted tags stay as they are.
		if (!bPeriodic) RemoveModifiers(*Effect);
		Effect = ActiveGameplayEffects.Find(Handle);
		// A listener removed the whole effect while its modifiers came off, so the requested
		// stacks are gone as well.
		if (!Effect) return true;
		Effect->Spec.SetStackCount(Effect->Spec.GetStackCount() - StacksToRemove);
		if (!bPeriodic) AddModifiers(*Effect);
		ActiveGameplayEffects.MarkChanged();
		return true;
	}

	ClearEffectTimers(*Effect);
	// Out of the list first, so listeners of the attribute and tag changes below already see it gone.
	const auto It = std::find_if(ActiveGameplayEffects.Effects.begin(), ActiveGameplayEffects.Effects.end(),
		[Handle](const FActiveGameplayEffect& E) { return E.Handle == Handle; });
	// The entry is moved to a local because its definition, handle and tags are needed after the
	// erase, and listeners may change the list in the meantime.
	const FActiveGameplayEffect Removed = std::move(*It);
	ActiveGameplayEffects.Effects.erase(It);
	ActiveGameplayEffects.MarkChanged();

	RemoveModifiers(Removed);
	// Takes back the tags stored at application. A tag that another effect also grants keeps that
	// effect's count.
	GameplayTagCountContainer.UpdateTagCount(Removed.AppliedGrantedTags, -1);
	OnAnyGameplayEffectRemoved.Broadcast(Removed);
	return true;
}

// Returns the number of effects touched, not of stacks. Handles are gathered first, as removal
// changes the list; an effect that a listener has already removed is not counted.
int32 UAbilitySystemComponent::RemoveActiveEffects(const FGameplayEffectQuery& Query, int32 StacksToRemove)
{
	int32 Count = 0;
	for (const FActiveGameplayEffectHandle& Handle : GetActiveEffects(Query))
		if (InternalRemoveActiveGameplayEffect(Handle, StacksToRemove)) ++Count;
	return Count;
}

int32 UAbilitySystemComponent::RemoveActiveEffectsWithGrantedTags(const FGameplayTagContainer& Tags)
{
	if (Tags.IsEmpty()) return 0;
	return RemoveActiveEffects(FGameplayEffectQuery::MakeQuery_MatchAnyOwningTags(Tags));
}

// Without an instigator, effects of this definition are removed whoever applied them; with one,
// just those whose context names it.
int32 UAbilitySystemComponent::RemoveActiveGameplayEffectBySourceEffect(TSubclassOf<UGameplayEffect> GameplayEffect,
	UAbilitySystemComponent* InstigatorAbilitySystemComponent, int32 StacksToRemove)
{
	if (!GameplayEffect) return 0;
	FGameplayEffectQuery Query = FGameplayEffectQuery::MakeQuery_MatchEffectDefinition(GameplayEffect.Get());
	if (InstigatorAbilitySystemComponent)
	{
		const TWeakObjectPtr<UAbilitySystemComponent> Instigator = InstigatorAbilitySystemComponent;
		Query.CustomMatchDelegate = [Instigator](const FActiveGameplayEffect& Effect) {
			return Effect.Spec.GetContext().GetInstigatorAbilitySystemComponent() == Instigator.Get();
		};
	}
	return RemoveActiveEffects(Query, StacksToRemove);
}

TArray<FActiveGameplayEffectHandle> UAbilitySystemComponent::GetActiveEffects(const FGameplayEffectQuery& Query) const
{
	TArray<FActiveGameplayEffectHandle> Handles;
	for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects)
		if (Query.Matches(Effect)) Handles.push_back(Effect.Handle);
	return Handles;
}

TArray<FActiveGameplayEffectHandle> UAbilitySystemComponent::GetActiveEffectsWithAllTags(const FGameplayTagContainer& Tags) const
{
	return GetActiveEffects(FGameplayEffectQuery::MakeQuery_MatchAllOwningTags(Tags));
}

// The time is read once, so the results refer to the same moment. They follow the order of the
// effect list, as GetActiveEffects does.
TArray<float> UAbilitySystemComponent::GetActiveEffectsTimeRemaining(const FGameplayEffectQuery& Query) const
{
	const double Now = GetWorldTimeSeconds();
	TArray<float> Result;
	for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects)
		if (Query.Matches(Effect)) Result.push_back(Effect.GetTimeRemaining(Now));
	return Result;
}

TArray<float> UAbilitySystemComponent::GetActiveEffectsDuration(const FGameplayEffectQuery& Query) const
{
	TArray<float> Result;
	for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects)
		if (Query.Matches(Effect)) Result.push_back(Effect.GetDuration());
	return Result;
}

// Returns remaining time first and full duration second, taken from the same effect, so a caller
// need not match up two separate arrays.
TArray<std::pair<float, float>> UAbilitySystemComponent::GetActiveEffectsTimeRemainingAndDuration(const FGameplayEffectQuery& Query) const
{
	const double Now = GetWorldTimeSeconds();
	TArray<std::pair<float, float>> Result;
	for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects)
		if (Query.Matches(Effect)) Result.emplace_back(Effect.GetTimeRemaining(Now), Effect.GetDuration());
	return Result;
}

// The pointer leads into the effect list and may dangle after the next change to it. Keep the
// handle instead and ask again.
const FActiveGameplayEffect* UAbilitySystemComponent::GetActiveGameplayEffect(const FActiveGameplayEffectHandle Handle) const
{
	return ActiveGameplayEffects.Find(Handle);
}

int32 UAbilitySystemComponent::GetCurrentStackCount(FActiveGameplayEffectHandle Handle) const
{
	const FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(Handle);
	return Effect ? Effect->Spec.GetStackCount() : 0;
}

// Adds up stacks, not entries: one effect with 3 stacks and another with 1 give 4. The class must
// match exactly, and without an instigator filter effects from any source count.
int32 UAbilitySystemComponent::GetGameplayEffectCount(TSubclassOf<UGameplayEffect> SourceGameplayEffect,
	UAbilitySystemComponent* OptionalInstigatorFilterComponent) const
{
	if (!SourceGameplayEffect) return 0;
	int32 Count = 0;
	for (const FActiveGameplayEffect& Effect : ActiveGameplayEffects)
	{
		if (Effect.Spec.Def->GetClass() != SourceGameplayEffect.Get()) continue;
		if (OptionalInstigatorFilterComponent && Effect.Spec.GetContext().GetInstigatorAbilitySystemComponent() != OptionalInstigatorFilterComponent)
			continue;
		Count += Effect.Spec.GetStackCount();
	}
	return Count;
}

const UGameplayEffect* UAbilitySystemComponent::GetGameplayEffectDefForHandle(FActiveGameplayEffectHandle Handle) const
{
	const FActiveGameplayEffect* Effect = ActiveGameplayEffects.Find(Handle);
	return Effect ? Effect->Spec.Def : nullptr;
}

// Tests whether the effect's AddBase modifiers could be paid, without applying anything. With a
// value of 20, a modifier of -25 gives -5 and the answer is false; with a value of 25 it gives 0
// and passes. No effect means nothing to pay, so the answer is true.
bool UAbilitySystemComponent::CanApplyAttributeModifiers(const UGameplayEffect* GameplayEffect, float Level,
	const FGameplayEffectContextHandle& EffectContext) const
{
	if (!GameplayEffect) return true;
	FGameplayEffectSpec Spec(GameplayEffect, EffectContext, Level);
	Spec.CalculateModifierMagnitudes();
	for (int32 Index = 0; Index < static_cast<int32>(GameplayEffect->Modifiers.size()); ++Index)
	{
		const FGameplayModifierInfo& Modifier = GameplayEffect->Modifiers[Index];
		// Other operations, and attributes this component has no set for, do not count against the
		// effect.
		if (Modifier.ModifierOp != EGameplayModOp::AddBase || !HasAttributeSetForAttribute(Modifier.Attribute)) continue;
		if (GetNumericAttribute(Modifier.Attribute) + Spec.GetModifierMagnitude(Index, false) < 0.f) return false;
	}
	return true;
}
