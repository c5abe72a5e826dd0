/*
 * Ties a controller to the pawn it drives and keeps both sides in step. Possess checks authority
 * and the pawn, then OnPossess frees whatever either side held before, binds the two, takes the
 * pawn's rotation as aim and restarts the pawn; OnUnPossess undoes the bond. The pawn is held by a
 * weak handle, so GetPawn gives null once it is gone. A player state, where there is one, lasts
 * until the controller is destroyed and is let go after the game mode has been told of the logout.
 */
#include "Engine/Framework/Controller.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(AController)

AController::AController()
{
	USceneComponent* Root = CreateDefaultSubobject<USceneComponent>("TransformComponent0");
	// The controller's rotation is its aim, not its parent's.
	Root->SetUsingAbsoluteRotation(true);
	TransformComponent = Root;
	SetRootComponent(Root);
	bOnlyRelevantToOwner = true;
}

APawn* AController::GetPawn() const
{
	return Cast<APawn>(PawnHandle.Get());
}

ACharacter* AController::GetCharacter() const
{
	return Cast<ACharacter>(PawnHandle.Get());
}

UObject* AController::GetPlayerStateObject() const
{
	return PlayerState.Get();
}

void AController::SetPawn(APawn* InPawn)
{
	PawnHandle = InPawn;
}

void AController::Possess(APawn* InPawn)
{
	if (!HasAuthority())
	{
		VORN_LOG(LogEngine, Warning, "Possess: %s tried to possess %s without authority; ignored", GetName().c_str(),
			InPawn ? InPawn->GetName().c_str() : "None");
		return;
	}
	if (InPawn && (InPawn->IsActorBeingDestroyed() || InPawn->GetWorld() != GetWorld()))
	{
		VORN_LOG(LogEngine, Warning, "Possess: %s cannot possess %s (destroyed or in another world)", GetName().c_str(), InPawn->GetName().c_str());
		return;
	}
	OnPossess(InPawn);
}

void AController::UnPossess()
{
	OnUnPossess();
}

void AController::OnPossess(APawn* InPawn)
{
	APawn* const Current = GetPawn();
	// Possessing the pawn already held skips this release but still runs the steps below, so that
	// pawn is bound and restarted again. A null pawn amounts to a plain release.
	if (Current && Current != InPawn) UnPossess();
	if (!InPawn) return;
	// The former controller lets go before PossessedBy runs; otherwise its handle would still name
	// a pawn that now answers to this one.
	if (AController* Previous = InPawn->GetController(); Previous && Previous != this) Previous->UnPossess();
	InPawn->PossessedBy(this);
	SetPawn(InPawn);
	SetControlRotation(InPawn->GetActorRotation());
	AttachToPawn(InPawn);
	InPawn->Restart();
}

void AController::OnUnPossess()
{
	// Kept in a local because the handle is cleared last: GetPawn still returns the pawn while it
	// runs UnPossessed. With no pawn held, a repeated call ends at the next line.
	APawn* const Current = GetPawn();
	if (!Current) return;
	DetachFromPawn();
	Current->UnPossessed();
	SetPawn(nullptr);
}

void AController::AttachToPawn(APawn* InPawn)
{
	if (!bAttachToPawn || !InPawn || !InPawn->GetRootComponent() || !TransformComponent) return;
	TransformComponent->AttachToComponent(InPawn->GetRootComponent(), FAttachmentTransformRules::SnapToTargetNotIncludingScale);
}

void AController::DetachFromPawn()
{
	if (bAttachToPawn && TransformComponent && TransformComponent->GetAttachParent())
		TransformComponent->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
}

void AController::SetControlRotation(const FRotator& NewRotation)
{
	ControlRotation = NewRotation;
	// The root's rotation is absolute, so an attached controller keeps this aim when its pawn
	// turns.
	if (TransformComponent) TransformComponent->SetWorldRotation(NewRotation);
}

void AController::SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	SetActorLocationAndRotation(NewLocation, NewRotation);
	SetControlRotation(NewRotation);
}

void AController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	if (const APawn* Pawn = GetPawn())
	{
		Pawn->GetActorEyesViewPoint(OutLocation, OutRotation);
		return;
	}
	OutLocation = GetActorLocation();
	OutRotation = GetControlRotation();
}

bool AController::IsLocalController() const
{
	const ENetMode Mode = GetNetMode();
	if (Mode == NM_Standalone) return true;
	if (Mode == NM_Client && GetLocalRole() == ROLE_AutonomousProxy) return true;
	// Reached on a server, or on a client without the autonomous role. A server's AI controller
	// passes; the controller of a remote player has ROLE_AutonomousProxy as its remote role and
	// fails.
	return GetRemoteRole() != ROLE_AutonomousProxy && GetLocalRole() == ROLE_Authority;
}

void AController::InitPlayerState()
{
	UWorld* World = GetWorld();
	// A state already present is kept, so a second call spawns nothing.
	if (!World || World->IsClient() || PlayerState) return;
	AGameModeBase* GameMode = AGameModeBase::FindForWorld(World);
	UClass* StateClass = GameMode ? GameMode->PlayerStateClass.Get() : nullptr;
	if (!StateClass)
	{
		if (GameMode) VORN_LOG(LogEngine, Warning, "InitPlayerState: game mode %s names no player state class; using PlayerState", GameMode->GetName().c_str());
		StateClass = APlayerState::StaticClass();
	}
	FActorSpawnParameters Parameters;
	Parameters.Owner = this;
	Parameters.Instigator = GetInstigatorActor();
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	// Deferred so that the state has its id, name and flags before the game state lists it.
	Parameters.bDeferConstruction = true;
	APlayerState* NewState = World->SpawnActor<APlayerState>(StateClass, FTransform::Identity, Parameters);
	if (!NewState) return;
	NewState->SetIsABot(!IsPlayerController());
	if (GameMode)
	{
		NewState->SetPlayerId(GameMode->AllocatePlayerId());
		NewState->SetPlayerNameInternal(GameMode->DefaultPlayerName);
	}
	NewState->FinishSpawning(FTransform::Identity);
	// Set only after spawning has finished; until then this controller still reports no player
	// state.
	PlayerState = NewState;
}

void AController::CleanupPlayerState()
{
	APlayerState* State = PlayerState.Get();
	if (State) State->OnDeactivated();
	PlayerState = nullptr;
}

void AController::PawnPendingDestroy(APawn* InPawn)
{
	if (!InPawn || InPawn != GetPawn()) return;
	UnPossess();
	// Destroy leads to Destroyed, which calls UnPossess once more and finds no pawn left.
	if (!PlayerState && HasAuthority()) Destroy();
}

void AController::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	if (bWantsPlayerState && !IsPlayerController() && HasAuthority()) InitPlayerState();
}

void AController::Destroyed()
{
	if (HasAuthority() && PlayerState)
	{
		// Logout comes before the clean-up so that the game mode can still read the leaving
		// player's state. A controller whose PlayerState was cleared beforehand gets no Logout;
		// AGameModeBase::Login relies on this.
		if (AGameModeBase* GameMode = AGameModeBase::FindForWorld(GetWorld())) GameMode->Logout(this);
		CleanupPlayerState();
	}
	UnPossess();
	Super::Destroyed();
}
