#pragma once
// Something placed in a world. An actor is created only by UWorld::SpawnActor; its constructor has no
// world yet and creates its components with CreateDefaultSubobject, which register when it is spawned.
//
// Life of an actor: constructed -> components registered -> (deferred spawn: FinishSpawning) ->
// components initialised -> BeginPlay (at once when the world has begun play, else with the world) ->
// ticks -> Destroy(): EndPlay(Destroyed) at once, weak handles read null at once, memory freed at the
// end of the frame.
#include "Engine/Core/Math.h"
#include "Engine/Net/RepMovement.h"
#include "Engine/Net/ReplicatedSubobject.h"
#include "Engine/Object/MulticastDelegate.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/TickFunction.h"
#include "Engine/World/TimerManager.h"

class UActorComponent;
class USceneComponent;
class UPrimitiveComponent;
class UWorld;
class APawn;
class UNetConnection;
class UNetDriver;
struct FHitResult;
struct FLifetimeProperty;
struct FAttachmentTransformRules;
struct FDetachmentTransformRules;

class AActor : public UObject
{
	VORN_CLASS(AActor, UObject)

public:
	AActor();
	~AActor() override;

	FActorTickFunction PrimaryActorTick;
	// Seconds after BeginPlay at which the actor destroys itself; 0 lives on.
	float InitialLifeSpan = 0.f;
	// Free-form labels game code looks actors up by.
	TArray<FName> Tags;

	// Network placeholders read by replication.
	bool bReplicates = false;
	bool bAlwaysRelevant = false;
	bool bOnlyRelevantToOwner = false;
	bool bNetUseOwnerRelevancy = false;
	bool bReplicateMovement = false;
	float NetUpdateFrequency = 100.f;
	float MinNetUpdateFrequency = 2.f;
	float NetPriority = 1.f;
	// Squared distance within which a viewer sees the actor (the engine's 15,000 units).
	float NetCullDistanceSquared = 225000000.f;
	ENetDormancy NetDormancy = DORM_Awake;
	// What the spawner asked for about collision at the spawn point, applied when the spawn finishes to
	// a root primitive that something blocks there (UWorld::ResolveSpawnCollision).
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingMethod = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;

	UWorld* GetWorld() const override;
	FTimerManager& GetWorldTimerManager() const;
	class UGameInstance* GetGameInstance() const;
	ENetMode GetNetMode() const;
	bool IsNetMode(ENetMode Mode) const { return GetNetMode() == Mode; }

	// Ownership and instigation.
	AActor* GetOwner() const { return Owner.Get(); }
	template <class T> T* GetOwner() const { return Cast<T>(Owner.Get()); }
	virtual void SetOwner(AActor* NewOwner);
	// True when Other is this actor or is found up this actor's owner chain.
	bool IsOwnedBy(const AActor* Other) const;
	template <class T = APawn> T* GetInstigator() const { return Cast<T>(Instigator.Get()); }
	AActor* GetInstigatorActor() const { return Instigator.Get(); }
	void SetInstigator(AActor* NewInstigator) { Instigator = NewInstigator; }
	// The controller behind the instigator, when the instigator is a pawn (filled in by pawns).
	virtual AActor* GetInstigatorController() const { return nullptr; }

