#pragma once
// Types shared by abilities and the ability-system component: policies, the actor info an ability works
// with, activation info and the end-of-ability record.
#include "Engine/Abilities/GameplayAbilityGrant.h"
#include "Engine/Abilities/GameplayTags.h"
#include "Engine/Object/WeakObjectPtr.h"

class AActor;
class UAbilitySystemComponent;
class UGameplayAbility;

// How abilities are instanced. Every policy gets one instance per granted ability, made when the ability is
// given: the abilities of this game keep per-activation state on themselves and expect exactly that.
enum class EGameplayAbilityInstancingPolicy : uint8
{
	NonInstanced,
	InstancedPerActor,
	InstancedPerExecution,
};

// Where an ability runs. Without authority only locally run policies activate here; server-run ones wait
// for the remote activation request of the net layer.
enum class EGameplayAbilityNetExecutionPolicy : uint8
{
	LocalPredicted,
	LocalOnly,
	ServerInitiated,
	ServerOnly,
};

// What a client may ask of the server about this ability (checked by the net layer).
enum class EGameplayAbilityNetSecurityPolicy : uint8
{
	ClientOrServer,
	ServerOnlyExecution,
	ServerOnlyTermination,
	ServerOnly,
};

enum class EGameplayAbilityReplicationPolicy : uint8
{
	ReplicateNo,
	ReplicateYes,
};

namespace EGameplayAbilityActivationMode
{
	enum Type : uint8
	{
		Authority,
		NonAuthority,
		Predicting,
		Confirmed,
	};
}

// The actors an ability system works for: the owner (who holds the component, a player state or the unit)
// and the avatar (the body in the world, the unit).
struct FGameplayAbilityActorInfo
{
	virtual ~FGameplayAbilityActorInfo() = default;

	TWeakObjectPtr<AActor> OwnerActor;
	TWeakObjectPtr<AActor> AvatarActor;
	// The controlling player's controller; none until the framework provides one.
	TWeakObjectPtr<AActor> PlayerController;
	TWeakObjectPtr<UAbilitySystemComponent> AbilitySystemComponent;

	virtual void InitFromActor(AActor* InOwnerActor, AActor* InAvatarActor, UAbilitySystemComponent* InAbilitySystemComponent);
	virtual void SetAvatarActor(AActor* InAvatarActor);
	virtual void ClearActorInfo();
	// The owner has authority (the server, or a standalone game).
	bool IsNetAuthority() const;
	// Without player controllers, the machine with authority counts as the controlling one.
	bool IsLocallyControlled() const;
};

struct FGameplayAbilityActivationInfo
{
	EGameplayAbilityActivationMode::Type ActivationMode = EGameplayAbilityActivationMode::Authority;
};

// An event handed to an ability that is triggered by one.
struct FGameplayEventData
{
	FGameplayTag EventTag;
	const AActor* Instigator = nullptr;
	const AActor* Target = nullptr;
	float EventMagnitude = 0.f;
};

struct FAbilityEndedData
{
	UGameplayAbility* AbilityThatEnded = nullptr;
	FGameplayAbilitySpecHandle AbilitySpecHandle;
	bool bReplicateEndAbility = false;
	bool bWasCancelled = false;
};
