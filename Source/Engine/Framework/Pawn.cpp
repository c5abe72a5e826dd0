/*
 * Ties a pawn to its controller, player state and input, and answers where it looks from and how
 * much room it takes. Possession sets the owner, controller handle and player state together, and
 * release undoes them in an order that still lets the input component be popped through the
 * controller. The links are weak handles, so code here fetches them anew and tests for null. Pawns
 * may spawn their own AI controller once their components are initialized, and they let go of
 * their controller before the base class handles destruction.
 */
#include "Engine/Framework/Pawn.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Framework/PawnMovementComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Input/EnhancedInputComponent.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Object/Property.h"
#include "Engine/World/World.h"


VORN_IMPLEMENT_CLASS(APawn)

VORN_BEGIN_PROPERTIES(APawn)
	VORN_PROPERTY(PlayerState);
VORN_END_PROPERTIES()

APawn::APawn()
{
	AIControllerClass = AAIController::StaticClass();
	SetReplicates(true);
	NetPriority = 3.f;
}

AController* APawn::GetController() const
{
	return Cast<AController>(ControllerHandle.Get());
}

APlayerState* APawn::GetPlayerState() const
{
	return PlayerState.Get();
}

// Out of line because the header only forward-declares APlayerState, while the GetPlayerState
// template needs it as a UObject to cast.
UObject* APawn::GetPlayerStateObject() const
{
	return PlayerState.Get();
}

FRotator APawn::GetControlRotation() const
{
	const AController* Controller = GetController();
	return Controller ? Controller->GetControlRotation() : GetActorRotation();
}

bool APawn::IsLocallyControlled() const
{
	const AController* Controller = GetController();
	return Controller && Controller->IsLocalController();
}

// Goes by the player state, not the controller, so it also works on copies that know no
// controller. Without a player state, both this and IsBotControlled are false.
bool APawn::IsPlayerControlled() const
{
	const APlayerState* State = GetPlayerState();
	return State && !State->IsABot();
}

bool APawn::IsBotControlled() const
{
	const APlayerState* State = GetPlayerState();
	return State && State->IsABot();
}

void APawn::SetControllerInternal(AController* NewController)
{
	ControllerHandle = NewController;
}

void APawn::SetPlayerState(APlayerState* NewPlayerState)
{
	APlayerState* Old = GetPlayerState();
	// The old state's link is cleared only while it still points here; a state that has already
	// moved on to another pawn keeps its new link.
	if (Old && Old != NewPlayerState && Old->GetPawn() == this) Old->SetPawnPrivate(nullptr);
	PlayerState = NewPlayerState;
	if (NewPlayerState) NewPlayerState->SetPawnPrivate(this);
}

// PlayerState already holds the new value here, so the previous one must come in as the parameter
// for its link back to be cleared.
void APawn::OnRep_PlayerState(const TWeakObjectPtr<APlayerState>& OldPlayerState)
{
	if (APlayerState* Old = OldPlayerState.Get(); Old && Old != PlayerState.Get() && Old->GetPawn() == this) Old->SetPawnPrivate(nullptr);
	if (APlayerState* New = PlayerState.Get()) New->SetPawnPrivate(this);
}

// Only a player controller changes the remote role: autonomous for a player on another machine,
// simulated for one local to this machine. With an AI controller the role stays as it was. A null
// controller clears the owner, handle and player state.
void APawn::PossessedBy(AController* NewController)
{
	SetOwner(NewController);
	ControllerHandle = NewController;
	ForceNetUpdate();
	SetPlayerState(NewController ? NewController->PlayerState.Get() : nullptr);
	// A remote player's controller drives its pawn from the client.
	if (APlayerController* Player = Cast<APlayerController>(NewController); Player && HasAuthority() && GetNetMode() != NM_Standalone)
		SetRemoteRole(Player->IsLocalController() ? ROLE_SimulatedProxy : ROLE_AutonomousProxy);
}

