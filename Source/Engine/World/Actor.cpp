/*
 * Carries an actor from spawn to destruction and routes its ownership, network, transform and
 * component calls. PostSpawnInitialize puts it in a world, places the root and registers the
 * components; FinishSpawning places it again, initialises the components and starts play through
 * DispatchBeginPlay if the world is already playing; DestroyInternal unwinds that. Transform calls
 * act on the root component and give a neutral value, false or no effect without one.
 * BeginPlayState and bActorIsBeingDestroyed steer the whole path and are tested again after
 * overridable hooks, because a hook may destroy the actor.
 */
#include "Engine/World/Actor.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Prefetch.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(AActor)

AActor::AActor()
{
	PrimaryActorTick.Target = this;
	PrimaryActorTick.TickGroup = TG_PrePhysics;
}

AActor::~AActor() = default;

UWorld* AActor::GetWorld() const
{
	return World;
}

// Returns a reference, so a missing world cannot be reported as null. Every actor without a world
// gets the same static manager instead, and the error is logged on each such call.
FTimerManager& AActor::GetWorldTimerManager() const
{
	if (World) return World->GetTimerManager();
	// Only reachable from code that runs before the actor is spawned (a constructor); such timers never run.
	static FTimerManager Orphan;
	VORN_LOG(LogEngine, Error, "GetWorldTimerManager: %s is not in a world; its timers will never fire", GetName().c_str());
	return Orphan;
}

UGameInstance* AActor::GetGameInstance() const
{
	return World ? World->GetGameInstance() : nullptr;
}

ENetMode AActor::GetNetMode() const
{
	return World ? World->GetNetMode() : NM_Standalone;
}

// Ownership ---------------------------------------------------------------------------------------------

void AActor::SetOwner(AActor* NewOwner)
{
	// Keeps the owner chain free of cycles, which the walks up the chain need in order to end. If
	// A is owned by B, then B->SetOwner(A) finds B above A and leaves B's owner as it was. An
	// actor counts as owned by itself, so SetOwner(this) is refused too.
	if (NewOwner && NewOwner->IsOwnedBy(this))
	{
		VORN_LOG(LogEngine, Warning, "SetOwner: %s would own itself through %s, refused", GetName().c_str(), NewOwner->GetName().c_str());
		return;
	}
	Owner = NewOwner;
}

bool AActor::IsOwnedBy(const AActor* Other) const
{
	if (!Other) return false;
	// Starts at this actor, so an actor is owned by itself. Owners are weak handles: one that has
	// been destroyed reads null and ends the chain there.
	for (const AActor* A = this; A; A = A->GetOwner())
		if (A == Other) return true;
	return false;
}

// Network -----------------------------------------------------------------------------------------------

void AActor::SetReplicates(bool bInReplicates)
{
	bReplicates = bInReplicates;
	// Only the authority derives the remote role from the flag; a proxy keeps the one it was
	// given. PostSpawnInitialize derives it again, so setting bReplicates in a constructor is
	// enough.
	if (Role == ROLE_Authority) RemoteRole = bInReplicates ? ROLE_SimulatedProxy : ROLE_None;
}

void AActor::FlushNetDormancy()
{
	// Sends the current state once; a dormant actor goes back to sleep afterwards.
	if (NetDormancy == DORM_Initial) NetDormancy = DORM_DormantAll;
	// The same flag that ForceNetUpdate raises; it stays up until ConsumeNetUpdateRequest takes
	// it.
	bNetUpdatePending = true;
}

bool AActor::ConsumeNetUpdateRequest()
{
	// Reads and clears in one call, so several requests made before the next read count as one.
	const bool bPending = bNetUpdatePending;
	bNetUpdatePending = false;
	return bPending;
}

