#pragma once
// The ability system of an actor: its attribute sets, active gameplay effects, counted gameplay tags and
// given abilities. All changes happen where the owner has authority. A replicated component sends its active
// effects by its replication mode (Full: every connection, Mixed: the owner's, Minimal: none), its
// replicated loose tags to every connection and its given abilities to the owner's; the attribute sets
// travel as their actor's replicated subobjects. A client reads remaining times and owned tags from what
// arrived, against the server's clock.
//
// Effects: MakeOutgoingSpec + ApplyGameplayEffectSpecToSelf/ToTarget. Instant effects (and each period of
// a periodic one) execute their modifiers on the base value and call the set's PostGameplayEffectExecute;
// duration and infinite effects modify the current value for as long as they are active and grant their
// tags. Durations and periods run on the world's timers, so they follow game time (dilation, pause).
#include "Engine/Abilities/ActiveGameplayEffectsContainer.h"
#include "Engine/Abilities/GameplayAbilityGrantList.h"
#include "Engine/Abilities/GameplayAbilityTypes.h"
#include "Engine/Abilities/GameplayEffectQuery.h"
#include "Engine/Abilities/GameplayTagCountContainer.h"
#include "Engine/Abilities/ReplicatedLooseTagStore.h"
#include "Engine/World/ActorComponent.h"

#include <memory>

class UAttributeSet;
class UGameplayAbility;
class UGameplayEffect;

class UAbilitySystemComponent : public UActorComponent
{
	VORN_CLASS(UAbilitySystemComponent, UActorComponent)

public:
	UAbilitySystemComponent();
	~UAbilitySystemComponent() override;

	// ---- Actor info -----------------------------------------------------------------------------------
	// Shared with every ability instance (they keep a pointer to it).
	std::shared_ptr<FGameplayAbilityActorInfo> AbilityActorInfo;
	// Owner and avatar of the abilities; also picks up attribute sets the owner holds.
	virtual void InitAbilityActorInfo(AActor* InOwnerActor, AActor* InAvatarActor);
	void SetAvatarActor(AActor* InAvatarActor);
	void ClearActorInfo();
	AActor* GetOwnerActor() const;
	AActor* GetAvatarActor() const;
	// "Unit_3" for log lines: the owning actor's name, or the component's without an owner.
	FString GetOwnerName() const;
	// The component's owner has authority (no owner counts as authority: a test or a tool).
	bool IsOwnerActorAuthoritative() const;

	// ---- Replication --------------------------------------------------------------------------------
	void SetReplicationMode(EGameplayEffectReplicationMode NewReplicationMode);
	EGameplayEffectReplicationMode GetReplicationMode() const { return ReplicationMode; }
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
	// Clients: the owned tags follow what the arrived effect list and loose tags add and take away.
	void OnRep_ActiveGameplayEffects(const FActiveGameplayEffectsContainer& OldEffects);
	void OnRep_ReplicatedLooseTags(const FReplicatedLooseTagStore& OldTags);

	// ---- Attributes ---------------------------------------------------------------------------------
	template <class T> const T* GetSet() const { return static_cast<const T*>(GetAttributeSubobject(T::StaticClass())); }
	template <class T> T* GetMutableSet() const { return static_cast<T*>(FindAttributeSet(T::StaticClass())); }
	// Creates a set of class T owned by the owner actor and registers it.
	template <class T> const T* AddSet() { return static_cast<const T*>(AddAttributeSetOfClass(T::StaticClass())); }
	const UAttributeSet* GetAttributeSubobject(const UClass* AttributeClass) const { return FindAttributeSet(AttributeClass); }
	// Registers a set (usually created by the actor's constructor); twice is once.
	void AddAttributeSetSubobject(UAttributeSet* Set);
	void RemoveSpawnedAttribute(UAttributeSet* Set);
	const TArray<UAttributeSet*>& GetSpawnedAttributes() const { return SpawnedAttributes; }
	bool HasAttributeSetForAttribute(const FGameplayAttribute& Attribute) const;
	// Current value; 0 when no set holds the attribute.
	float GetNumericAttribute(const FGameplayAttribute& Attribute) const;
	float GetNumericAttributeBase(const FGameplayAttribute& Attribute) const;
	// Sets the base value (PreAttributeBaseChange may adjust it); the current value follows with the
	// active modifiers and PreAttributeChange.
	void SetNumericAttributeBase(const FGameplayAttribute& Attribute, float NewBaseValue);
	// Changes the base value as one executed modifier would.
	void ApplyModToAttribute(const FGameplayAttribute& Attribute, EGameplayModOp::Type ModifierOp, float ModifierMagnitude);
	// Listeners of the current value; they fire when it actually changes, with the old and new value.
	FOnGameplayAttributeValueChange& GetGameplayAttributeValueChangeDelegate(FGameplayAttribute Attribute);
	// From a rep-notify: takes the server's base value and tells listeners about the current value.
	void SetBaseAttributeValueFromReplication(const FGameplayAttribute& Attribute, const FGameplayAttributeData& NewValue,
		const FGameplayAttributeData& OldValue);