	// Roles. Actors have authority on the machine that spawned them; replication gives its client copies
	// a proxy role with SetRole.
	ENetRole GetLocalRole() const { return Role; }
	ENetRole GetRemoteRole() const { return RemoteRole; }
	void SetRole(ENetRole InRole) { Role = InRole; }
	void SetRemoteRole(ENetRole InRemoteRole) { RemoteRole = InRemoteRole; }
	bool HasAuthority() const { return Role == ROLE_Authority; }
	void SetReplicates(bool bInReplicates);
	bool GetIsReplicated() const { return bReplicates; }
	void SetReplicateMovement(bool bInReplicateMovement) { bReplicateMovement = bInReplicateMovement; }
	void SetNetUpdateFrequency(float Frequency) { NetUpdateFrequency = Frequency; }
	void SetNetDormancy(ENetDormancy NewDormancy) { NetDormancy = NewDormancy; }
	// Asks replication to send this actor at its next chance, and to wake it from dormancy.
	void ForceNetUpdate() { bNetUpdatePending = true; }
	void FlushNetDormancy();
	// Replication reads and clears it.
	bool ConsumeNetUpdateRequest();
	// The engine's rule: always relevant, owned by or being the viewer, the owner's relevancy, owner-only,
	// hidden without collision, then the cull distance from the viewer's location.
	virtual bool IsNetRelevantFor(const AActor* RealViewer, const AActor* ViewTarget, const FVector& SrcLocation) const;
	// The connection of the owning player (the owner chain's answer; player controllers override it).
	virtual UNetConnection* GetNetConnection() const;
	// The net driver of the actor's world; null in a world without network.
	UNetDriver* GetNetDriver() const;

	// Replication (Engine/Net/LifetimeProperty.h): the fields this class sends. The base sends the owner,
	// the instigator, the hidden flag (subclasses may switch it off with DISABLE_REPLICATED_PROPERTY) and,
	// with bReplicateMovement, ReplicatedMovement to simulated proxies.
	virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const;
	// On the server, each time the actor is about to be compared for sending: refreshes what is derived
	// from other state (the base fills ReplicatedMovement from the root's transform and the velocity).
	virtual void PreReplication();
	// Movement as the server last gathered it (server) or sent it (client copies).
	const FRepMovement& GetReplicatedMovement() const { return ReplicatedMovement; }
	// The root's velocity as movement knows it; pawns report their movement component's.
	virtual FVector GetVelocity() const { return FVector::ZeroVector; }
	// Objects this actor owns that replicate with it besides its replicated components (an attribute
	// set). T declares its own GetLifetimeReplicatedProps; see Engine/Net/ReplicatedSubobject.h.
	template <class T> void AddReplicatedSubObject(T* SubObject)
	{
		if (!SubObject) return;
		VornNet::RegisterReplicatedSubobjectClass(T::StaticClass(), VornNet::MakeGetLifetimePropsFunction<T>());
		AddReplicatedSubObjectInternal(SubObject);
	}
	void RemoveReplicatedSubObject(UObject* SubObject);
	bool IsReplicatedSubObjectRegistered(const UObject* SubObject) const;
	// The registered subobjects that still exist, in registration order.
	TArray<UObject*> GetReplicatedSubObjects() const;
	// Client copies made by replication: BeginPlay waits until the first update's fields and rep-notifies
	// are in, when the network layer calls PostNetInit.
	void SetAwaitingPostNetInit() { bAwaitingPostNetInit = true; }
	bool IsAwaitingPostNetInit() const { return bAwaitingPostNetInit; }
	void PostNetInit();