bool AActor::IsNetRelevantFor(const AActor* RealViewer, const AActor* ViewTarget, const FVector& SrcLocation) const
{
	// The tests run in order and the first that applies decides. A null ViewTarget is checked
	// before the instigator comparison, otherwise an actor without instigator would match a
	// missing view target and be relevant to everyone.
	if (bAlwaysRelevant || IsOwnedBy(ViewTarget) || IsOwnedBy(RealViewer) || this == ViewTarget || (ViewTarget && ViewTarget == GetInstigatorActor()))
		return true;
	// The owner's answer is final: this actor's own owner-only flag, hidden state and distance are
	// no longer looked at.
	if (bNetUseOwnerRelevancy && GetOwner()) return GetOwner()->IsNetRelevantFor(RealViewer, ViewTarget, SrcLocation);
	if (bOnlyRelevantToOwner) return false;
	const USceneComponent* Root = GetRootComponent();
	if (Root && Root->GetAttachParent())
	{
		// An actor attached to a skeletal mesh, or to its own owner, shares the relevancy of the
		// actor it hangs on, so the two do not come and go separately. With another kind of parent
		// the actor goes on to its own tests below.
		const USceneComponent* Parent = Root->GetAttachParent();
		AActor* ParentActor = Parent->GetOwner();
		if (ParentActor && ParentActor != this && (Cast<USkeletalMeshComponent>(Parent) || ParentActor == GetOwner()))
			return ParentActor->IsNetRelevantFor(RealViewer, ViewTarget, SrcLocation);
	}
	if (IsHidden())
	{
		// A hidden actor drops out here unless its root is a primitive with collision; in that
		// case the distance still decides.
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Root);
		if (!Primitive || !Primitive->IsCollisionEnabled()) return false;
	}
	if (!Root) return false;
	// Compares squares to spare the square root. With the default limit a viewer 14,999 units away
	// passes (224,970,001 < 225,000,000), while one at exactly 15,000 does not.
	return FVector::DistSquared(SrcLocation, GetActorLocation()) < static_cast<double>(NetCullDistanceSquared);
}

UNetConnection* AActor::GetNetConnection() const
{
	// Each owner asks its own owner in turn until an override answers with a connection; a chain
	// that ends without one gives null.
	const AActor* OwnerActor = GetOwner();
	return OwnerActor ? OwnerActor->GetNetConnection() : nullptr;
}

UNetDriver* AActor::GetNetDriver() const
{
	return UNetDriver::FindForWorld(World);
}

void AActor::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const
{
	DOREPLIFETIME(AActor, Owner);
	DOREPLIFETIME(AActor, Instigator);
	DOREPLIFETIME_WITH_NOTIFY(AActor, bHidden, COND_None, REPNOTIFY_OnChanged, OnRep_Hidden);
	// The condition reads the flag from the object it is handed rather than while this list is
	// built, so the list need not change when bReplicateMovement does.
	DOREPLIFETIME_CONDITION_CUSTOM(AActor, ReplicatedMovement, [](const UObject* Object, const FReplicationConditionContext& Context) {
		return static_cast<const AActor*>(Object)->bReplicateMovement && Context.Role == ROLE_SimulatedProxy;
	});
}

void AActor::PreReplication()
{
	// The values left in ReplicatedMovement may be old, but the condition in
	// GetLifetimeReplicatedProps tests the same flag and holds them back.
	if (!bReplicateMovement) return;
	ReplicatedMovement.Location = GetActorLocation();
	ReplicatedMovement.Rotation = GetActorRotation();
	ReplicatedMovement.LinearVelocity = GetVelocity();
}

void AActor::OnRep_Hidden(bool bOldHidden)
{
	// The field already holds the new value; going through the setter tells the components.
	const bool bNewHidden = bHidden;
	// Puts the old value back first: SetActorHiddenInGame returns early when nothing changes and
	// would then never call OnVisibilityChanged.
	bHidden = bOldHidden;
	SetActorHiddenInGame(bNewHidden);
}

void AActor::AddReplicatedSubObjectInternal(UObject* SubObject)
{
	// Keeps entries unique. Null would pass this test, but AddReplicatedSubObject has already
	// turned it away.
	if (IsReplicatedSubObjectRegistered(SubObject)) return;
	// Entries whose object is gone are dropped on each addition, so the list does not grow with
	// dead handles.
	std::erase_if(ReplicatedSubObjects, [](const TWeakObjectPtr<UObject>& Entry) { return !Entry.IsValid(); });
	ReplicatedSubObjects.emplace_back(SubObject);
}