void APawn::UnPossessed()
{
	ForceNetUpdate();
	// Must come before the handle is reset: the input component is popped from the subsystem found
	// through the controller.
	DestroyPlayerInputComponent();
	SetPlayerState(nullptr);
	SetOwner(nullptr);
	ControllerHandle.Reset();
	// Takes back the autonomous role a remote player may have been given, so the released pawn is
	// simulated on clients again.
	if (HasAuthority() && GetIsReplicated()) SetRemoteRole(ROLE_SimulatedProxy);
}

UInputComponent* APawn::GetInputComponent() const
{
	return Cast<UInputComponent>(InputComponentHandle.Get());
}

void APawn::PawnClientRestart()
{
	Restart();
	APlayerController* Player = GetController<APlayerController>();
	// Restart runs on each call, but the input component is made only if there is none, so a
	// repeated restart does not bind or push input twice.
	if (!Player || !Player->IsLocalController() || GetInputComponent()) return;
	UEnhancedInputComponent* Input = NewObject<UEnhancedInputComponent>(this, nullptr, FName("PawnInputComponent0"));
	// Stored before the setup call, so that overrides of SetupPlayerInputComponent already find it
	// through GetInputComponent.
	InputComponentHandle = Input;
	SetupPlayerInputComponent(Input);
	if (UEnhancedInputLocalPlayerSubsystem* Subsystem = Player->GetInputSubsystem()) Subsystem->PushInputComponent(Input);
}

// Can be called again without effect, since the handle is emptied first. The component is
// discarded even if no player controller or subsystem is left to pop it from.
void APawn::DestroyPlayerInputComponent()
{
	UEnhancedInputComponent* Input = Cast<UEnhancedInputComponent>(InputComponentHandle.Get());
	InputComponentHandle.Reset();
	if (!Input) return;
	if (const APlayerController* Player = GetController<APlayerController>())
		if (UEnhancedInputLocalPlayerSubsystem* Subsystem = Player->GetInputSubsystem()) Subsystem->PopInputComponent(Input);
	Input->MarkAsGarbage();
}

void APawn::SpawnDefaultController()
{
	UWorld* World = GetWorld();
	if (!World || World->IsClient() || GetController() || !AIControllerClass || IsActorBeingDestroyed()) return;
	FActorSpawnParameters Parameters;
	Parameters.Instigator = GetInstigatorActor();
	// The controller spawns at the pawn's own location, so a collision there must not refuse the
	// spawn.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AController* NewController = World->SpawnActor<AController>(AIControllerClass, GetActorLocation(), GetActorRotation(), Parameters);
	if (NewController) NewController->Possess(this);
}

UPawnMovementComponent* APawn::GetMovementComponent() const
{
	return FindComponentByClass<UPawnMovementComponent>();
}

FVector APawn::GetVelocity() const
{
	const UPawnMovementComponent* Movement = GetMovementComponent();
	return Movement ? Movement->Velocity : FVector::ZeroVector;
}

// Turns at once, without smoothing over time. With the default flags, a control rotation of pitch
// -20 and yaw 90 turns a pawn at pitch 0 and yaw 30 to pitch 0 and yaw 90.
void APawn::FaceRotation(const FRotator& NewControlRotation, float /*DeltaTime*/)
{
	if (!bUseControllerRotationPitch && !bUseControllerRotationYaw && !bUseControllerRotationRoll) return;
	FRotator Rotation = GetActorRotation();
	if (bUseControllerRotationPitch) Rotation.Pitch = NewControlRotation.Pitch;
	if (bUseControllerRotationYaw) Rotation.Yaw = NewControlRotation.Yaw;
	if (bUseControllerRotationRoll) Rotation.Roll = NewControlRotation.Roll;
	SetActorRotation(Rotation);
}

void APawn::GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	OutLocation = GetPawnViewLocation();
	OutRotation = GetControlRotation();
}

FVector APawn::GetPawnViewLocation() const
{
	// The offset runs along world Z, so the eyes stay straight above the location however the pawn
	// is tilted.
	return GetActorLocation() + FVector(0, 0, BaseEyeHeight);
}