	// Transform (of the root component; an actor without one sits at the origin and cannot move).
	USceneComponent* GetRootComponent() const { return RootComponent; }
	bool SetRootComponent(USceneComponent* NewRootComponent);
	// From a component whose destruction was requested or that moves to another owner: it stops being the
	// root at once, as a handle to it would read null from the request on.
	void ForgetRootComponent(const UActorComponent* Component);
	// In line: the place of an actor is asked for more than anything else about it.
	FVector GetActorLocation() const { return RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector; }
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	FTransform GetActorTransform() const;
	FVector GetActorForwardVector() const;
	FVector GetActorRightVector() const;
	FVector GetActorUpVector() const;
	// With bSweep a root primitive sweeps its shape and stops short of the first blocking hit (the hit in
	// OutSweepHitResult); without it the actor is placed there. False when it could not move at all.
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FQuat& NewRotation, ETeleportType Teleport = ETeleportType::None);
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	bool SetActorTransform(const FTransform& NewTransform, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(const FVector& NewScale3D);
	void AddActorWorldOffset(const FVector& DeltaLocation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	void AddActorWorldRotation(const FRotator& DeltaRotation, bool bSweep = false, FHitResult* OutSweepHitResult = nullptr, ETeleportType Teleport = ETeleportType::None);
	// Puts the actor at DestLocation facing DestRotation. Unless bNoCheck, a root primitive that would
	// start inside something that blocks it is pushed out to the nearest free place first; false when no
	// free place is near (nothing moves). bIsATest only answers whether the teleport would succeed.
	bool TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest = false, bool bNoCheck = false);
	double GetDistanceTo(const AActor* Other) const;
	double GetHorizontalDistanceTo(const AActor* Other) const;

	// Attachment of this actor's root to another actor or component.
	bool AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	bool AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName = NAME_None);
	void DetachFromActor(const FDetachmentTransformRules& DetachmentRules);
	AActor* GetAttachParentActor() const;

	// Tags.
	bool ActorHasTag(FName Tag) const;

	// Ticking.
	virtual void Tick(float DeltaSeconds);
	void SetActorTickEnabled(bool bEnabled);
	bool IsActorTickEnabled() const { return PrimaryActorTick.IsTickFunctionEnabled(); }
	void SetActorTickInterval(float TickInterval);
	float GetActorTickInterval() const { return PrimaryActorTick.TickInterval; }
	// Called by the actor's tick function; skips actors that are being destroyed.
	virtual void TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction);
	// Cache hints for what Tick reads first, given by the world a little before the tick runs. Only
	// fetches memory; a subclass adds the state its own Tick reads.
	virtual void PrefetchForTick() const;
	// The header, world, role and destruction flag every tick of the actor or its components reads.
	void PrefetchActorState() const;

	// Play.
	bool HasActorBegunPlay() const { return BeginPlayState == EBeginPlayState::HasBegunPlay; }
	bool IsActorBeginningPlay() const { return BeginPlayState == EBeginPlayState::BeginningPlay; }
	bool IsActorInitialized() const { return bActorInitialized; }
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed; }

	// Life span: destroys the actor (with authority) once it runs out; 0 cancels. Before BeginPlay it only
	// sets InitialLifeSpan, which starts counting at BeginPlay.
	virtual void SetLifeSpan(float InLifespan);
	// Seconds left; 0 when the actor has no life span.
	float GetLifeSpan() const;

	// Asks the world to destroy this actor. False when the world refuses (a client's copy of a replicated
	// actor without bNetForce).
	bool Destroy(bool bNetForce = false);

	// Visibility of the whole actor; components show only while their actor is not hidden.
	void SetActorHiddenInGame(bool bNewHidden);
	bool IsHidden() const { return bHidden; }
	// Switching collision off ends the actor's overlaps; switching it on finds them again.
	void SetActorEnableCollision(bool bNewActorEnableCollision);
	bool GetActorEnableCollision() const { return bActorEnableCollision; }

	// Overlaps (see UPrimitiveComponent). NotifyActorBeginOverlap comes when the first pair of primitives
	// between this actor and Other starts overlapping, NotifyActorEndOverlap when the last one ends
	// (also when either actor is destroyed or its collision goes off), on every machine that runs the
	// world: a handler that changes game state checks authority itself. The delegates follow the notify.
	virtual void NotifyActorBeginOverlap(AActor* /*OtherActor*/) {}
	virtual void NotifyActorEndOverlap(AActor* /*OtherActor*/) {}
	// (this actor, the other actor).
	TMulticastDelegate<void(AActor*, AActor*)> OnActorBeginOverlap;
	TMulticastDelegate<void(AActor*, AActor*)> OnActorEndOverlap;
	// The actors any primitive of this one overlaps, each once; with a filter only actors of that class.
	void GetOverlappingActors(TArray<AActor*>& OutActors, TSubclassOf<AActor> ClassFilter = nullptr) const;
	void GetOverlappingComponents(TArray<UPrimitiveComponent*>& OutComponents) const;
	bool IsOverlappingActor(const AActor* Other) const;
	// Brings the overlaps of every primitive of this actor up to date now.
	void UpdateOverlaps();

	// Components.
	template <class T> T* CreateDefaultSubobject(FName SubobjectName)
	{
		return static_cast<T*>(CreateComponentOfClass(T::StaticClass(), SubobjectName));
	}
	UActorComponent* CreateComponentOfClass(UClass* ComponentClass, FName SubobjectName);
	const TArray<UActorComponent*>& GetComponents() const { return OwnedComponents; }
	template <class T> void GetComponents(TArray<T*>& OutComponents) const
	{
		OutComponents.clear();
		for (UActorComponent* C : OwnedComponents)
			if (T* Typed = Cast<T>(C)) OutComponents.push_back(Typed);
	}
	UActorComponent* FindComponentByClass(const UClass* ComponentClass) const;
	template <class T> T* FindComponentByClass() const { return static_cast<T*>(FindComponentByClass(T::StaticClass())); }
	UActorComponent* FindComponentByTag(const UClass* ComponentClass, FName Tag) const;
	template <class T> T* FindComponentByTag(FName Tag) const { return static_cast<T*>(FindComponentByTag(T::StaticClass(), Tag)); }
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);

	// Overridable steps of an actor's life.
	// After components are registered and before FinishSpawning (deferred spawns can still be changed).
	virtual void PostActorCreated() {}
	// At FinishSpawning with the final spawn transform.
	virtual void OnConstruction(const FTransform& /*Transform*/) {}
	virtual void PreInitializeComponents() {}
	virtual void PostInitializeComponents() {}
	virtual void BeginPlay() {}
	virtual void EndPlay(EEndPlayReason::Type /*EndPlayReason*/) {}
	// At Destroy(), after EndPlay.
	virtual void Destroyed() {}

	// Steps run by the world; game code does not call them.
	void PostSpawnInitialize(UWorld* InWorld, const FTransform& SpawnTransform, AActor* InOwner, AActor* InInstigator,
		ESpawnActorCollisionHandlingMethod CollisionHandling);
	void FinishSpawning(const FTransform& Transform);
	bool IsSpawnFinished() const { return bSpawnFinished; }
	void DispatchBeginPlay();
	void RouteEndPlay(EEndPlayReason::Type EndPlayReason);
	void RegisterAllComponents();
	void UnregisterAllComponents();
	// Marks the actor destroyed: EndPlay, Destroyed, timers cleared, components unregistered, handles nulled.
	void DestroyInternal();