void AActor::RemoveReplicatedSubObject(UObject* SubObject)
{
	std::erase_if(ReplicatedSubObjects, [SubObject](const TWeakObjectPtr<UObject>& Entry) { return !Entry.IsValid() || Entry.Get() == SubObject; });
}

bool AActor::IsReplicatedSubObjectRegistered(const UObject* SubObject) const
{
	// A handle to a dead object reads null, so without this test a null argument would match it
	// and count as registered.
	if (!SubObject) return false;
	for (const TWeakObjectPtr<UObject>& Entry : ReplicatedSubObjects)
		if (Entry.Get() == SubObject) return true;
	return false;
}

TArray<UObject*> AActor::GetReplicatedSubObjects() const
{
	TArray<UObject*> Result;
	for (const TWeakObjectPtr<UObject>& Entry : ReplicatedSubObjects)
		if (UObject* Object = Entry.Get()) Result.push_back(Object);
	return Result;
}

void AActor::PostNetInit()
{
	// Does something only once for a copy that SetAwaitingPostNetInit marked. FinishSpawning
	// skipped DispatchBeginPlay while the flag was up, so play starts here; if the world has not
	// begun play yet, the actor starts with the world instead.
	if (!bAwaitingPostNetInit) return;
	bAwaitingPostNetInit = false;
	if (World && World->HasBegunPlay()) DispatchBeginPlay();
}

// Transform ---------------------------------------------------------------------------------------------

bool AActor::SetRootComponent(USceneComponent* NewRootComponent)
{
	// The component must already belong to this actor. Null is allowed and leaves the actor
	// without a root.
	if (NewRootComponent && NewRootComponent->GetOwner() != this)
	{
		VORN_LOG(LogEngine, Warning, "SetRootComponent: %s does not belong to %s", NewRootComponent->GetName().c_str(), GetName().c_str());
		return false;
	}
	RootComponent = IsValid(NewRootComponent) ? NewRootComponent : nullptr;
	return true;
}

void AActor::ForgetRootComponent(const UActorComponent* Component)
{
	if (RootComponent == Component) RootComponent = nullptr;
}

FRotator AActor::GetActorRotation() const
{
	const USceneComponent* Root = GetRootComponent();
	return Root ? Root->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const
{
	const USceneComponent* Root = GetRootComponent();
	return Root ? Root->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
	const USceneComponent* Root = GetRootComponent();
	return Root ? Root->GetComponentScale() : FVector::OneVector;
}

FTransform AActor::GetActorTransform() const
{
	const USceneComponent* Root = GetRootComponent();
	return Root ? Root->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const
{
	// Turns the world's forward axis by the actor's rotation; without a root the rotation is the
	// identity and the world axis itself comes back.
	return GetActorQuat().RotateVector(FVector::ForwardVector);
}

FVector AActor::GetActorRightVector() const
{
	return GetActorQuat().RotateVector(FVector::RightVector);
}

FVector AActor::GetActorUpVector() const
{
	return GetActorQuat().RotateVector(FVector::UpVector);
}

bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	USceneComponent* Root = GetRootComponent();
	if (!Root) return false;
	// Only a primitive has a shape to sweep; with another root bSweep has no effect and
	// OutSweepHitResult is not written. MoveComponent takes an offset, not a place: going from
	// (100,0,0) to (150,0,0) passes (50,0,0), with the current rotation so that the facing stays.
	if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Root))
		return Primitive->MoveComponent(NewLocation - Root->GetComponentLocation(), Root->GetComponentQuat(), bSweep, OutSweepHitResult, Teleport);
	Root->SetWorldLocation(NewLocation);
	return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType)
{
	USceneComponent* Root = GetRootComponent();
	if (!Root) return false;
	Root->SetWorldRotation(NewRotation);
	return true;
}