	// ---- Effects ------------------------------------------------------------------------------------
	// A context with the owner as instigator and the avatar as effect causer.
	FGameplayEffectContextHandle MakeEffectContext() const;
	// An invalid handle for a null class; an invalid context is replaced with MakeEffectContext().
	FGameplayEffectSpecHandle MakeOutgoingSpec(TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level,
		FGameplayEffectContextHandle Context) const;
	// The handle of the new (or refreshed stacked) active effect; an executed-but-invalid handle for an
	// instant effect; an invalid one when nothing was applied (no effect, no authority, a duration effect
	// without a positive duration).
	FActiveGameplayEffectHandle ApplyGameplayEffectSpecToSelf(const FGameplayEffectSpec& Spec);
	FActiveGameplayEffectHandle ApplyGameplayEffectSpecToTarget(const FGameplayEffectSpec& Spec, UAbilitySystemComponent* Target);
	FActiveGameplayEffectHandle ApplyGameplayEffectToSelf(const UGameplayEffect* GameplayEffect, float Level,
		const FGameplayEffectContextHandle& EffectContext);
	FActiveGameplayEffectHandle ApplyGameplayEffectToTarget(const UGameplayEffect* GameplayEffect, UAbilitySystemComponent* Target,
		float Level = 1.f, FGameplayEffectContextHandle EffectContext = FGameplayEffectContextHandle());
	FActiveGameplayEffectHandle BP_ApplyGameplayEffectToSelf(TSubclassOf<UGameplayEffect> GameplayEffectClass, float Level,
		FGameplayEffectContextHandle EffectContext);
	FActiveGameplayEffectHandle BP_ApplyGameplayEffectSpecToSelf(const FGameplayEffectSpecHandle& SpecHandle);
	// Removes StacksToRemove stacks (-1: the whole effect). False for an unknown or invalid handle.
	bool RemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove = -1);
	// Removes every active effect matching the query; returns how many effects were touched.
	int32 RemoveActiveEffects(const FGameplayEffectQuery& Query, int32 StacksToRemove = -1);
	// Every active effect that grants one of Tags (a parent tag matches its children).
	int32 RemoveActiveEffectsWithGrantedTags(const FGameplayTagContainer& Tags);
	int32 RemoveActiveGameplayEffectBySourceEffect(TSubclassOf<UGameplayEffect> GameplayEffect, UAbilitySystemComponent* InstigatorAbilitySystemComponent,
		int32 StacksToRemove = -1);
	// Seconds left of each matching effect (-1 for infinite ones), in application order.
	TArray<float> GetActiveEffectsTimeRemaining(const FGameplayEffectQuery& Query) const;
	TArray<float> GetActiveEffectsDuration(const FGameplayEffectQuery& Query) const;
	TArray<std::pair<float, float>> GetActiveEffectsTimeRemainingAndDuration(const FGameplayEffectQuery& Query) const;
	TArray<FActiveGameplayEffectHandle> GetActiveEffects(const FGameplayEffectQuery& Query) const;
	TArray<FActiveGameplayEffectHandle> GetActiveEffectsWithAllTags(const FGameplayTagContainer& Tags) const;
	const FActiveGameplayEffectsContainer& GetActiveGameplayEffects() const { return ActiveGameplayEffects; }
	const FActiveGameplayEffect* GetActiveGameplayEffect(const FActiveGameplayEffectHandle Handle) const;
	int32 GetCurrentStackCount(FActiveGameplayEffectHandle Handle) const;
	int32 GetNumActiveGameplayEffects() const { return ActiveGameplayEffects.Num(); }
	// Active effects of that class, optionally only those applied by one component.
	int32 GetGameplayEffectCount(TSubclassOf<UGameplayEffect> SourceGameplayEffect, UAbilitySystemComponent* OptionalInstigatorFilterComponent) const;
	const UGameplayEffect* GetGameplayEffectDefForHandle(FActiveGameplayEffectHandle Handle) const;
	// False when an additive modifier of the effect would drive its attribute below 0 (costs).
	bool CanApplyAttributeModifiers(const UGameplayEffect* GameplayEffect, float Level, const FGameplayEffectContextHandle& EffectContext) const;
	// World time effects are stamped with (0 without a world); on a client, the server's clock.
	double GetWorldTimeSeconds() const;

	TMulticastDelegate<void(UAbilitySystemComponent*, const FGameplayEffectSpec&, FActiveGameplayEffectHandle)> OnGameplayEffectAppliedDelegateToSelf;
	TMulticastDelegate<void(UAbilitySystemComponent*, const FGameplayEffectSpec&, FActiveGameplayEffectHandle)> OnActiveGameplayEffectAddedDelegateToSelf;
	TMulticastDelegate<void(const FActiveGameplayEffect&)>& OnAnyGameplayEffectRemovedDelegate() { return OnAnyGameplayEffectRemoved; }

	// ---- Tags ---------------------------------------------------------------------------------------
	// Owned tags are loose tags plus the tags granted by active effects and running abilities, counted.
	bool HasMatchingGameplayTag(FGameplayTag TagToCheck) const { return GameplayTagCountContainer.HasMatchingGameplayTag(TagToCheck); }
	bool HasAnyMatchingGameplayTags(const FGameplayTagContainer& TagContainer) const { return GameplayTagCountContainer.HasAnyMatchingGameplayTags(TagContainer); }
	bool HasAllMatchingGameplayTags(const FGameplayTagContainer& TagContainer) const { return GameplayTagCountContainer.HasAllMatchingGameplayTags(TagContainer); }
	const FGameplayTagContainer& GetOwnedGameplayTags() const { return GameplayTagCountContainer.GetExplicitGameplayTags(); }
	void GetOwnedGameplayTags(FGameplayTagContainer& TagContainer) const;
	// Count of the tag, children included.
	int32 GetTagCount(FGameplayTag TagToCheck) const { return GameplayTagCountContainer.GetTagCount(TagToCheck); }
	// Loose tags: added and removed by code, not by effects. A replicated one is also recorded for the
	// net layer (ReplicatedLooseTags).
	void AddLooseGameplayTag(const FGameplayTag& GameplayTag, int32 Count = 1, EGameplayTagReplicationState ReplicationState = EGameplayTagReplicationState::None);
	void AddLooseGameplayTags(const FGameplayTagContainer& GameplayTags, int32 Count = 1, EGameplayTagReplicationState ReplicationState = EGameplayTagReplicationState::None);
	void RemoveLooseGameplayTag(const FGameplayTag& GameplayTag, int32 Count = 1, EGameplayTagReplicationState ReplicationState = EGameplayTagReplicationState::None);
	void RemoveLooseGameplayTags(const FGameplayTagContainer& GameplayTags, int32 Count = 1, EGameplayTagReplicationState ReplicationState = EGameplayTagReplicationState::None);
	// Sets the tag's own count (what effects grant counts too).
	void SetLooseGameplayTagCount(const FGameplayTag& GameplayTag, int32 NewCount, EGameplayTagReplicationState ReplicationState = EGameplayTagReplicationState::None);
	void AddReplicatedLooseGameplayTag(const FGameplayTag& GameplayTag) { AddLooseGameplayTag(GameplayTag, 1, EGameplayTagReplicationState::TagOnly); }
	void RemoveReplicatedLooseGameplayTag(const FGameplayTag& GameplayTag) { RemoveLooseGameplayTag(GameplayTag, 1, EGameplayTagReplicationState::TagOnly); }
	void SetReplicatedLooseGameplayTagCount(const FGameplayTag& GameplayTag, int32 NewCount) { SetLooseGameplayTagCount(GameplayTag, NewCount, EGameplayTagReplicationState::TagOnly); }
	const TMap<FGameplayTag, int32>& GetReplicatedLooseTags() const { return ReplicatedLooseTags.Counts; }
	uint32 GetReplicatedLooseTagsVersion() const { return ReplicatedLooseTags.Version; }
	// Listeners of one tag's count; an invalid tag gets a list that never fires.
	FOnGameplayEffectTagCountChanged& RegisterGameplayTagEvent(FGameplayTag Tag, EGameplayTagEventType::Type EventType = EGameplayTagEventType::NewOrRemoved);
	bool UnregisterGameplayTagEvent(FDelegateHandle DelegateHandle, FGameplayTag Tag, EGameplayTagEventType::Type EventType = EGameplayTagEventType::NewOrRemoved);
	// Registers and, when the tag is present, calls the listener at once.
	FDelegateHandle RegisterAndCallGameplayTagEvent(FGameplayTag Tag, std::function<void(const FGameplayTag, int32)> Listener,
		EGameplayTagEventType::Type EventType = EGameplayTagEventType::NewOrRemoved);
	FOnGameplayEffectTagCountChanged& RegisterGenericGameplayTagEvent() { return GameplayTagCountContainer.RegisterGenericGameplayEvent(); }

	// ---- Abilities ----------------------------------------------------------------------------------
	// Only with authority. Makes the ability's instance; the handle of the given ability (invalid when refused).
	FGameplayAbilitySpecHandle GiveAbility(const FGameplayAbilitySpec& AbilitySpec);
	// Ends the ability when it runs and takes it away.
	void ClearAbility(const FGameplayAbilitySpecHandle& Handle);
	void ClearAllAbilities();
	void SetRemoveAbilityOnEnd(FGameplayAbilitySpecHandle AbilitySpecHandle);
	FGameplayAbilitySpec* FindAbilitySpecFromHandle(FGameplayAbilitySpecHandle Handle) const;
	// The first given ability with that input id; null for INDEX_NONE.
	FGameplayAbilitySpec* FindAbilitySpecFromInputID(int32 InputID) const;
	FGameplayAbilitySpec* FindAbilitySpecFromClass(TSubclassOf<UGameplayAbility> InAbilityClass) const;
	TArray<FGameplayAbilitySpec>& GetActivatableAbilities() { return ActivatableAbilities.Items; }
	const TArray<FGameplayAbilitySpec>& GetActivatableAbilities() const { return ActivatableAbilities.Items; }
	void GetAllAbilities(TArray<FGameplayAbilitySpecHandle>& OutAbilityHandles) const;
	// True when the ability was activated (it may have ended again inside ActivateAbility).
	bool TryActivateAbility(FGameplayAbilitySpecHandle AbilityToActivate, bool bAllowRemoteActivation = true);
	bool TryActivateAbilityByClass(TSubclassOf<UGameplayAbility> InAbilityToActivate, bool bAllowRemoteActivation = true);
	// Cancels running abilities whose tags match any of WithTags (all when null) and none of WithoutTags.
	void CancelAbilities(const FGameplayTagContainer* WithTags = nullptr, const FGameplayTagContainer* WithoutTags = nullptr,
		UGameplayAbility* Ignore = nullptr);
	void CancelAbility(UGameplayAbility* Ability);
	void CancelAbilityHandle(const FGameplayAbilitySpecHandle& AbilityHandle);
	void CancelAllAbilities(UGameplayAbility* Ignore = nullptr);
	// Records that a given ability changed (level, input, active count): the list goes to the owner again.
	void MarkAbilitySpecDirty(FGameplayAbilitySpec& Spec, bool bWasAddOrRemove = false);
	uint32 GetAbilitySpecsVersion() const { return ActivatableAbilities.Version; }
	// Blocking of abilities by tag, counted (running abilities' BlockAbilitiesWithTag).
	void BlockAbilitiesWithTags(const FGameplayTagContainer& Tags) { BlockedAbilityTags.UpdateTagCount(Tags, 1); }
	void UnBlockAbilitiesWithTags(const FGameplayTagContainer& Tags) { BlockedAbilityTags.UpdateTagCount(Tags, -1); }
	bool AreAbilityTagsBlocked(const FGameplayTagContainer& Tags) const;
	void ApplyAbilityBlockAndCancelTags(const FGameplayTagContainer& AbilityTags, UGameplayAbility* RequestingAbility,
		bool bEnableBlockTags, const FGameplayTagContainer& BlockTags, bool bExecuteCancelTags, const FGameplayTagContainer& CancelTags);
	// Called by abilities.
	void NotifyAbilityActivated(const FGameplayAbilitySpecHandle Handle, UGameplayAbility* Ability);
	void NotifyAbilityEnded(FGameplayAbilitySpecHandle Handle, UGameplayAbility* Ability, bool bWasCancelled);

	TMulticastDelegate<void(UGameplayAbility*)> AbilityActivatedCallbacks;
	TMulticastDelegate<void(UGameplayAbility*)> AbilityEndedCallbacks;
	TMulticastDelegate<void(const FAbilityEndedData&)> OnAbilityEnded;

	// ---- Component ----------------------------------------------------------------------------------
	void OnRegister() override;
	void OnUnregister() override;
	void InitializeComponent() override;

