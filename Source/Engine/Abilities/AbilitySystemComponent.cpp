/*
 * Keeps the component's actor info and attribute sets in step with its owner, and turns base
 * values and active modifiers into current attribute values. Sets found as subobjects of the
 * owner, the ability owner actor or the component are registered once in SpawnedAttributes, where
 * attribute lookups search. A base change passes the set's hook and is stored; the current value
 * is then recomputed from AttributeAggregators, stored, and broadcast if it differs. Replicated
 * values take their own path, which recomputes only where modifiers are known. Unregistering
 * cancels abilities and clears effect timers once, until the next registration.
 */
#include "Engine/Abilities/AbilitySystemComponent.h"

#include "Engine/Abilities/AbilitySystemLog.h"
#include "Engine/Abilities/AttributeSet.h"
#include "Engine/Abilities/GameplayAbility.h"
#include "Engine/Abilities/GameplayEffectExtension.h"
#include "Engine/World/Actor.h"
#include "Engine/World/World.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UAbilitySystemComponent)

UAbilitySystemComponent::UAbilitySystemComponent()
	: AbilityActorInfo(std::make_shared<FGameplayAbilityActorInfo>())
{
	// Durations and periods run on world timers; nothing needs a tick.
	PrimaryComponentTick.bCanEverTick = false;
	bWantsInitializeComponent = true;
}

UAbilitySystemComponent::~UAbilitySystemComponent() = default;

// ---- Actor info -----------------------------------------------------------------------------------------

void UAbilitySystemComponent::InitAbilityActorInfo(AActor* InOwnerActor, AActor* InAvatarActor)
{
	// Compared before InitFromActor overwrites the old avatar; afterwards the two would look equal
	// and no ability would hear of the change.
	const bool bAvatarChanged = AbilityActorInfo->AvatarActor.Get() != InAvatarActor;
	AbilityActorInfo->InitFromActor(InOwnerActor, InAvatarActor, this);
	CollectOwnerAttributeSets();
	if (!bAvatarChanged) return;
	// OnAvatarSet runs ability code while the loop holds references into Items, so the list lock
	// is held around the loop and must be released after it.
	IncrementAbilityListLock();
	for (FGameplayAbilitySpec& Spec : ActivatableAbilities.Items)
		if (UGameplayAbility* Instance = Spec.GetPrimaryInstance()) Instance->OnAvatarSet(AbilityActorInfo.get(), Spec);
	DecrementAbilityListLock();
}

void UAbilitySystemComponent::SetAvatarActor(AActor* InAvatarActor)
{
	InitAbilityActorInfo(GetOwnerActor(), InAvatarActor);
}

void UAbilitySystemComponent::ClearActorInfo()
{
	AbilityActorInfo->ClearActorInfo();
}

AActor* UAbilitySystemComponent::GetOwnerActor() const
{
	return AbilityActorInfo->OwnerActor.Get();
}

AActor* UAbilitySystemComponent::GetAvatarActor() const
{
	return AbilityActorInfo->AvatarActor.Get();
}

FString UAbilitySystemComponent::GetOwnerName() const
{
	return GetOwner() ? GetOwner()->GetName() : GetName();
}

bool UAbilitySystemComponent::IsOwnerActorAuthoritative() const
{
	// This asks the actor that holds the component, which can differ from the ability owner in
	// AbilityActorInfo.
	const AActor* Owner = GetOwner();
	return !Owner || Owner->HasAuthority();
}

void UAbilitySystemComponent::SetReplicationMode(EGameplayEffectReplicationMode NewReplicationMode)
{
	ReplicationMode = NewReplicationMode;
}

// ---- Component ------------------------------------------------------------------------------------------

void UAbilitySystemComponent::OnRegister()
{
	Super::OnRegister();
	// Rearms the teardown, so a component that is registered again can be torn down again.
	bDestroyActiveStateInitiated = false;
	CollectOwnerAttributeSets();
}

