/*
 * Drives a component from creation to destruction through guarded state flags. Creation under an
 * actor adds the component to that actor's list; registration then stores the world, runs
 * OnRegister and catches up with activation, initialisation and play if the owner is already that
 * far. The Route functions pair BeginPlay with EndPlay and switch the tick function on and off
 * with them. Destruction undoes these steps in reverse, and its flag is raised first so that the
 * component cannot be registered or begin play again.
 */
#include "Engine/World/ActorComponent.h"

#include "Engine/Core/Log.h"
#include "Engine/World/Actor.h"
#include "Engine/World/TimerManager.h"
#include "Engine/World/World.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UActorComponent)

UActorComponent::UActorComponent()
{
	PrimaryComponentTick.Target = this;
	PrimaryComponentTick.TickGroup = TG_DuringPhysics;
}

UActorComponent::~UActorComponent() = default;

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	if (AActor* Actor = Cast<AActor>(GetOuter())) Actor->AddOwnedComponent(this);
}

void UActorComponent::BeginDestroy()
{
	Super::BeginDestroy();
	if (OwnerPrivate) OwnerPrivate->ForgetRootComponent(this);
}

UWorld* UActorComponent::GetWorld() const
{
	if (WorldPrivate) return WorldPrivate;
	return OwnerPrivate ? OwnerPrivate->GetWorld() : nullptr;
}

bool UActorComponent::ComponentHasTag(FName Tag) const
{
	return !Tag.IsNone() && std::find(ComponentTags.begin(), ComponentTags.end(), Tag) != ComponentTags.end();
}

bool UActorComponent::GetOwnerHasAuthority() const
{
	return !OwnerPrivate || OwnerPrivate->HasAuthority();
}

void UActorComponent::RegisterComponent()
{
	if (bRegistered || IsBeingDestroyed()) return;
	// PostInitProperties only looks at the direct outer, so a component nested deeper may have no
	// owner yet and finds its actor here.
	AActor* Actor = OwnerPrivate ? OwnerPrivate : GetTypedOuter<AActor>();
	if (Actor) Actor->AddOwnedComponent(this);
	UWorld* World = Actor ? Actor->GetWorld() : nullptr;
	if (!World)
	{
		VORN_LOG(LogEngine, Warning, "RegisterComponent: %s has no owner in a world", GetName().c_str());
		return;
	}
	RegisterComponentWithWorld(World);
}

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld)
{
	if (bRegistered || IsBeingDestroyed() || !InWorld) return;
	WorldPrivate = InWorld;
	// Raised before OnRegister, so a nested call to register returns at once.
	bRegistered = true;
	OnRegister();
	AActor* Actor = OwnerPrivate;
	// A component added to an actor that is already up joins it where it stands.
	if (!Actor || Actor->IsActorInitialized())
	{
		if (bAutoActivate && !bIsActive) Activate(true);
		if (bWantsInitializeComponent && !bHasBeenInitialized) InitializeComponent();
	}
	// RouteBeginPlay ignores a component that has already begun, so the actor may route it again
	// later without a second BeginPlay.
	if (Actor && (Actor->HasActorBegunPlay() || Actor->IsActorBeginningPlay())) RouteBeginPlay();
}

void UActorComponent::UnregisterComponent()
{
	if (!bRegistered) return;
	RegisterComponentTickFunctions(false);
	OnUnregister();
	bRegistered = false;
}

void UActorComponent::DestroyComponent(bool /*bPromoteChildren*/)
{
	if (bIsBeingDestroyed) return;
	bIsBeingDestroyed = true;
	// EndPlay runs while the component is still initialised, registered and owned, so overrides
	// can use all three.
	RouteEndPlay(EEndPlayReason::Destroyed);
	if (bHasBeenInitialized) UninitializeComponent();
	OnComponentDestroyed(false);
	UnregisterComponent();
	// Works after unregistration because UnregisterComponent leaves WorldPrivate set.
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearAllTimersForObject(this);
	if (OwnerPrivate) OwnerPrivate->RemoveOwnedComponent(this);
	MarkAsGarbage();
}

// Unlike DestroyComponent, this does not route EndPlay, leave the owner's list or mark the
// component as garbage. Leaving the list alone keeps a loop over it valid.
void UActorComponent::MarkDestroyedWithOwner()
{
	if (bIsBeingDestroyed) return;
	bIsBeingDestroyed = true;
	if (bHasBeenInitialized) UninitializeComponent();
	OnComponentDestroyed(true);
	UnregisterComponent();
	if (UWorld* World = GetWorld()) World->GetTimerManager().ClearAllTimersForObject(this);
}

void UActorComponent::Activate(bool bReset)
{
	if (!bReset && bIsActive) return;
	bIsActive = true;
}

void UActorComponent::Deactivate()
{
	bIsActive = false;
}

void UActorComponent::SetActive(bool bNewActive, bool bReset)
{
	// Deactivate is skipped for an inactive component, while Activate is called even when already
	// active and decides by bReset whether to do anything.
	if (bNewActive)
		Activate(bReset);
	else if (bIsActive)
		Deactivate();
}

void UActorComponent::ToggleActive()
{
	SetActive(!bIsActive);
}

void UActorComponent::SetComponentTickEnabled(bool bEnabled)
{
	PrimaryComponentTick.SetTickFunctionEnable(bEnabled);
}

void UActorComponent::SetComponentTickInterval(float TickInterval)
{
	PrimaryComponentTick.UpdateTickIntervalAndCoolDown(TickInterval);
}

void UActorComponent::RegisterComponentTickFunctions(bool bRegister)
{
	if (!bRegister)
	{
		PrimaryComponentTick.UnRegisterTickFunction();
		return;
	}
	if (IsTemplate() || !PrimaryComponentTick.bCanEverTick) return;
	PrimaryComponentTick.RegisterTickFunction(GetWorld());
}

void UActorComponent::RouteBeginPlay()
{
	if (bHasBegunPlay || !bRegistered || IsBeingDestroyed()) return;
	RegisterComponentTickFunctions(true);
	// Set before BeginPlay, so an EndPlay routed from inside BeginPlay is not lost.
	bHasBegunPlay = true;
	BeginPlay();
}

void UActorComponent::RouteEndPlay(EEndPlayReason::Type EndPlayReason)
{
	if (!bHasBegunPlay) return;
	// Cleared first, so destroying the component from inside EndPlay does not run EndPlay twice.
	bHasBegunPlay = false;
	RegisterComponentTickFunctions(false);
	EndPlay(EndPlayReason);
}

void UActorComponent::GetLifetimeReplicatedProps(TArray<FLifetimeProperty>&) const {}

void UActorComponent::BeginPlay() {}

void UActorComponent::EndPlay(EEndPlayReason::Type) {}

void UActorComponent::TickComponent(float, ELevelTick, FActorComponentTickFunction*) {}
