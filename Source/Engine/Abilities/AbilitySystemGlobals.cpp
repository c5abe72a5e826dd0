/*
 * Finds the ability-system component for an actor, asking the actor itself before searching its
 * components.
 */
#include "Engine/Abilities/AbilitySystemGlobals.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/Abilities/AbilitySystemInterface.h"
#include "Engine/Abilities/AbilitySystemLog.h"
#include "Engine/World/Actor.h"

DEFINE_LOG_CATEGORY(LogAbilitySystem, Log, All)

UAbilitySystemComponent* UAbilitySystemGlobals::GetAbilitySystemComponentFromActor(const AActor* Actor, bool LookForComponent)
{
	if (!Actor) return nullptr;
	// The interface's answer is final: if it returns null, that null goes back and no component
	// search follows.
	if (const IAbilitySystemInterface* Interface = dynamic_cast<const IAbilitySystemInterface*>(Actor))
		return Interface->GetAbilitySystemComponent();
	if (!LookForComponent) return nullptr;
	return Actor->FindComponentByClass<UAbilitySystemComponent>();
}
