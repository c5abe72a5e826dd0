#pragma once
// A building block of an actor: created in the actor's constructor with CreateDefaultSubobject (registered when the
// actor is spawned) or at run time with NewObject(Actor) and RegisterComponent. Components begin play with
// their actor, tick through their own tick function while active, and are destroyed with it.
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/World/TickFunction.h"

class AActor;
class UWorld;
struct FLifetimeProperty;

class UActorComponent : public UObject
{
	VORN_CLASS(UActorComponent, UObject)

public:
	UActorComponent();
	~UActorComponent() override;

	FActorComponentTickFunction PrimaryComponentTick;
	// Free-form labels game code looks components up by.
	TArray<FName> ComponentTags;
	// Activate when registered.
	bool bAutoActivate = true;
	// Call InitializeComponent when the owner initialises its components.
	bool bWantsInitializeComponent = false;

	void PostInitProperties() override;
	UWorld* GetWorld() const override;

	AActor* GetOwner() const { return OwnerPrivate; }
	template <class T> T* GetOwner() const { return Cast<T>(OwnerPrivate); }
	bool ComponentHasTag(FName Tag) const;
	// The owner's authority (no owner: true).
	bool GetOwnerHasAuthority() const;

	// Replication: a replicated component travels with its replicated owner, with the fields its
	// GetLifetimeReplicatedProps lists (Engine/Net/LifetimeProperty.h).
	void SetIsReplicated(bool bShouldReplicate) { bReplicates = bShouldReplicate; }
	// For constructors, the same as SetIsReplicated.
	void SetIsReplicatedByDefault(bool bNewReplicates) { bReplicates = bNewReplicates; }
	bool GetIsReplicated() const { return bReplicates; }
	virtual void GetLifetimeReplicatedProps(TArray<FLifetimeProperty>& OutLifetimeProps) const;

	// Registration with the owner's world.
	void RegisterComponent();
	void UnregisterComponent();
	bool IsRegistered() const { return bRegistered; }
	// Registers with the given world; used by the actor while it is spawned.
	void RegisterComponentWithWorld(UWorld* InWorld);
	// EndPlay (when begun), unregistration, removal from the owner and deferred deletion.
	virtual void DestroyComponent(bool bPromoteChildren = false);
	// From the start of DestroyComponent (or of the owner's destruction) on.
	bool IsBeingDestroyed() const { return bIsBeingDestroyed || UObject::IsBeingDestroyed(); }

	// An inactive component does not tick; its tick enable flag is kept as it is.
	virtual void Activate(bool bReset = false);
	virtual void Deactivate();
	void SetActive(bool bNewActive, bool bReset = false);
	void ToggleActive();
	bool IsActive() const { return bIsActive; }
	void SetAutoActivate(bool bNewAutoActivate) { bAutoActivate = bNewAutoActivate; }

	void SetComponentTickEnabled(bool bEnabled);
	bool IsComponentTickEnabled() const { return PrimaryComponentTick.IsTickFunctionEnabled(); }
	void SetComponentTickInterval(float TickInterval);
	float GetComponentTickInterval() const { return PrimaryComponentTick.TickInterval; }
	void SetTickGroup(ETickingGroup NewTickGroup) { PrimaryComponentTick.SetTickGroup(NewTickGroup); }

	bool HasBegunPlay() const { return bHasBegunPlay; }
	bool HasBeenInitialized() const { return bHasBeenInitialized; }

	virtual void OnRegister() {}
	virtual void OnUnregister() {}
	virtual void InitializeComponent() { bHasBeenInitialized = true; }
	virtual void UninitializeComponent() { bHasBeenInitialized = false; }
	virtual void BeginPlay();
	virtual void EndPlay(EEndPlayReason::Type EndPlayReason);
	virtual void TickComponent(float DeltaTime, ELevelTick TickType, FActorComponentTickFunction* ThisTickFunction);
	// Cache hints for what TickComponent reads first, given by the world a little before the tick runs.
	// Only fetches memory; the default asks for nothing beyond the tick function's own lines.
	virtual void PrefetchForTick() const {}
	// Called when the component is destroyed, after EndPlay.
	virtual void OnComponentDestroyed(bool /*bDestroyingHierarchy*/) {}
	// Tells the owner, which keeps its root as a plain pointer.
	void BeginDestroy() override;

	// Used by the owner and the world; game code calls the functions above.
	void SetOwnerInternal(AActor* NewOwner) { OwnerPrivate = NewOwner; }
	void RegisterComponentTickFunctions(bool bRegister);
	void RouteBeginPlay();
	void RouteEndPlay(EEndPlayReason::Type EndPlayReason);
	void MarkDestroyedWithOwner();

protected:
	bool bIsActive = false;

private:
	AActor* OwnerPrivate = nullptr;
	UWorld* WorldPrivate = nullptr;
	bool bRegistered = false;
	bool bHasBegunPlay = false;
	bool bHasBeenInitialized = false;
	bool bIsBeingDestroyed = false;
	bool bReplicates = false;
};