void UAbilitySystemComponent::InitializeComponent()
{
	Super::InitializeComponent();
	// The owner is the default owner and avatar until the game says otherwise.
	if (AActor* Owner = GetOwner())
		if (!AbilityActorInfo->OwnerActor.IsValid()) InitAbilityActorInfo(Owner, Owner);
	// Still needed when the actor info was set earlier and the call above was skipped; otherwise
	// it finds the same sets and adds nothing.
	CollectOwnerAttributeSets();
}

void UAbilitySystemComponent::OnUnregister()
{
	DestroyActiveState();
	Super::OnUnregister();
}

void UAbilitySystemComponent::DestroyActiveState()
{
	// The flag is set before any ability is cancelled, so a call that comes back here during
	// cancellation returns at once.
	if (bDestroyActiveStateInitiated) return;
	bDestroyActiveStateInitiated = true;
	// Running abilities end as cancelled while their actors still exist.
	if (AbilityActorInfo->OwnerActor.IsValid()) CancelAbilities();
	// The effects stay in the list; only their timers go, so that no duration or period fires for
	// an unregistered component.
	for (FActiveGameplayEffect& Effect : ActiveGameplayEffects.Effects) ClearEffectTimers(Effect);
}

// ---- Attributes -----------------------------------------------------------------------------------------

UAttributeSet* UAbilitySystemComponent::FindAttributeSet(const UClass* AttributeClass) const
{
	// IsA also accepts subclasses, so asking for a base class returns the first registered set
	// derived from it. Order of registration decides between several matches.
	if (!AttributeClass) return nullptr;
	for (UAttributeSet* Set : SpawnedAttributes)
		if (IsValid(Set) && Set->IsA(AttributeClass)) return Set;
	return nullptr;
}

UAttributeSet* UAbilitySystemComponent::FindAttributeSetFor(const FGameplayAttribute& Attribute) const
{
	return Attribute.IsValid() ? FindAttributeSet(Attribute.GetAttributeSetClass()) : nullptr;
}

bool UAbilitySystemComponent::HasAttributeSetForAttribute(const FGameplayAttribute& Attribute) const
{
	return FindAttributeSetFor(Attribute) != nullptr;
}

void UAbilitySystemComponent::AddAttributeSetSubobject(UAttributeSet* Set)
{
	if (!Set) return;
	if (std::find(SpawnedAttributes.begin(), SpawnedAttributes.end(), Set) != SpawnedAttributes.end()) return;
	SpawnedAttributes.push_back(Set);
	Set->OwningAbilitySystemComponent = this;
}

void UAbilitySystemComponent::RemoveSpawnedAttribute(UAttributeSet* Set)
{
	const auto It = std::find(SpawnedAttributes.begin(), SpawnedAttributes.end(), Set);
	if (It == SpawnedAttributes.end()) return;
	SpawnedAttributes.erase(It);
	// The back pointer is cleared only while it still names this component, so a set that has
	// since moved to another one keeps its new owner.
	if (Set->OwningAbilitySystemComponent == this) Set->OwningAbilitySystemComponent.Reset();
}

UAttributeSet* UAbilitySystemComponent::AddAttributeSetOfClass(UClass* AttributeClass)
{
	// The owner is the preferred outer because sets travel as the actor's replicated subobjects,
	// and CollectOwnerAttributeSets finds them there again.
	UObject* Outer = GetOwner() ? static_cast<UObject*>(GetOwner()) : static_cast<UObject*>(this);
	UAttributeSet* Set = NewObject<UAttributeSet>(Outer, AttributeClass);
	AddAttributeSetSubobject(Set);
	return Set;
}

