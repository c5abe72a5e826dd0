/*
 * Fills in the replication test classes: which fields replicate under which condition, and what a
 * remote call leaves behind. Remote call bodies only change members, so a test makes a call and
 * then reads the receiving object. The actor creates a component and a plain subobject, giving
 * replicated fields on three kinds of object. The game mode keeps its records in statics, which
 * outlast an instance and carry over until a test resets them.
 */
#include "Engine/Net/NetTestTypes.h"

VORN_IMPLEMENT_CLASS(UNetTestComponent)
VORN_IMPLEMENT_CLASS(UNetTestSubobject)
VORN_IMPLEMENT_CLASS(ANetTestActor)
VORN_IMPLEMENT_CLASS(ANetTestQuietActor)
VORN_IMPLEMENT_CLASS(ANetTestGameMode)
VORN_REPLICATED_SUBOBJECT_CLASS(UNetTestSubobject)

UNetTestComponent::UNetTestComponent()
{
	SetIsReplicatedByDefault(true);
}

void UNetTestComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(UNetTestComponent, Ammo);
}

void UNetTestComponent::ServerReload_Implementation(int32 Rounds)
{
	// Ammo is itself replicated, so the call's effect can also be followed through AmmoSeen
	// wherever OnRep_Ammo runs.
	Ammo += Rounds;
}

void UNetTestSubobject::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	DOREPLIFETIME(UNetTestSubobject, Charge);
}

ANetTestActor::ANetTestActor()
{
	SetReplicates(true);
	SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root")));
	Component = CreateDefaultSubobject<UNetTestComponent>(FName("TestComponent"));
	Subobject = static_cast<UNetTestSubobject*>(NewObjectOfClass(this, UNetTestSubobject::StaticClass(), FName("TestSubobject")));
	// The subobject is no component, so it has to be registered with the actor by hand.
	AddReplicatedSubObject(Subobject.Get());
}

void ANetTestActor::BeginPlay()
{
	Super::BeginPlay();
	// Shows whether replicated state came before play began: with Health replicated as 55, this
	// holds 55 if it arrived in time and the default 100 if not.
	HealthAtBeginPlay = Health;
}

void ANetTestActor::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(ANetTestActor, Health);
	DOREPLIFETIME_CONDITION(ANetTestActor, Label, COND_InitialOnly);
	DOREPLIFETIME_CONDITION(ANetTestActor, OwnerSecret, COND_OwnerOnly);
	DOREPLIFETIME_CONDITION(ANetTestActor, PublicInfo, COND_SkipOwner);
	DOREPLIFETIME_CONDITION(ANetTestActor, SimulatedInfo, COND_SimulatedOnly);
	DOREPLIFETIME_CONDITION(ANetTestActor, AutonomousInfo, COND_AutonomousOnly);
	// The handler is named here because OnPulse does not follow the OnRep_ pattern.
	DOREPLIFETIME_WITH_NOTIFY(ANetTestActor, Pulse, COND_None, REPNOTIFY_Always, OnPulse);
	DOREPLIFETIME(ANetTestActor, Target);
	DOREPLIFETIME(ANetTestActor, Record);
	DOREPLIFETIME(ANetTestActor, Numbers);
}

void ANetTestActor::ServerPush_Implementation(int32 Value) { ServerValues.push_back(Value); }
void ANetTestActor::ServerPushUnreliable_Implementation(int32 Value) { UnreliableValues.push_back(Value); }
void ANetTestActor::ServerSendAll_Implementation(const TArray<ANetTestActor*>& Actors, const FNetTestRecord& InRecord, bool bFlag)
{
	ActorArguments = Actors;
	Records.push_back(InRecord);
	// The flag leaves a -1 when true and nothing when false.
	if (bFlag) ServerValues.push_back(-1);
}
void ANetTestActor::ClientTell_Implementation(const FString& Text) { ClientTexts.push_back(Text); }
void ANetTestActor::MulticastPing_Implementation(int32 Value) { MulticastValues.push_back(Value); }
void ANetTestActor::MulticastPingUnreliable_Implementation(int32 Value) { MulticastValues.push_back(Value); }

void ANetTestQuietActor::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// Super has already listed Health without a condition, so these two changes must come after
	// it.
	DISABLE_REPLICATED_PROPERTY(AActor, bHidden);
	DOREPLIFETIME_CONDITION(ANetTestActor, Health, COND_OwnerOnly);
}

FString ANetTestGameMode::PreLoginRefusal;
int32 ANetTestGameMode::Logouts = 0;
TArray<FString> ANetTestGameMode::PreLoginOptions;

void ANetTestGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	Super::PreLogin(Options, Address, UniqueId, ErrorMessage);
	PreLoginOptions.push_back(Options);
	// Options are recorded even for a refused login. A set refusal replaces Super's message; an
	// empty one leaves it.
	if (!PreLoginRefusal.empty()) ErrorMessage = PreLoginRefusal;
}

void ANetTestGameMode::Logout(AController* Exiting)
{
	++Logouts;
	Super::Logout(Exiting);
}