void APawn::CalcCamera(float DeltaTime, FMinimalViewInfo& OutResult)
{
	for (UActorComponent* Component : GetComponents())
	{
		UCameraComponent* Camera = Cast<UCameraComponent>(Component);
		if (Camera && Camera->IsActive())
		{
			Camera->GetCameraView(DeltaTime, OutResult);
			return;
		}
	}
	// Only location and rotation are filled in here; the field of view and aspect ratio stay as
	// the caller passed them.
	GetActorEyesViewPoint(OutResult.Location, OutResult.Rotation);
}

void APawn::GetSimpleCollisionCylinder(float& OutRadius, float& OutHalfHeight) const
{
	const USceneComponent* Root = GetRootComponent();
	const FKeptCapsule& Kept = KeptCylinder;
	// The turn is checked on each call because it is not part of what is kept; a tilted capsule
	// takes the slower path.
	if (Kept.Holds(Root) && UCapsuleComponent::IsTurnedAboutZAlone(Root->GetRelativeRotation()))
	{
		OutRadius = Kept.Size.Radius;
		OutHalfHeight = Kept.Size.HalfHeight;
		return;
	}
	CalcAndKeepCylinder(OutRadius, OutHalfHeight);
}

// Gives zeros without a root shape, and keeps the result only for a plain capsule that
// CalcUprightCylinder accepts. Other shapes are measured afresh on each call. Although const, it
// writes the mutable KeptCylinder.
void APawn::CalcAndKeepCylinder(float& OutRadius, float& OutHalfHeight) const
{
	const USceneComponent* Root = GetRootComponent();
	OutRadius = OutHalfHeight = 0.f;
	const UShapeComponent* Shape = Cast<UShapeComponent>(Root);
	if (!Shape) return;
	// Only a plain capsule is kept: a class of its own could answer its cylinder another way.
	const UCapsuleComponent* Capsule = Shape->GetClass() == UCapsuleComponent::StaticClass() ? static_cast<const UCapsuleComponent*>(Shape) : nullptr;
	if (Capsule && Capsule->CalcUprightCylinder(OutRadius, OutHalfHeight))
	{
		KeptCylinder = FKeptCapsule(*Capsule, OutRadius, OutHalfHeight);
		return;
	}
	Shape->CalcBoundingCylinder(OutRadius, OutHalfHeight);
}

// Goes through the virtual GetSimpleCollisionCylinder, as the half height does, so a subclass
// overriding that one changes both.
float APawn::GetSimpleCollisionRadius() const
{
	float Radius = 0.f, HalfHeight = 0.f;
	GetSimpleCollisionCylinder(Radius, HalfHeight);
	return Radius;
}

float APawn::GetSimpleCollisionHalfHeight() const
{
	float Radius = 0.f, HalfHeight = 0.f;
	GetSimpleCollisionCylinder(Radius, HalfHeight);
	return HalfHeight;
}

AActor* APawn::GetInstigatorController() const
{
	return GetController();
}

void APawn::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	const UWorld* World = GetWorld();
	if (!World || !HasAuthority() || IsTemplate()) return;
	// Present at map start counts as placed in the world; spawned during play as spawned.
	const bool bPlaced = !World->HasBegunPlay();
	// With the default PlacedInWorld, a pawn spawned after play began gets no controller here; it
	// needs Spawned or PlacedInWorldOrSpawned.
	const bool bWants = AutoPossessAI == EAutoPossessAI::PlacedInWorldOrSpawned
		|| (AutoPossessAI == EAutoPossessAI::PlacedInWorld && bPlaced)
		|| (AutoPossessAI == EAutoPossessAI::Spawned && !bPlaced);
	if (bWants) SpawnDefaultController();
}

void APawn::DetachFromControllerPendingDestroy()
{
	AController* Controller = GetController();
	// A controller that already has another pawn is left alone, so destroying this one does not
	// take that pawn from it.
	if (!Controller || Controller->GetPawn() != this) return;
	Controller->PawnPendingDestroy(this);
	// Looked up again because PawnPendingDestroy may already have released the pawn.
	if (GetController()) GetController()->UnPossess();
}

void APawn::Destroyed()
{
	DetachFromControllerPendingDestroy();
	Super::Destroyed();
}