bool AActor::SetActorRotation(const FQuat& NewRotation, ETeleportType)
{
	USceneComponent* Root = GetRootComponent();
	if (!Root) return false;
	Root->SetWorldRotation(NewRotation);
	return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	USceneComponent* Root = GetRootComponent();
	if (!Root) return false;
	// Offset and new rotation go into one MoveComponent call, so the primitive makes a single move
	// instead of one for each.
	if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Root))
		return Primitive->MoveComponent(NewLocation - Root->GetComponentLocation(), NewRotation.Quaternion(), bSweep, OutSweepHitResult, Teleport);
	Root->SetWorldLocationAndRotation(NewLocation, NewRotation);
	return true;
}

bool AActor::SetActorTransform(const FTransform& NewTransform, bool, FHitResult*, ETeleportType)
{
	USceneComponent* Root = GetRootComponent();
	if (!Root) return false;
	Root->SetWorldTransform(NewTransform);
	return true;
}

void AActor::SetActorScale3D(const FVector& NewScale3D)
{
	if (USceneComponent* Root = GetRootComponent()) Root->SetWorldScale3D(NewScale3D);
}

void AActor::AddActorWorldOffset(const FVector& DeltaLocation, bool bSweep, FHitResult* OutSweepHitResult, ETeleportType Teleport)
{
	SetActorLocation(GetActorLocation() + DeltaLocation, bSweep, OutSweepHitResult, Teleport);
}

void AActor::AddActorWorldRotation(const FRotator& DeltaRotation, bool, FHitResult*, ETeleportType)
{
	if (USceneComponent* Root = GetRootComponent()) Root->AddWorldRotation(DeltaRotation);
}

double AActor::GetDistanceTo(const AActor* Other) const
{
	// A null Other gives 0, the same as an actor on the same spot, so callers that look for the
	// nearest actor must test for null themselves.
	return Other ? FVector::Dist(GetActorLocation(), Other->GetActorLocation()) : 0.0;
}

double AActor::GetHorizontalDistanceTo(const AActor* Other) const
{
	return Other ? FVector::Dist2D(GetActorLocation(), Other->GetActorLocation()) : 0.0;
}

bool AActor::AttachToActor(AActor* ParentActor, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	USceneComponent* Root = GetRootComponent();
	USceneComponent* ParentRoot = ParentActor ? ParentActor->GetRootComponent() : nullptr;
	if (!Root || !ParentRoot) return false;
	return Root->AttachToComponent(ParentRoot, AttachmentRules, SocketName);
}

bool AActor::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	USceneComponent* Root = GetRootComponent();
	return Root && Root->AttachToComponent(Parent, AttachmentRules, SocketName);
}

void AActor::DetachFromActor(const FDetachmentTransformRules& DetachmentRules)
{
	if (USceneComponent* Root = GetRootComponent()) Root->DetachFromComponent(DetachmentRules);
}

AActor* AActor::GetAttachParentActor() const
{
	const USceneComponent* Root = GetRootComponent();
	return Root ? Root->GetAttachParentActor() : nullptr;
}

bool AActor::ActorHasTag(FName Tag) const
{
	// NAME_None never matches, even if Tags holds an empty entry.
	return !Tag.IsNone() && std::find(Tags.begin(), Tags.end(), Tag) != Tags.end();
}

// Ticking -----------------------------------------------------------------------------------------------

void AActor::Tick(float) {}

void AActor::TickActor(float DeltaSeconds, ELevelTick, FActorTickFunction&)
{
	// Memory lives until the end of the frame, so a tick can still arrive after something earlier
	// in the frame destroyed the actor; Tick must not run then.
	if (bActorIsBeingDestroyed) return;
	Tick(DeltaSeconds);
}

void AActor::PrefetchForTick() const
{
	PrefetchActorState();
}

void AActor::PrefetchActorState() const
{
	FPrefetch::Line(this);
	// The world, the role and the destruction flag sit together at the end of the actor's own state.
	FPrefetch::Line(&World);
	FPrefetch::Line(&bActorIsBeingDestroyed);
}

void AActor::SetActorTickEnabled(bool bEnabled)
{
	PrimaryActorTick.SetTickFunctionEnable(bEnabled);
}

