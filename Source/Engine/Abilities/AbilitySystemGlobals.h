#pragma once
// Process-wide entry points of the ability system.
class AActor;
class UAbilitySystemComponent;

class UAbilitySystemGlobals
{
public:
	// The actor's answer when it implements IAbilitySystemInterface, else (with LookForComponent) its
	// first UAbilitySystemComponent; null for a null actor.
	static UAbilitySystemComponent* GetAbilitySystemComponentFromActor(const AActor* Actor, bool LookForComponent = true);
};