void UAbilitySystemComponent::CollectOwnerAttributeSets()
{
	// Sets live as subobjects of the owning actor (or of this component).
	auto Collect = [this](const UObject* Outer) {
		if (!Outer) return;
		for (UObject* Object : Outer->GetSubobjects())
			if (UAttributeSet* Set = Cast<UAttributeSet>(Object); Set && IsValid(Set))
				if (!Set->OwningAbilitySystemComponent.IsValid() || Set->OwningAbilitySystemComponent == this) AddAttributeSetSubobject(Set);
	};
	// The three outers may overlap, as when the ability owner is also the component's owner;
	// AddAttributeSetSubobject drops the repeats. A set already tied to another live component is
	// left alone.
	Collect(GetOwner());
	Collect(AbilityActorInfo->OwnerActor.Get());
	Collect(this);
}

float UAbilitySystemComponent::GetNumericAttribute(const FGameplayAttribute& Attribute) const
{
	return Attribute.GetNumericValue(FindAttributeSetFor(Attribute));
}

float UAbilitySystemComponent::GetNumericAttributeBase(const FGameplayAttribute& Attribute) const
{
	const FGameplayAttributeData* Data = Attribute.GetGameplayAttributeData(FindAttributeSetFor(Attribute));
	return Data ? Data->GetBaseValue() : 0.f;
}

void UAbilitySystemComponent::SetNumericAttributeBase(const FGameplayAttribute& Attribute, float NewBaseValue)
{
	SetAttributeBaseValue(Attribute, NewBaseValue);
}

void UAbilitySystemComponent::ApplyModToAttribute(const FGameplayAttribute& Attribute, EGameplayModOp::Type ModifierOp, float ModifierMagnitude)
{
	// Without this check a missing attribute would read as base 0 and be computed on for nothing.
	if (!HasAttributeSetForAttribute(Attribute)) return;
	const float Base = GetNumericAttributeBase(Attribute);
	float NewBase = Base;
	switch (ModifierOp)
	{
	case EGameplayModOp::AddBase: NewBase = Base + ModifierMagnitude; break;
	// Scales the base by the whole magnitude: base 50 with 1.2 becomes 60. Evaluate instead sums
	// the parts above 1 of several modifiers.
	case EGameplayModOp::MultiplyAdditive: NewBase = Base * ModifierMagnitude; break;
	case EGameplayModOp::Override: NewBase = ModifierMagnitude; break;
	default: break;
	}
	SetAttributeBaseValue(Attribute, NewBase);
}

void UAbilitySystemComponent::SetAttributeBaseValue(const FGameplayAttribute& Attribute, float NewBaseValue)
{
	UAttributeSet* Set = FindAttributeSetFor(Attribute);
	FGameplayAttributeData* Data = Attribute.GetGameplayAttributeData(Set);
	if (!Data)
	{
		VORN_LOG(LogAbilitySystem, Verbose, "%s: no attribute set holds %s", GetOwnerName().c_str(), Attribute.GetName().c_str());
		return;
	}
	// The hook may adjust NewBaseValue, so everything below must use the value as it stands after
	// this call. Listeners of the current value fire inside UpdateAttributeCurrentValue, before
	// PostAttributeBaseChange runs.
	Set->PreAttributeBaseChange(Attribute, NewBaseValue);
	const float OldBase = Data->GetBaseValue();
	Data->SetBaseValue(NewBaseValue);
	UpdateAttributeCurrentValue(Attribute);
	Set->PostAttributeBaseChange(Attribute, OldBase, NewBaseValue);
}

// Additions are summed first, then multipliers are combined by their parts above 1, so the order
// of those modifiers does not matter. With base 100, +20, x1.5 and x1.2 the result is (100 + 20) *
// (1 + 0.5 + 0.2) = 204, not the 216 that chained multiplication would give. An override replaces
// the whole result, base included, and the last one in Mods wins.
float UAbilitySystemComponent::FAttributeAggregator::Evaluate(float BaseValue) const
{
	float Additive = 0.f;
	float MultiplyAdditive = 0.f;
	const FAggregatorMod* LatestOverride = nullptr;
	for (const FAggregatorMod& Mod : Mods)
	{
		switch (Mod.Op)
		{
		case EGameplayModOp::AddBase: Additive += Mod.Magnitude; break;
		case EGameplayModOp::MultiplyAdditive: MultiplyAdditive += Mod.Magnitude - 1.f; break;
		case EGameplayModOp::Override: LatestOverride = &Mod; break;
		default: break;
		}
	}
	if (LatestOverride) return LatestOverride->Magnitude;
	return (BaseValue + Additive) * (1.f + MultiplyAdditive);
}

