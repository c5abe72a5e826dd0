#pragma once
// The controller of a human player. On the server there is one per player (local or remote); a client
// has its own player's only. The local copy owns the player's HUD, reads the mouse and the viewport
// through its local player, and receives the input of that player; every copy has a camera manager.
//
// Calls named Client... are reliable remote calls to the owning client: on a local controller their
// _Implementation runs at once; for a remote player the network layer delivers them.
#include "Engine/Collision/CollisionTypes.h"
#include "Engine/Framework/Controller.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/InputMode.h"
#include "Engine/Input/Key.h"
#include "Engine/Input/MouseCursor.h"
#include "Engine/Net/RemoteFunction.h"

#include <optional>

class APlayerCameraManager;
class USceneComponent;
class UPlayer;
class UGameViewportClient;
class ULocalPlayer;
class UInputComponent;
class UEnhancedInputComponent;
class UEnhancedInputLocalPlayerSubsystem;
struct FHitResult;
struct FCollisionQueryParams;
struct FCollisionObjectQueryParams;

class APlayerController : public AController
{
	VORN_CLASS(APlayerController, AController)

public:
	APlayerController();

	UClass* PlayerCameraManagerClass = nullptr;
	TObjectPtr<APlayerCameraManager> PlayerCameraManager;
	TObjectPtr<AHUD> MyHUD;
	// The local player's bindings (made by SetupInputComponent).
	TObjectPtr<UInputComponent> InputComponent;
	// The system cursor is shown over the game (read by a window front end).
	bool bShowMouseCursor = false;
	bool bEnableClickEvents = false;
	bool bEnableMouseOverEvents = false;
	// The cursor shape shown over the game.
	EMouseCursor DefaultMouseCursor = EMouseCursor::Default;
	EMouseCursor CurrentMouseCursor = EMouseCursor::Default;

	bool IsPlayerController() const override { return true; }
	// Always on a client and in a standalone game, never on a dedicated server, and on a listen server
	// only for the host's own controller.
	bool IsLocalController() const override;
	// Marks the host's own controller on a listen server (set by the game mode at login).
	void SetAsLocalPlayerController() { bIsLocalPlayerController = true; }

	// Who this controller acts for; the link goes both ways.
	virtual void SetPlayer(UPlayer* InPlayer);
	UPlayer* GetPlayer() const;
	ULocalPlayer* GetLocalPlayer() const;
	// The viewport its local player looks through; null for a remote player's controller.
	UGameViewportClient* GetViewportClient() const;
	UNetConnection* GetNetConnection() const override;
	// The local player's input subsystem; null on controllers of remote players.
	UEnhancedInputLocalPlayerSubsystem* GetInputSubsystem() const;

	AHUD* GetHUD() const;
	template <class T> T* GetHUD() const { return Cast<T>(GetHUDObject()); }
	// Replaces the HUD with one of that class (the game mode sends its HUD class at login).
	VORN_RPC_CLIENT_RELIABLE(APlayerController, ClientSetHUD, (TSubclassOf<AHUD> NewHUDClass))
	// A plain AHUD (a client whose HUD class has not arrived yet).
	void SpawnDefaultHUD();

	// The player's new pawn is ready: on the owning machine its input is set up.
	VORN_RPC_CLIENT_RELIABLE(APlayerController, ClientRestart, (APawn* NewPawn))

	// View.
	void SetViewTarget(AActor* NewViewTarget);
	AActor* GetViewTarget() const;
	void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const override;

	// Where the player hears from: the override when one is set, else the camera's view point.
	void SetAudioListenerOverride(USceneComponent* AttachToComponent, const FVector& Location, const FRotator& Rotation);
	void ClearAudioListenerOverride();
	bool HasAudioListenerOverride() const { return bOverrideAudioListener; }
	void GetAudioListenerPosition(FVector& OutLocation, FRotator& OutRotation) const;

	// Screen: false without a local player's viewport, or without a mouse position there.
	bool GetMousePosition(float& LocationX, float& LocationY) const;
	bool GetMousePosition(FVector2D& OutPosition) const;
	// 0 x 0 without a viewport.
	void GetViewportSize(int32& SizeX, int32& SizeY) const;
	// Through the camera manager's view of this frame; false for points behind the camera.
	bool ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& ScreenLocation, bool bPlayerViewportRelative = false) const;
	bool DeprojectScreenPositionToWorld(float ScreenX, float ScreenY, FVector& WorldLocation, FVector& WorldDirection) const;
	bool DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const;
	// How far the screen-point traces below reach into the world.
	float HitResultTraceDistance = 100000.f;
	// A line from the camera through the screen point on the channel (Engine/Collision); false without a
	// viewport or a blocking hit.
	bool GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel, const FCollisionQueryParams& CollisionQueryParams,
		FHitResult& HitResult) const;
	bool GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const;
	bool GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, const FCollisionObjectQueryParams& ObjectQueryParams, bool bTraceComplex,
		FHitResult& HitResult) const;
	// The same at the mouse position.
	bool GetHitResultUnderCursor(ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const;
	bool GetHitResultUnderCursorByChannel(ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const
	{
		return GetHitResultUnderCursor(TraceChannel, bTraceComplex, HitResult);
	}

	// Input: SetupInputComponent makes the bindings component (the game's version binds its actions
	// after calling the base); InitInputSystem runs it for a local player and hands the component to
	// the player's input subsystem.
	virtual void SetupInputComponent();
	void InitInputSystem();
	// The key is held for this player's input; false without a local player.
	bool IsInputKeyDown(FKey Key) const;

	// Runs one console line as the player typing it would: the controller's own commands first
	// (ProcessConsoleExec), then "quit" and "exit", then the console's variables and commands. With
	// bWriteToLog the line is logged. False when nothing knew the line's first word.
	virtual bool ConsoleCommand(const FString& Command, bool bWriteToLog = true);
	// The controller's own console commands; true when the line named one (whatever it then did).
	virtual bool ProcessConsoleExec(const FString& /*Command*/) { return false; }

	// Every frame, on every copy; a game's version checks IsLocalController before local work.
	virtual void PlayerTick(float DeltaTime);

	// Pauses or resumes through the game mode (server only); false when the game mode refuses.
	bool SetPause(bool bPause);
	bool IsPaused() const;

	// The player may be given a pawn (has a player state and is not only a spectator).
	virtual bool CanRestartPlayer() const;

	void TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction) override;
	void PostInitializeComponents() override;
	void Destroyed() override;

protected:
	void OnPossess(APawn* InPawn) override;
	void OnUnPossess() override;
	// A departing remote player's pawn leaves with him.
	virtual void PawnLeavingGame();
	virtual void SpawnPlayerCameraManager();

private:
	UEnhancedInputComponent* GetEnhancedInputComponent() const;
	UObject* GetHUDObject() const;

	TObjectPtr<UPlayer> Player;
	bool bIsLocalPlayerController = false;
	bool bOverrideAudioListener = false;
	TWeakObjectPtr<USceneComponent> AudioListenerComponent;
	FVector AudioListenerLocation = FVector::ZeroVector;
	FRotator AudioListenerRotation = FRotator::ZeroRotator;

	// Input mode: how the local player's viewport takes the mouse. Set before a local player arrives
	// (a client's controller begins play before it is given its player), it waits for that player.
public:
	void SetInputMode(const FInputModeDataBase& InData);

private:
	void ApplyPendingInputMode();
	std::optional<FViewportMouseSettings> PendingMouseSettings;
};
