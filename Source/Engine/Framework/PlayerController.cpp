/*
 * Ties a player to the pawn, camera, HUD and input that serve him in a world. SetPlayer links both
 * sides and, for a local player, sets up input; PostInitializeComponents makes the camera manager
 * and, with authority, the player state. Possession turns the view to the pawn and asks for a
 * client restart, which hands the pawn its controller on the player's side. Viewpoint and
 * projection calls read the camera manager's cached view, so they are only as fresh as its last
 * update. Destroyed takes these ties apart again.
 */
#include "Engine/Framework/PlayerController.h"

#include "Engine/Core/Console.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Input/EnhancedInputComponent.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Net/NetConnection.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(APlayerController)

APlayerController::APlayerController()
{
	PlayerCameraManagerClass = APlayerCameraManager::StaticClass();
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bTickEvenWhenPaused = true;
	SetReplicates(true);
	bOnlyRelevantToOwner = true;
}

bool APlayerController::IsLocalController() const
{
	// The flag settles it for a host, where the net mode alone cannot tell the host's own player
	// from remote ones. Standalone and client controllers count as local even before a player is
	// set.
	if (bIsLocalPlayerController) return true;
	switch (GetNetMode())
	{
	case NM_Standalone:
	case NM_Client: return true;
	default: return false;
	}
}

// Player ---------------------------------------------------------------------------------------------

void APlayerController::SetPlayer(UPlayer* InPlayer)
{
	// The old player is let go only if it still points here; one already handed to another
	// controller keeps that newer link.
	if (UPlayer* Old = Player.Get(); Old && Old != InPlayer && Old->GetPlayerController() == this) Old->SetPlayerController(nullptr);
	Player = InPlayer;
	if (!InPlayer) return;
	InPlayer->SetPlayerController(this);
	if (Cast<ULocalPlayer>(InPlayer))
	{
		// Must come before InitInputSystem, which returns early for a controller that is not
		// local, as this one would be on a host without the flag.
		bIsLocalPlayerController = true;
		InitInputSystem();
		ApplyPendingInputMode();
	}
}

UPlayer* APlayerController::GetPlayer() const
{
	return Player.Get();
}

ULocalPlayer* APlayerController::GetLocalPlayer() const
{
	return Cast<ULocalPlayer>(Player.Get());
}

UGameViewportClient* APlayerController::GetViewportClient() const
{
	const ULocalPlayer* Local = GetLocalPlayer();
	return Local ? Local->GetViewportClient() : nullptr;
}

UNetConnection* APlayerController::GetNetConnection() const
{
	UPlayer* P = Player.Get();
	return P ? P->AsNetConnection() : nullptr;
}

UEnhancedInputLocalPlayerSubsystem* APlayerController::GetInputSubsystem() const
{
	const ULocalPlayer* Local = GetLocalPlayer();
	return Local ? Local->GetSubsystem<UEnhancedInputLocalPlayerSubsystem>() : nullptr;
}

UEnhancedInputComponent* APlayerController::GetEnhancedInputComponent() const
{
	return Cast<UEnhancedInputComponent>(InputComponent.Get());
}

// HUD ------------------------------------------------------------------------------------------------

AHUD* APlayerController::GetHUD() const
{
	return MyHUD.Get();
}

UObject* APlayerController::GetHUDObject() const
{
	return MyHUD.Get();
}

void APlayerController::ClientSetHUD_Implementation(TSubclassOf<AHUD> NewHUDClass)
{
	// The HUD lives on the player's own machine (in a world without network the call runs anywhere).
	if (!IsLocalController()) return;
	// The old HUD goes before the world is checked, so without a world the controller ends up with
	// none. A null class gives the plain AHUD.
	if (AHUD* Old = MyHUD.Get()) Old->Destroy();
	MyHUD = nullptr;
	UWorld* World = GetWorld();
	if (!World) return;
	UClass* HUDClass = NewHUDClass ? NewHUDClass.Get() : AHUD::StaticClass();
	FActorSpawnParameters Parameters;
	Parameters.Owner = this;
	Parameters.Instigator = GetInstigatorActor();
	MyHUD = World->SpawnActor<AHUD>(HUDClass, FTransform::Identity, Parameters);
}

void APlayerController::SpawnDefaultHUD()
{
	// A HUD already present is kept, whatever its class. The implementation is called directly, so
	// the HUD is made here without a remote call.
	if (MyHUD || !IsLocalController()) return;
	ClientSetHUD_Implementation(AHUD::StaticClass());
}