private:
	// Modifiers of active duration and infinite effects on one attribute.
	struct FAggregatorMod
	{
		FActiveGameplayEffectHandle Handle;
		EGameplayModOp::Type Op;
		float Magnitude;
	};
	struct FAttributeAggregator
	{
		TArray<FAggregatorMod> Mods;
		float Evaluate(float BaseValue) const;
	};

	// Attributes.
	UAttributeSet* FindAttributeSet(const UClass* AttributeClass) const;
	UAttributeSet* FindAttributeSetFor(const FGameplayAttribute& Attribute) const;
	UAttributeSet* AddAttributeSetOfClass(UClass* AttributeClass);
	void CollectOwnerAttributeSets();
	void SetAttributeBaseValue(const FGameplayAttribute& Attribute, float NewBaseValue);
	// Recomputes the current value from the base and the active modifiers.
	void UpdateAttributeCurrentValue(const FGameplayAttribute& Attribute);
	void SetNumericAttributeInternal(const FGameplayAttribute& Attribute, UAttributeSet* Set, float NewValue);
	void BroadcastAttributeChange(const FGameplayAttribute& Attribute, float OldValue, float NewValue);

	// Effects.
	void ExecuteGameplayEffect(const FGameplayEffectSpec& Spec, FActiveGameplayEffectHandle Handle);
	FActiveGameplayEffect* FindStackableActiveGameplayEffect(const FGameplayEffectSpec& Spec);
	FActiveGameplayEffectHandle ApplyStackToExistingEffect(FActiveGameplayEffectHandle ExistingHandle, const FGameplayEffectSpec& Spec);
	void AddModifiers(const FActiveGameplayEffect& Effect);
	void RemoveModifiers(const FActiveGameplayEffect& Effect);
	void StartDurationTimer(FActiveGameplayEffect& Effect);
	void StartPeriodTimer(FActiveGameplayEffect& Effect);
	void ClearEffectTimers(FActiveGameplayEffect& Effect);
	void OnDurationExpired(FActiveGameplayEffectHandle Handle);
	void OnPeriodElapsed(FActiveGameplayEffectHandle Handle);
	// Runs the periods due up to the effect's end that have not run yet (a long last frame).
	void RunPeriodsDueBeforeEnd(FActiveGameplayEffectHandle Handle);
	bool InternalRemoveActiveGameplayEffect(FActiveGameplayEffectHandle Handle, int32 StacksToRemove);

	// Abilities.
	UGameplayAbility* CreateNewInstanceOfAbility(FGameplayAbilitySpec& Spec, const UGameplayAbility* Ability);
	void OnRemoveAbility(FGameplayAbilitySpec& Spec);
	void IncrementAbilityListLock() { ++AbilityScopeLockCount; }
	void DecrementAbilityListLock();
	void DestroyActiveState();

	// Replicated: ActiveGameplayEffects (by ReplicationMode), ActivatableAbilities (to the owner),
	// ReplicatedLooseTags (to all). The attribute sets travel as the actor's subobjects.
	TArray<UAttributeSet*> SpawnedAttributes;
	FActiveGameplayEffectsContainer ActiveGameplayEffects;
	FGameplayAbilitySpecContainer ActivatableAbilities;
	FReplicatedLooseTagStore ReplicatedLooseTags;
	EGameplayEffectReplicationMode ReplicationMode = EGameplayEffectReplicationMode::Full;

	FGameplayTagCountContainer GameplayTagCountContainer;
	FGameplayTagCountContainer BlockedAbilityTags;
	TMap<FGameplayAttribute, FAttributeAggregator> AttributeAggregators;
	TMap<FGameplayAttribute, FOnGameplayAttributeValueChange> AttributeValueChangeDelegates;
	TMulticastDelegate<void(const FActiveGameplayEffect&)> OnAnyGameplayEffectRemoved;
	// The execution that is changing attributes right now, handed to attribute listeners.
	const FGameplayEffectModCallbackData* CurrentModCallbackData = nullptr;

	int32 AbilityScopeLockCount = 0;
	TArray<FGameplayAbilitySpec> AbilityPendingAdds;
	TArray<FGameplayAbilitySpecHandle> AbilityPendingRemoves;
	bool bDestroyActiveStateInitiated = false;
};
