#pragma once
// Actors, components and subobjects that replicate one field per rule under test, and record what their
// rep-notifies and remote calls saw.
#include "Common/VornNetSession.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Net/RemoteFunction.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/SceneComponent.h"

class ANetTestActor;

// A record with its own archive form, as remote-call arguments and fields use them.
struct FNetTestRecord
{
	int32 Number = 0;
	FString Text;
	TArray<FName> Names;
	void Serialize(FArchive& Ar) { Ar << Number << Text << Names; }
	bool operator==(const FNetTestRecord&) const = default;
};

class UNetTestComponent : public UActorComponent
{
	VORN_CLASS(UNetTestComponent, UActorComponent)

public:
	UNetTestComponent();
	int32 Ammo = 0;
	TArray<int32> AmmoSeen;
	void OnRep_Ammo() { AmmoSeen.push_back(Ammo); }
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	VORN_RPC_SERVER_RELIABLE(UNetTestComponent, ServerReload, (int32 Rounds))
};

// Not a component: an object its actor registers as a replicated subobject (like an attribute set).
class UNetTestSubobject : public UObject
{
	VORN_CLASS(UNetTestSubobject, UObject)

public:
	float Charge = 0.f;
	TArray<float> ChargeSeen;
	void OnRep_Charge(float Old) { ChargeSeen.push_back(Old); }
	virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const;
};

class ANetTestActor : public AActor
{
	VORN_CLASS(ANetTestActor, AActor)

public:
	ANetTestActor();

	// One field per rule.
	int32 Health = 100;              // COND_None, OnRep_Health(old)
	FString Label;                   // COND_InitialOnly
	int32 OwnerSecret = 0;           // COND_OwnerOnly
	int32 PublicInfo = 0;            // COND_SkipOwner
	int32 SimulatedInfo = 0;         // COND_SimulatedOnly
	int32 AutonomousInfo = 0;        // COND_AutonomousOnly
	int32 Pulse = 0;                 // REPNOTIFY_Always, handler named OnPulse
	TObjectPtr<ANetTestActor> Target; // OnRep_Target (late reference resolution)
	FNetTestRecord Record;
	TArray<int32> Numbers;

	TArray<int32> HealthOldValues;
	TArray<int32> PulseSeen;
	int32 TargetNotifies = 0;
	ANetTestActor* TargetAtNotify = nullptr;
	bool bBegunPlayWithHealth = false;
	int32 HealthAtBeginPlay = 0;

	TObjectPtr<UNetTestComponent> Component;
	TObjectPtr<UNetTestSubobject> Subobject;

	void OnRep_Health(int32 OldHealth) { HealthOldValues.push_back(OldHealth); }
	void OnPulse() { PulseSeen.push_back(Pulse); }
	void OnRep_Target()
	{
		++TargetNotifies;
		TargetAtNotify = Target.Get();
	}
	void BeginPlay() override;
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;

	// Remote calls and what they saw.
	TArray<int32> ServerValues;
	TArray<int32> UnreliableValues;
	TArray<FString> ClientTexts;
	TArray<int32> MulticastValues;
	TArray<FNetTestRecord> Records;
	TArray<ANetTestActor*> ActorArguments;

	VORN_RPC_SERVER_RELIABLE(ANetTestActor, ServerPush, (int32 Value))
	VORN_RPC_SERVER_UNRELIABLE(ANetTestActor, ServerPushUnreliable, (int32 Value))
	VORN_RPC_SERVER_RELIABLE(ANetTestActor, ServerSendAll, (const TArray<ANetTestActor*>& Actors, const FNetTestRecord& InRecord, bool bFlag))
	VORN_RPC_CLIENT_RELIABLE(ANetTestActor, ClientTell, (const FString& Text))
	VORN_RPC_MULTICAST_RELIABLE(ANetTestActor, MulticastPing, (int32 Value))
	VORN_RPC_MULTICAST_UNRELIABLE(ANetTestActor, MulticastPingUnreliable, (int32 Value))
};

// A subclass that switches the hidden flag off and narrows a field's condition.
class ANetTestQuietActor : public ANetTestActor
{
	VORN_CLASS(ANetTestQuietActor, ANetTestActor)

public:
	void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const override;
};

// Refuses at PreLogin while GPreLoginRefusal is set, and counts logouts.
class ANetTestGameMode : public AGameModeBase
{
	VORN_CLASS(ANetTestGameMode, AGameModeBase)

public:
	static FString PreLoginRefusal;
	static int32 Logouts;
	static TArray<FString> PreLoginOptions;
	void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override;
	void Logout(AController* Exiting) override;
};