// Pawn -----------------------------------------------------------------------------------------------

void APlayerController::ClientRestart_Implementation(APawn* NewPawn)
{
	if (!IsLocalController()) return;
	// A null pawn is passed on as well, but then nothing is restarted and the view target stays as
	// it was.
	SetPawn(NewPawn);
	if (!NewPawn) return;
	// The pawn gets its controller before PawnClientRestart, so restart code can already ask for
	// it.
	NewPawn->SetControllerInternal(this);
	NewPawn->PawnClientRestart();
	SetViewTarget(NewPawn);
}

void APlayerController::OnPossess(APawn* InPawn)
{
	Super::OnPossess(InPawn);
	// Goes on only if the base class really took the pawn; otherwise neither the view nor the
	// client would match what is possessed.
	if (!InPawn || GetPawn() != InPawn) return;
	SetViewTarget(InPawn);
	ClientRestart(InPawn);
}

void APlayerController::OnUnPossess()
{
	// Read before the base class runs, since the pawn may no longer be held afterwards.
	APawn* Current = GetPawn();
	Super::OnUnPossess();
	// Only a view that was on the released pawn moves to the controller, which then shows its own
	// location and control rotation. A view set to some other actor stays there.
	if (Current && GetViewTarget() == Current) SetViewTarget(this);
}

void APlayerController::PawnLeavingGame()
{
	// The local pointer keeps the pawn at hand after UnPossess, so it can be destroyed once it is
	// released.
	if (APawn* Current = GetPawn())
	{
		UnPossess();
		Current->Destroy();
	}
}

bool APlayerController::CanRestartPlayer() const
{
	// Without a player state the answer is no, the same as for a player who only watches.
	return PlayerState && !PlayerState->IsOnlyASpectator();
}

// View -----------------------------------------------------------------------------------------------

void APlayerController::SpawnPlayerCameraManager()
{
	UWorld* World = GetWorld();
	if (!World || PlayerCameraManager) return;
	// A class that is unset or not a camera manager falls back to the base manager, so the spawn
	// below gets a usable class.
	UClass* ManagerClass = PlayerCameraManagerClass && PlayerCameraManagerClass->IsChildOf(APlayerCameraManager::StaticClass())
		? PlayerCameraManagerClass : APlayerCameraManager::StaticClass();
	FActorSpawnParameters Parameters;
	Parameters.Owner = this;
	Parameters.Instigator = GetInstigatorActor();
	APlayerCameraManager* Manager = World->SpawnActor<APlayerCameraManager>(ManagerClass, FTransform::Identity, Parameters);
	// Stored before InitializeFor, which already works out a first view, so code called from there
	// can find the manager through this controller.
	PlayerCameraManager = Manager;
	if (Manager) Manager->InitializeFor(this);
}

void APlayerController::SetViewTarget(AActor* NewViewTarget)
{
	// Without a manager the request is dropped, not kept for later; a new manager starts from the
	// pawn or the controller.
	if (APlayerCameraManager* Manager = PlayerCameraManager.Get()) Manager->SetViewTarget(NewViewTarget);
}

AActor* APlayerController::GetViewTarget() const
{
	const APlayerCameraManager* Manager = PlayerCameraManager.Get();
	// With no manager the controller stands in as its own view target; the cast is needed because
	// this const method returns a mutable actor.
	return Manager ? Manager->GetViewTarget() : const_cast<APlayerController*>(this);
}

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	if (const APlayerCameraManager* Manager = PlayerCameraManager.Get())
	{
		Manager->GetCameraViewPoint(OutLocation, OutRotation);
		return;
	}
	Super::GetPlayerViewPoint(OutLocation, OutRotation);
}

bool APlayerController::ConsoleCommand(const FString& Command, bool bWriteToLog)
{
	const FString Line = StringUtil::Trim(Command);
	if (Line.empty()) return false;
	if (bWriteToLog) VORN_LOG(LogConsole, Log, "%s", Line.c_str());
	// Exec handlers come first, so one that accepts the line keeps it from the quit check and the
	// console manager.
	if (ProcessConsoleExec(Line)) return true;
	// Only the first word is compared, in any case: "Quit now" gives "Quit" and asks to exit. A
	// line without blanks is taken whole, since substr accepts the npos that the search returns.
	const FString First = Line.substr(0, Line.find_first_of(" \t"));
	if (StringUtil::EqualsIgnoreCase(First, "quit") || StringUtil::EqualsIgnoreCase(First, "exit"))
	{
		FPlatformMisc::RequestExit(false, "ConsoleCommand");
		return true;
	}
	return FConsoleManager::Get().Execute(Line, GetWorld());
}

