#pragma once
// A set of gameplay attributes owned by an actor (created in its constructor with the actor as outer) and
// used through the actor's ability-system component. Subclasses declare FGameplayAttributeData fields and
// their accessors:
//   FGameplayAttributeData Health = 500.f;
//   ATTRIBUTE_ACCESSORS(UMyAttributeSet, Health)   // GetHealthAttribute, GetHealth, SetHealth, InitHealth
//
// Hooks, in the order the component calls them:
// - PreAttributeBaseChange before a base value changes (may adjust it);
// - PreAttributeChange before a current value changes (may clamp it), PostAttributeChange after;
// - PreGameplayEffectExecute / PostGameplayEffectExecute around each modifier of an instant or periodic
//   execution, which changes the base value in between.
#include "Engine/Abilities/GameplayAttribute.h"
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class UAbilitySystemComponent;
struct FGameplayAbilityActorInfo;
struct FGameplayEffectModCallbackData;

class UAttributeSet : public UObject
{
	VORN_CLASS(UAttributeSet, UObject)

public:
	virtual bool PreGameplayEffectExecute(FGameplayEffectModCallbackData& /*Data*/) { return true; }
	virtual void PostGameplayEffectExecute(const FGameplayEffectModCallbackData& /*Data*/) {}
	virtual void PreAttributeChange(const FGameplayAttribute& /*Attribute*/, float& /*NewValue*/) {}
	virtual void PostAttributeChange(const FGameplayAttribute& /*Attribute*/, float /*OldValue*/, float /*NewValue*/) {}
	virtual void PreAttributeBaseChange(const FGameplayAttribute& /*Attribute*/, float& /*NewValue*/) const {}
	virtual void PostAttributeBaseChange(const FGameplayAttribute& /*Attribute*/, float /*OldValue*/, float /*NewValue*/) const {}

	// The actor that owns this set (its outer, or the outer of the component that owns it).
	AActor* GetOwningActor() const;
	// The component this set is registered with; null before registration.
	UAbilitySystemComponent* GetOwningAbilitySystemComponent() const;
	const FGameplayAbilityActorInfo* GetActorInfo() const;

	// Used by the accessor macros: the base value through the owning component (so modifiers, clamps and
	// listeners follow), or both values directly while the set has no component yet.
	void SetAttributeBaseValue(const FGameplayAttribute& Attribute, FGameplayAttributeData& Data, float NewValue);
	// Used by rep-notifies (GAMEPLAYATTRIBUTE_REPNOTIFY): hands the replicated value to the component.
	void NotifyAttributeReplicated(const FGameplayAttribute& Attribute, const FGameplayAttributeData& NewValue,
		const FGameplayAttributeData& OldValue);

private:
	friend class UAbilitySystemComponent;
	TWeakObjectPtr<UAbilitySystemComponent> OwningAbilitySystemComponent;
};

#define GAMEPLAYATTRIBUTE_PROPERTY_GETTER(ClassName, PropertyName)                                                   \
	static FGameplayAttribute Get##PropertyName##Attribute()                                                         \
	{                                                                                                                \
		static const FGameplayAttribute Attribute = FGameplayAttribute::Make<&ClassName::PropertyName>(ClassName::StaticClass(), #PropertyName); \
		return Attribute;                                                                                            \
	}

#define GAMEPLAYATTRIBUTE_VALUE_GETTER(PropertyName) \
	float Get##PropertyName() const { return PropertyName.GetCurrentValue(); }

#define GAMEPLAYATTRIBUTE_VALUE_SETTER(PropertyName) \
	void Set##PropertyName(float NewVal) { SetAttributeBaseValue(Get##PropertyName##Attribute(), PropertyName, NewVal); }

#define GAMEPLAYATTRIBUTE_VALUE_INITTER(PropertyName) \
	void Init##PropertyName(float NewVal)             \
	{                                                 \
		PropertyName.SetBaseValue(NewVal);            \
		PropertyName.SetCurrentValue(NewVal);         \
	}

#define ATTRIBUTE_ACCESSORS(ClassName, PropertyName)           \
	GAMEPLAYATTRIBUTE_PROPERTY_GETTER(ClassName, PropertyName) \
	GAMEPLAYATTRIBUTE_VALUE_GETTER(PropertyName)               \
	GAMEPLAYATTRIBUTE_VALUE_SETTER(PropertyName)               \
	GAMEPLAYATTRIBUTE_VALUE_INITTER(PropertyName)

// Body of an OnRep_ function: OnRep_Health(const FGameplayAttributeData& OldHealth) {
//   GAMEPLAYATTRIBUTE_REPNOTIFY(UMyAttributeSet, Health, OldHealth); }
#define GAMEPLAYATTRIBUTE_REPNOTIFY(ClassName, PropertyName, OldValue) \
	NotifyAttributeReplicated(ClassName::Get##PropertyName##Attribute(), PropertyName, OldValue)
