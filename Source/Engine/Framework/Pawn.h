#pragma once
// An actor a controller can possess. The pawn knows its controller and its player's state, can spawn
// its own AI controller, and has a slot for the movement component that moves it. The player state
// reaches every client's copy (listed with the framework's replicated fields); the owning client's copy
// learns its controller through ClientRestart.
#include "Engine/Framework/KeptCapsule.h"
#include "Engine/World/Actor.h"

class AController;
class APlayerController;
class APlayerState;
class UCapsuleComponent;
class UPawnMovementComponent;
class UInputComponent;
struct FMinimalViewInfo;

// When a pawn gets a controller of its AIControllerClass by itself, on the machine with authority.
enum class EAutoPossessAI : uint8
{
	Disabled,
	// Pawns present when the map starts (spawned before the world begins play).
	PlacedInWorld,
	// Pawns spawned during play.
	Spawned,
	PlacedInWorldOrSpawned,
};

class APawn : public AActor
{
	VORN_CLASS(APawn, AActor)

public:
	APawn();

	// The controller class SpawnDefaultController uses (AAIController unless a subclass says otherwise).
	UClass* AIControllerClass = nullptr;
	EAutoPossessAI AutoPossessAI = EAutoPossessAI::PlacedInWorld;
	// Whether the pawn turns with its controller's aim, axis by axis (FaceRotation).
	bool bUseControllerRotationPitch = false;
	bool bUseControllerRotationYaw = true;
	bool bUseControllerRotationRoll = false;
	// Height of the eyes above the pawn's location.
	float BaseEyeHeight = 64.f;

	AController* GetController() const;
	template <class T> T* GetController() const { return Cast<T>(GetControllerObject()); }
	APlayerState* GetPlayerState() const;
	template <class T> T* GetPlayerState() const { return Cast<T>(GetPlayerStateObject()); }
	// The aim of the controller, or the pawn's own rotation without one.
	FRotator GetControlRotation() const;

	// Controlled by a controller of this machine.
	bool IsLocallyControlled() const;
	bool IsPlayerControlled() const;
	bool IsBotControlled() const;

	// Called by the controller when it takes or releases the pawn.
	virtual void PossessedBy(AController* NewController);
	virtual void UnPossessed();
	// After possession on the machine with authority.
	virtual void Restart() {}
	// On the machine of the local player who now controls the pawn: input is set up here.
	virtual void PawnClientRestart();
	// Called once when the pawn's input component is made for a local player.
	virtual void SetupPlayerInputComponent(UInputComponent* /*PlayerInputComponent*/) {}
	UInputComponent* GetInputComponent() const;
	void DestroyPlayerInputComponent();

	// Sets the controller and player state as replication delivers them (no possession steps).
	void SetControllerInternal(AController* NewController);
	void SetPlayerState(APlayerState* NewPlayerState);
	// On clients: the replicated player state arrived; the player state's link back is set.
	void OnRep_PlayerState(const TWeakObjectPtr<APlayerState>& OldPlayerState);

	// Spawns an AIControllerClass controller and lets it possess the pawn; not on clients, not when the
	// pawn already has a controller.
	void SpawnDefaultController();

	// The movement component (the first UPawnMovementComponent of the pawn); null without one.
	virtual UPawnMovementComponent* GetMovementComponent() const;
	FVector GetVelocity() const override;

	// Applies the controller's aim to the axes bUseControllerRotation* select.
	virtual void FaceRotation(const FRotator& NewControlRotation, float DeltaTime = 0.f);

	// Eyes at BaseEyeHeight above the location, looking along the control rotation.
	virtual void GetActorEyesViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
	FVector GetPawnViewLocation() const;
	// The camera of this pawn as a view target: its first active camera component, else its eyes.
	virtual void CalcCamera(float DeltaTime, FMinimalViewInfo& OutResult);

	// An upright cylinder around the pawn's root shape (0 and 0 without a shape at its root).
	virtual void GetSimpleCollisionCylinder(float& OutRadius, float& OutHalfHeight) const;
	float GetSimpleCollisionRadius() const;
	float GetSimpleCollisionHalfHeight() const;

	AActor* GetInstigatorController() const override;
	void PostInitializeComponents() override;
	void Destroyed() override;

private:
	UObject* GetControllerObject() const { return ControllerHandle.Get(); }
	UObject* GetPlayerStateObject() const;
	void DetachFromControllerPendingDestroy();

	FWeakObjectPtr ControllerHandle;
	TWeakObjectPtr<APlayerState> PlayerState;
	FWeakObjectPtr InputComponentHandle;

	// The cylinder of an upright capsule at the root, with what it follows from: the crowd and path
	// following ask for it every frame, and it stays while the root, the capsule's size and its scale
	// and attachment do, as long as the capsule is still turned about Z alone (read every time, since
	// units turn all the while).
	mutable FKeptCapsule KeptCylinder;
	// Out of line, so that answering from the kept cylinder saves no registers.
	[[gnu::noinline]] void CalcAndKeepCylinder(float& OutRadius, float& OutHalfHeight) const;
};