void APlayerController::SetAudioListenerOverride(USceneComponent* AttachToComponent, const FVector& Location, const FRotator& Rotation)
{
	bOverrideAudioListener = true;
	AudioListenerComponent = AttachToComponent;
	AudioListenerLocation = Location;
	AudioListenerRotation = Rotation;
}

void APlayerController::ClearAudioListenerOverride()
{
	bOverrideAudioListener = false;
	// The stored location and rotation are left as they are; they are not read while the flag is
	// off.
	AudioListenerComponent = nullptr;
}

void APlayerController::GetAudioListenerPosition(FVector& OutLocation, FRotator& OutRotation) const
{
	if (!bOverrideAudioListener)
	{
		GetPlayerViewPoint(OutLocation, OutRotation);
		return;
	}
	// With a component the override is relative to it.
	if (const USceneComponent* Component = AudioListenerComponent.Get())
	{
		const FTransform Transform = Component->GetComponentTransform();
		// With an unrotated, unscaled component at (100, 0, 0) and an override of (0, 0, 50), the
		// listener is at (100, 0, 50). If the component reads null, the same override is taken as
		// a world position below.
		OutLocation = Transform.TransformPosition(AudioListenerLocation);
		OutRotation = (Transform.GetRotation() * AudioListenerRotation.Quaternion()).Rotator();
		return;
	}
	OutLocation = AudioListenerLocation;
	OutRotation = AudioListenerRotation;
}

// Screen ---------------------------------------------------------------------------------------------

bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const
{
	FVector2D Position;
	// On failure both outputs are left untouched, so callers must check the result before using
	// them.
	if (!GetMousePosition(Position)) return false;
	LocationX = static_cast<float>(Position.X);
	LocationY = static_cast<float>(Position.Y);
	return true;
}

bool APlayerController::GetMousePosition(FVector2D& OutPosition) const
{
	const UGameViewportClient* Viewport = GetViewportClient();
	return Viewport && Viewport->GetMousePosition(OutPosition);
}

void APlayerController::GetViewportSize(int32& SizeX, int32& SizeY) const
{
	// Zero stands for no viewport; the projection methods test for it and fail instead of working
	// with an empty screen.
	SizeX = SizeY = 0;
	const UGameViewportClient* Viewport = GetViewportClient();
	if (!Viewport) return;
	SizeX = Viewport->GetViewportSizeX();
	SizeY = Viewport->GetViewportSizeY();
}

bool APlayerController::ProjectWorldLocationToScreen(const FVector& WorldLocation, FVector2D& ScreenLocation, bool /*bPlayerViewportRelative*/) const
{
	// One player per viewport, so viewport-relative and absolute positions are the same.
	int32 SizeX = 0, SizeY = 0;
	GetViewportSize(SizeX, SizeY);
	const APlayerCameraManager* Manager = PlayerCameraManager.Get();
	// Failing here leaves ScreenLocation as the caller had it, unlike the deprojection below,
	// which zeroes its outputs first.
	if (!Manager || SizeX <= 0 || SizeY <= 0) return false;
	return Manager->GetCameraCacheView().ProjectWorldToScreen(WorldLocation, FVector2D(SizeX, SizeY), ScreenLocation);
}

bool APlayerController::DeprojectScreenPositionToWorld(float ScreenX, float ScreenY, FVector& WorldLocation, FVector& WorldDirection) const
{
	WorldLocation = WorldDirection = FVector::ZeroVector;
	int32 SizeX = 0, SizeY = 0;
	GetViewportSize(SizeX, SizeY);
	const APlayerCameraManager* Manager = PlayerCameraManager.Get();
	if (!Manager || SizeX <= 0 || SizeY <= 0) return false;
	return Manager->GetCameraCacheView().DeprojectScreenToWorld(FVector2D(ScreenX, ScreenY), FVector2D(SizeX, SizeY), WorldLocation, WorldDirection);
}