void AActor::SetActorTickInterval(float TickInterval)
{
	PrimaryActorTick.UpdateTickIntervalAndCoolDown(TickInterval);
}

// Life span and destruction -------------------------------------------------------------------------------

void AActor::SetLifeSpan(float InLifespan)
{
	// Stored before any early return, so that a call made before BeginPlay is picked up by
	// DispatchBeginPlay. BeginningPlay passes the test below, which lets DispatchBeginPlay start
	// the timer through this same method.
	InitialLifeSpan = InLifespan;
	if (!World || bActorIsBeingDestroyed || BeginPlayState == EBeginPlayState::HasNotBegunPlay) return;
	// Copies on clients are removed by replication, not by their own clock.
	if (!HasAuthority()) return;
	FTimerManager& Timers = World->GetTimerManager();
	if (InLifespan > 0.f)
		Timers.SetTimer(LifeSpanTimerHandle, this, &AActor::LifeSpanExpired, InLifespan, false);
	else
		Timers.ClearTimer(LifeSpanTimerHandle);
}

float AActor::GetLifeSpan() const
{
	if (!World) return 0.f;
	// A negative answer counts as no running timer and becomes 0. Client copies start no timer in
	// SetLifeSpan, so they report 0 as well.
	const float Remaining = World->GetTimerManager().GetTimerRemaining(LifeSpanTimerHandle);
	return Remaining >= 0.f ? Remaining : 0.f;
}

void AActor::LifeSpanExpired()
{
	Destroy();
}

bool AActor::Destroy(bool bNetForce)
{
	// A repeated request counts as success, which also lets EndPlay or Destroyed call Destroy
	// without starting over.
	if (bActorIsBeingDestroyed) return true;
	return World ? World->DestroyActor(this, bNetForce) : false;
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
	if (bHidden == bNewHidden) return;
	bHidden = bNewHidden;
	// Walks the live list, so an OnVisibilityChanged handler must not add components to this actor
	// or remove them.
	for (UActorComponent* Component : OwnedComponents)
		if (USceneComponent* Scene = Cast<USceneComponent>(Component)) Scene->OnVisibilityChanged();
}

// Components --------------------------------------------------------------------------------------------

UActorComponent* AActor::CreateComponentOfClass(UClass* ComponentClass, FName SubobjectName)
{
	// These checks make the cast below valid. A refused class gives null, which
	// CreateDefaultSubobject hands on to the constructor that called it.
	if (!ComponentClass || !ComponentClass->IsChildOf(UActorComponent::StaticClass()) || ComponentClass->IsAbstract())
	{
		VORN_LOG(LogEngine, Warning, "CreateDefaultSubobject: %s is not a component class that can be created",
			ComponentClass ? ComponentClass->GetName().c_str() : "None");
		return nullptr;
	}
	UActorComponent* Component = static_cast<UActorComponent*>(NewObjectOfClass(this, ComponentClass, SubobjectName));
	AddOwnedComponent(Component);
	return Component;
}

UActorComponent* AActor::FindComponentByClass(const UClass* ComponentClass) const
{
	if (!ComponentClass) return nullptr;
	// The first match in the order the components were added wins, and subclasses of
	// ComponentClass match too.
	for (UActorComponent* C : OwnedComponents)
		if (C->IsA(ComponentClass)) return C;
	return nullptr;
}

UActorComponent* AActor::FindComponentByTag(const UClass* ComponentClass, FName Tag) const
{
	// A null class means any component here, whereas FindComponentByClass finds nothing for null.
	for (UActorComponent* C : OwnedComponents)
		if ((!ComponentClass || C->IsA(ComponentClass)) && C->ComponentHasTag(Tag)) return C;
	return nullptr;
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	if (!Component) return;
	if (std::find(OwnedComponents.begin(), OwnedComponents.end(), Component) == OwnedComponents.end()) OwnedComponents.push_back(Component);
	// A component has one owner: the previous one lets go of it (and of it as its root), so that owner's walks over
	// its components (registration, play, collision switches, a finder) no longer reach one that now belongs here.
	if (AActor* Previous = Component->GetOwner(); Previous && Previous != this) Previous->RemoveOwnedComponent(Component);
	// Must follow the lookup of the previous owner above. Set earlier, GetOwner would already name
	// this actor, and the component would stay in the old owner's list as well.
	Component->SetOwnerInternal(this);
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	// Only takes the component off the list and out of the root; it neither unregisters it nor
	// clears the component's own owner, which AddOwnedComponent overwrites when the component
	// moves.
	OwnedComponents.erase(std::remove(OwnedComponents.begin(), OwnedComponents.end(), Component), OwnedComponents.end());
	ForgetRootComponent(Component);
}

