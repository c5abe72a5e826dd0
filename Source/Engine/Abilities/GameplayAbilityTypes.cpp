/*
 * Records the actors an ability works for and answers authority questions from the owner alone.
 * Until InitFromActor has set a live owner, both questions answer false.
 */
#include "Engine/Abilities/GameplayAbilityTypes.h"

#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Engine/World/Actor.h"

void FGameplayAbilityActorInfo::InitFromActor(AActor* InOwnerActor, AActor* InAvatarActor, UAbilitySystemComponent* InAbilitySystemComponent)
{
	OwnerActor = InOwnerActor;
	AvatarActor = InAvatarActor;
	AbilitySystemComponent = InAbilitySystemComponent;
	// A controller recorded for earlier actors must not carry over to the new ones.
	PlayerController.Reset();
}

void FGameplayAbilityActorInfo::SetAvatarActor(AActor* InAvatarActor)
{
	AvatarActor = InAvatarActor;
}

void FGameplayAbilityActorInfo::ClearActorInfo()
{
	// AbilitySystemComponent keeps its value here.
	OwnerActor.Reset();
	AvatarActor.Reset();
	PlayerController.Reset();
}

bool FGameplayAbilityActorInfo::IsNetAuthority() const
{
	const AActor* Owner = OwnerActor.Get();
	return Owner && Owner->HasAuthority();
}

bool FGameplayAbilityActorInfo::IsLocallyControlled() const
{
	return IsNetAuthority();
}