bool APlayerController::DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const
{
	float X = 0.f, Y = 0.f;
	if (!GetMousePosition(X, Y))
	{
		// Zeroed here too, because this way out never reaches DeprojectScreenPositionToWorld,
		// which would otherwise do it.
		WorldLocation = WorldDirection = FVector::ZeroVector;
		return false;
	}
	return DeprojectScreenPositionToWorld(X, Y, WorldLocation, WorldDirection);
}

// Input ----------------------------------------------------------------------------------------------

void APlayerController::SetupInputComponent()
{
	// Made only once, so a repeated InitInputSystem keeps the component and the bindings on it.
	if (!InputComponent) InputComponent = NewObject<UEnhancedInputComponent>(this, nullptr, FName("PC_InputComponent0"));
}

bool APlayerController::IsInputKeyDown(FKey Key) const
{
	const UEnhancedInputLocalPlayerSubsystem* Subsystem = GetInputSubsystem();
	const UEnhancedPlayerInput* Input = Subsystem ? Subsystem->GetPlayerInput() : nullptr;
	// Any missing link gives false: no local player, no subsystem, no player input or an invalid
	// key.
	return Input && Key.IsValid() && Input->IsPressed(Key);
}

void APlayerController::InitInputSystem()
{
	if (!IsLocalController()) return;
	SetupInputComponent();
	UEnhancedInputLocalPlayerSubsystem* Subsystem = GetInputSubsystem();
	UEnhancedInputComponent* Component = GetEnhancedInputComponent();
	// The subsystem is reached through the local player. A call made before SetPlayer can create
	// the component but not push it; SetPlayer calls again once the player is there.
	if (!Subsystem || !Component) return;
	// Pushing again moves it to the top instead of adding it twice.
	Subsystem->PopInputComponent(Component);
	Subsystem->PushInputComponent(Component);
}

// Frame ----------------------------------------------------------------------------------------------

void APlayerController::PlayerTick(float /*DeltaTime*/) {}

void APlayerController::TickActor(float DeltaSeconds, ELevelTick TickType, FActorTickFunction& ThisTickFunction)
{
	if (IsActorBeingDestroyed()) return;
	PlayerTick(DeltaSeconds);
	// Checked again because PlayerTick may have destroyed this controller, and the base tick must
	// not run on it then.
	if (IsActorBeingDestroyed()) return;
	Super::TickActor(DeltaSeconds, TickType, ThisTickFunction);
}

bool APlayerController::SetPause(bool bPause)
{
	AGameModeBase* GameMode = AGameModeBase::FindForWorld(GetWorld());
	// Without a game mode for this world nothing changes and the call reports false. Clearing
	// reports true even if the game was not paused.
	if (!GameMode) return false;
	if (!bPause)
	{
		GameMode->ClearPause();
		return true;
	}
	return GameMode->SetPause(this);
}

bool APlayerController::IsPaused() const
{
	const UWorld* World = GetWorld();
	return World && World->IsPaused();
}

// Life -----------------------------------------------------------------------------------------------

void APlayerController::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	// The base class may have destroyed the actor during its own setup; a player state or camera
	// manager spawned now would be left over.
	if (IsActorBeingDestroyed()) return;
	if (HasAuthority() && GetNetMode() != NM_Client) InitPlayerState();
	SpawnPlayerCameraManager();
	// A client's controller gets a HUD at once; the server's class replaces it when it arrives.
	if (GetNetMode() == NM_Client) SpawnDefaultHUD();
}

void APlayerController::Destroyed()
{
	if (GetPawn())
	{
		// A player who leaves the server takes his pawn along; a local player's pawn only loses him.
		if (!Player && HasAuthority())
			PawnLeavingGame();
		else
			UnPossess();
	}
	// Both were spawned by this controller and are destroyed with it, after the pawn is released,
	// so OnUnPossess can still reach the camera manager.
	if (AHUD* HUD = MyHUD.Get()) HUD->Destroy();
	MyHUD = nullptr;
	if (APlayerCameraManager* Manager = PlayerCameraManager.Get()) Manager->Destroy();
	PlayerCameraManager = nullptr;
	if (UEnhancedInputComponent* Component = GetEnhancedInputComponent())
		if (UEnhancedInputLocalPlayerSubsystem* Subsystem = GetInputSubsystem()) Subsystem->PopInputComponent(Component);
	// The link is cleared only if it still points here, so a player who already has a new
	// controller does not lose it.
	if (UPlayer* P = Player.Get(); P && P->GetPlayerController() == this) P->SetPlayerController(nullptr);
	Super::Destroyed();
}