void AActor::RegisterAllComponents()
{
	// Works on a copy because registering may run code that adds or removes components, which
	// would upset a walk over the live list. Components added meanwhile are not visited by this
	// loop.
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* C : Components)
		if (!C->IsRegistered() && !C->IsBeingDestroyed()) C->RegisterComponentWithWorld(World);
}

void AActor::UnregisterAllComponents()
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* C : Components) C->UnregisterComponent();
}

void AActor::InitializeComponents()
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* C : Components)
	{
		// Tested at each turn rather than once up front, since activating or initialising an
		// earlier component may have unregistered or destroyed this one.
		if (!C->IsRegistered() || C->IsBeingDestroyed()) continue;
		if (C->bAutoActivate && !C->IsActive()) C->Activate(true);
		if (C->bWantsInitializeComponent && !C->HasBeenInitialized()) C->InitializeComponent();
	}
}

void AActor::UninitializeComponents()
{
	const TArray<UActorComponent*> Components = OwnedComponents;
	// Only components that were initialised are undone, so this also suits an actor destroyed
	// before FinishSpawning reached InitializeComponents.
	for (UActorComponent* C : Components)
		if (C->HasBeenInitialized()) C->UninitializeComponent();
}

// Spawning and play -------------------------------------------------------------------------------------

void AActor::PostSpawnInitialize(UWorld* InWorld, const FTransform& SpawnTransform, AActor* InOwner, AActor* InInstigator,
	ESpawnActorCollisionHandlingMethod CollisionHandling)
{
	// Comes first because the steps below, such as RegisterAllComponents, read World.
	World = InWorld;
	Role = ROLE_Authority;
	RemoteRole = bReplicates ? ROLE_SimulatedProxy : ROLE_None;
	SetOwner(InOwner);
	Instigator = InInstigator;
	SpawnCollisionHandlingMethod = CollisionHandling;

	// Without an explicit root, the first scene component that has no parent becomes it. With a
	// plain component, then a capsule, then a mesh attached to the capsule, the capsule is chosen.
	if (!GetRootComponent())
	{
		for (UActorComponent* C : OwnedComponents)
		{
			USceneComponent* Scene = Cast<USceneComponent>(C);
			if (Scene && !Scene->GetAttachParent())
			{
				RootComponent = IsValid(Scene) ? Scene : nullptr;
				break;
			}
		}
	}
	if (USceneComponent* Root = GetRootComponent())
	{
		// The root's own constructor transform is kept relative to the spawn transform.
		RootTemplateTransform = Root->GetRelativeTransform();
		// A root left at (0,0,90) by the constructor and spawned at (100,0,0), both without
		// rotation or scale, ends up at (100,0,90). This happens before RegisterAllComponents, so
		// components register at the spawn place.
		Root->SetWorldTransform(RootTemplateTransform * SpawnTransform);
	}
	RegisterAllComponents();
	PostActorCreated();
}