private:
	enum class EBeginPlayState : uint8 { HasNotBegunPlay, BeginningPlay, HasBegunPlay };

	void LifeSpanExpired();
	void AddReplicatedSubObjectInternal(UObject* SubObject);
	void OnRep_Hidden(bool bOldHidden);
	void InitializeComponents();
	void UninitializeComponents();

	UWorld* World = nullptr;
	TWeakObjectPtr<AActor> Owner;
	TWeakObjectPtr<AActor> Instigator;
	// Read by every place and move of the actor, so kept as a plain pointer rather than a handle: it is
	// cleared when the component is removed or its destruction is requested (ForgetRootComponent), and
	// a component whose destruction is already requested never becomes the root.
	USceneComponent* RootComponent = nullptr;
	TArray<UActorComponent*> OwnedComponents;
	FTimerHandle LifeSpanTimerHandle;
	// The root's relative transform as the constructor left it; spawn transforms are applied on top.
	FTransform RootTemplateTransform;
	ENetRole Role = ROLE_Authority;
	ENetRole RemoteRole = ROLE_None;
	EBeginPlayState BeginPlayState = EBeginPlayState::HasNotBegunPlay;
	bool bHidden = false;
	bool bActorEnableCollision = true;
	bool bActorInitialized = false;
	bool bSpawnFinished = false;
	bool bActorIsBeingDestroyed = false;
	bool bNetUpdatePending = false;
	bool bAwaitingPostNetInit = false;

protected:
	FRepMovement ReplicatedMovement;

private:
	TArray<TWeakObjectPtr<UObject>> ReplicatedSubObjects;
};