void UAbilitySystemComponent::UpdateAttributeCurrentValue(const FGameplayAttribute& Attribute)
{
	UAttributeSet* Set = FindAttributeSetFor(Attribute);
	const FGameplayAttributeData* Data = Attribute.GetGameplayAttributeData(Set);
	if (!Data) return;
	const auto It = AttributeAggregators.find(Attribute);
	// Without an aggregator no modifier is known for the attribute, and the current value is
	// simply the base.
	const float NewValue = It != AttributeAggregators.end() ? It->second.Evaluate(Data->GetBaseValue()) : Data->GetBaseValue();
	SetNumericAttributeInternal(Attribute, Set, NewValue);
}

void UAbilitySystemComponent::SetNumericAttributeInternal(const FGameplayAttribute& Attribute, UAttributeSet* Set, float NewValue)
{
	FGameplayAttributeData* Data = Attribute.GetGameplayAttributeData(Set);
	if (!Data) return;
	const float OldValue = Data->GetCurrentValue();
	// The set may adjust NewValue here, and the adjusted value is what gets stored and compared.
	// If it limits 120 to 100 and the old value was 100, PostAttributeChange still runs but
	// listeners hear nothing.
	Set->PreAttributeChange(Attribute, NewValue);
	Data->SetCurrentValue(NewValue);
	Set->PostAttributeChange(Attribute, OldValue, NewValue);
	if (OldValue != NewValue) BroadcastAttributeChange(Attribute, OldValue, NewValue);
}

void UAbilitySystemComponent::BroadcastAttributeChange(const FGameplayAttribute& Attribute, float OldValue, float NewValue)
{
	const auto It = AttributeValueChangeDelegates.find(Attribute);
	if (It == AttributeValueChangeDelegates.end()) return;
	FOnAttributeChangeData Change;
	Change.Attribute = Attribute;
	Change.OldValue = OldValue;
	Change.NewValue = NewValue;
	Change.GEModData = CurrentModCallbackData;
	It->second.Broadcast(Change);
}

FOnGameplayAttributeValueChange& UAbilitySystemComponent::GetGameplayAttributeValueChangeDelegate(FGameplayAttribute Attribute)
{
	// Creates an empty listener list on first request, so code can subscribe before any set holds
	// the attribute.
	return AttributeValueChangeDelegates[Attribute];
}

void UAbilitySystemComponent::SetBaseAttributeValueFromReplication(const FGameplayAttribute& Attribute, const FGameplayAttributeData& NewValue,
	const FGameplayAttributeData& OldValue)
{
	UAttributeSet* Set = FindAttributeSetFor(Attribute);
	FGameplayAttributeData* Data = Attribute.GetGameplayAttributeData(Set);
	if (!Data) return;
	// With modifiers known here (effects replicated to this machine) the current value is ours to compute;
	// otherwise the server's current value stands as it arrived.
	if (AttributeAggregators.count(Attribute))
	{
		Data->SetBaseValue(NewValue.GetBaseValue());
		// Puts the old current value back so the recomputation sees a real change. Say a +20
		// modifier is active and the base drops from 100 to 80: the current value goes from 120 to
		// 100. Had the server's 100 been left in place, old and new would be equal and listeners
		// would not be told.
		Data->SetCurrentValue(OldValue.GetCurrentValue());
		UpdateAttributeCurrentValue(Attribute);
		return;
	}
	// Only listeners are told here; nothing is written and the set's change hooks do not run. A
	// change of the base value alone is not announced.
	if (OldValue.GetCurrentValue() != NewValue.GetCurrentValue())
		BroadcastAttributeChange(Attribute, OldValue.GetCurrentValue(), NewValue.GetCurrentValue());
}