void AActor::FinishSpawning(const FTransform& Transform)
{
	// Runs once per actor. The flag is raised before any hook is called, so a nested call from
	// OnConstruction returns here.
	if (bSpawnFinished || bActorIsBeingDestroyed || !World) return;
	bSpawnFinished = true;
	FTransform Final = Transform;
	if (USceneComponent* Root = GetRootComponent())
	{
		// Uses the saved template, not the root's present transform, which already contains the
		// spawn transform. Otherwise the root from (0,0,90) spawned at (100,0,0) would move on to
		// (200,0,90).
		Final = RootTemplateTransform * Transform;
		Root->SetWorldTransform(Final);
		if (!World->ResolveSpawnCollision(this, Final))
		{
			// Forced, so that the world does not refuse it for a client's copy. The actor goes
			// before OnConstruction, component initialisation or BeginPlay have run.
			World->DestroyActor(this, true);
			return;
		}
	}
	OnConstruction(Final);
	if (bActorIsBeingDestroyed) return;

	PreInitializeComponents();
	InitializeComponents();
	// DispatchBeginPlay refuses to run until this is set, so play cannot start before the
	// components are initialised, yet PostInitializeComponents already sees an initialised actor.
	bActorInitialized = true;
	PostInitializeComponents();
	if (bActorIsBeingDestroyed) return;

	// Otherwise play starts later: with the world, or from PostNetInit for a copy that waits for
	// its first update.
	if (World->HasBegunPlay() && !bAwaitingPostNetInit) DispatchBeginPlay();
	if (bActorIsBeingDestroyed) return;
	// Comes last, so an actor that a hook destroyed is never announced.
	World->NotifyActorSpawned(this);
}

void AActor::DispatchBeginPlay()
{
	// Makes the call repeatable: the world, FinishSpawning and PostNetInit may each ask, and only
	// the first request that finds the actor ready takes effect.
	if (BeginPlayState != EBeginPlayState::HasNotBegunPlay || bActorIsBeingDestroyed || !World || !bActorInitialized) return;
	BeginPlayState = EBeginPlayState::BeginningPlay;
	// The actor's own tick registers before its components' so it runs first within a tick group.
	if (PrimaryActorTick.bCanEverTick) PrimaryActorTick.RegisterTickFunction(World);
	const TArray<UActorComponent*> Components = OwnedComponents;
	// Components start before the actor, so its BeginPlay can rely on them.
	for (UActorComponent* C : Components) C->RouteBeginPlay();
	// Comes before BeginPlay, so a SetLifeSpan call made there has the last word.
	if (InitialLifeSpan > 0.f) SetLifeSpan(InitialLifeSpan);
	BeginPlay();
	// BeginPlay may have destroyed the actor, and RouteEndPlay then put the state back to
	// HasNotBegunPlay; that must not be overwritten.
	if (BeginPlayState == EBeginPlayState::BeginningPlay) BeginPlayState = EBeginPlayState::HasBegunPlay;
}

void AActor::RouteEndPlay(EEndPlayReason::Type EndPlayReason)
{
	if (BeginPlayState != EBeginPlayState::HasNotBegunPlay)
	{
		// Reset before the hooks run, so a nested call does not send EndPlay twice. Inside
		// EndPlay, HasActorBegunPlay is therefore already false.
		BeginPlayState = EBeginPlayState::HasNotBegunPlay;
		EndPlay(EndPlayReason);
		const TArray<UActorComponent*> Components = OwnedComponents;
		for (UActorComponent* C : Components) C->RouteEndPlay(EndPlayReason);
	}
	// Done even for an actor that never began play, which gets no EndPlay.
	PrimaryActorTick.UnRegisterTickFunction();
	if (World) World->GetTimerManager().ClearTimer(LifeSpanTimerHandle);
}

void AActor::DestroyInternal()
{
	if (bActorIsBeingDestroyed) return;
	// Set before any hook, so a Destroy call from EndPlay or Destroyed returns at once.
	bActorIsBeingDestroyed = true;
	RouteEndPlay(EEndPlayReason::Destroyed);
	Destroyed();
	// Follows Destroyed, so that hook can still use initialised components.
	UninitializeComponents();
	// Comes after the hooks, so timers they started on this actor are cleared too.
	if (World) World->GetTimerManager().ClearAllTimersForObject(this);
	const TArray<UActorComponent*> Components = OwnedComponents;
	for (UActorComponent* C : Components) C->MarkDestroyedWithOwner();
	if (World) World->RemoveDestroyedActor(this);
	// Last, because it makes weak handles to the actor read null; the hooks and the removal from
	// the world above still work with a live object.
	MarkAsGarbage();
}
