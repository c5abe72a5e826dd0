#pragma once
// What drives a pawn: a player (APlayerController) or the AI (AAIController). A controller possesses
// at most one pawn at a time, holds the rotation it aims with, and owns the player state of its player
// (when it has one). Possession is decided by the machine with authority.
#include "Engine/World/Actor.h"

class APawn;
class ACharacter;
class APlayerState;
class AGameModeBase;

class AController : public AActor
{
	VORN_CLASS(AController, AActor)

public:
	AController();

	// The player's state; null for controllers without one (the AI of an ordinary unit).
	TObjectPtr<APlayerState> PlayerState;
	// Where this player began or last restarted.
	TWeakObjectPtr<AActor> StartSpot;
	// Non-player controllers ask for a player state of the game's class when spawned (bots).
	bool bWantsPlayerState = false;
	// The controller's own location follows the possessed pawn.
	bool bAttachToPawn = false;

	// Possession. Refused (with a warning) without authority or for a pawn being destroyed.
	void Possess(APawn* InPawn);
	void UnPossess();
	APawn* GetPawn() const;
	template <class T> T* GetPawn() const { return Cast<T>(GetPawnObject()); }
	ACharacter* GetCharacter() const;
	template <class T> T* GetPlayerState() const { return Cast<T>(GetPlayerStateObject()); }

	// Aim.
	FRotator GetControlRotation() const { return ControlRotation; }
	virtual void SetControlRotation(const FRotator& NewRotation);
	void SetInitialLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation);
	// Where the controller sees from: its pawn's eyes, or its own place and aim without a pawn.
	virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;

	virtual bool IsPlayerController() const { return false; }
	// Controlled from this machine: always in a standalone game; an AI controller on the machine with
	// authority; a player controller as APlayerController says.
	virtual bool IsLocalController() const;
	bool IsLocalPlayerController() const { return IsPlayerController() && IsLocalController(); }

	// Server: spawns the player state of the game mode's class (or of APlayerState when it names none),
	// owned by this controller, with the game mode's default name.
	virtual void InitPlayerState();
	// The player state is told its player left (OnDeactivated) and forgotten.
	virtual void CleanupPlayerState();

	// The possessed pawn is being destroyed: the controller lets it go, and one without a player state
	// (the AI of an ordinary unit) is destroyed with it.
	virtual void PawnPendingDestroy(APawn* InPawn);

	// Sets the pawn reference without possession steps (replication on clients, game mode set-up).
	virtual void SetPawn(APawn* InPawn);

	void PostInitializeComponents() override;
	void Destroyed() override;

protected:
	// The possession steps; subclasses call the base version first.
	virtual void OnPossess(APawn* InPawn);
	virtual void OnUnPossess();

	// Attaches to or detaches from the pawn when bAttachToPawn.
	void AttachToPawn(APawn* InPawn);
	void DetachFromPawn();

	FRotator ControlRotation = FRotator::ZeroRotator;

private:
	UObject* GetPawnObject() const { return PawnHandle.Get(); }
	UObject* GetPlayerStateObject() const;

	FWeakObjectPtr PawnHandle;
	TObjectPtr<USceneComponent> TransformComponent;
};
