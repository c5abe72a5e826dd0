/*
 * Runs the server's side of a game: it sets up the game state, admits players and gives them
 * pawns. SpawnGameMode creates the mode and calls InitGame before the spawn finishes, since
 * finishing it creates the game state. Remote and local players both pass through SpawnPlayActor,
 * where Login makes the controller, roles and player are set, and PostLogin hands over the HUD
 * class and starts the player. Starting means finding a start, spawning a pawn there and having
 * the controller possess it. One static map, keyed by world, lets other code find the mode through
 * FindForWorld.
 */
#include "Engine/Framework/GameModeBase.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/PlayerStart.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Framework/WatcherPawn.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(AGameModeBase)

namespace
{
	// Worlds do not name their game mode; each game mode records itself here when spawned.
	TMap<const UWorld*, TWeakObjectPtr<AGameModeBase>>& GameModesByWorld()
	{
		// One map serves every world in the process. Its values are weak, so an entry does not
		// keep a game mode alive, and its keys are bare pointers that are compared but not
		// followed.
		static TMap<const UWorld*, TWeakObjectPtr<AGameModeBase>> Map;
		return Map;
	}

	// The first Count characters of UTF-8 text (a character is never cut in two).
	FString LeftCharacters(const FString& Text, size_t Count)
	{
		size_t Bytes = 0;
		for (size_t Characters = 0; Bytes < Text.size() && Characters < Count; ++Characters)
		{
			// Takes the lead byte, then the loop below takes its continuation bytes (those of the
			// form 10xxxxxx). For "Zoë" and a Count of 3 the steps add 1, 1 and 2 bytes, so 4
			// bytes are kept.
			++Bytes;
			while (Bytes < Text.size() && (static_cast<unsigned char>(Text[Bytes]) & 0xC0) == 0x80) ++Bytes;
		}
		return Text.substr(0, Bytes);
	}

	// Whether a pawn already stands in the start's room.
	bool IsStartOccupied(const UWorld* World, const APlayerStart* Start)
	{
		const FVector Spot = Start->GetActorLocation();
		for (APawn* Pawn : TActorRange<APawn>(World))
		{
			// The pawn's cylinder is tested against the start's: both the horizontal and the
			// vertical gap must be too small. A pawn of radius 34 and half height 88 blocks the
			// start when nearer than 74 across and 180 up or down; at exactly those distances the
			// start counts as free.
			float Radius = 0.f, HalfHeight = 0.f;
			Pawn->GetSimpleCollisionCylinder(Radius, HalfHeight);
			const FVector Delta = Pawn->GetActorLocation() - Spot;
			// The start's own room: radius 40, half height 92.
			if (Delta.Size2D() < Radius + 40.0 && std::fabs(Delta.Z) < HalfHeight + 92.0) return true;
		}
		return false;
	}
}

AGameModeBase::AGameModeBase()
{
	GameStateClass = AGameStateBase::StaticClass();
	PlayerStateClass = APlayerState::StaticClass();
	PlayerControllerClass = APlayerController::StaticClass();
	DefaultPawnClass = ASpectatorPawn::StaticClass();
	HUDClass = AHUD::StaticClass();
	// The rules exist on the server alone.
	SetReplicates(false);
}

// Registration -----------------------------------------------------------------------------------

AGameModeBase* AGameModeBase::SpawnGameMode(UWorld* World, UClass* GameModeClass, const FString& Options, FString& OutErrorMessage)
{
	// A null result comes with a message, except for a null world, which leaves the message empty.
	OutErrorMessage.clear();
	if (!World) return nullptr;
	if (World->IsClient())
	{
		OutErrorMessage = "A client world has no game mode";
		return nullptr;
	}
	if (!GameModeClass || !GameModeClass->IsChildOf(AGameModeBase::StaticClass()))
	{
		OutErrorMessage = Printf("%s is not a game mode class", GameModeClass ? GameModeClass->GetName().c_str() : "None");
		return nullptr;
	}
	FActorSpawnParameters Parameters;
	// Deferred so that InitGame can read the options, and refuse, before any component is
	// initialised or a game state exists.
	Parameters.bDeferConstruction = true;
	AGameModeBase* GameMode = World->SpawnActor<AGameModeBase>(GameModeClass, FTransform::Identity, Parameters);
	if (!GameMode)
	{
		OutErrorMessage = Printf("Could not spawn game mode %s", GameModeClass->GetName().c_str());
		return nullptr;
	}
	GameMode->InitGame(World->GetMapName(), Options, OutErrorMessage);
	// The message is the only sign of refusal: whatever an InitGame override writes there ends the
	// spawn. The mode is then destroyed without having been finished.
	if (!OutErrorMessage.empty())
	{
		VORN_LOG(LogEngine, Warning, "InitGame of %s refused: %s", GameMode->GetName().c_str(), OutErrorMessage.c_str());
		GameMode->Destroy();
		return nullptr;
	}
	// The game state is made while the spawn finishes (PreInitializeComponents).
	GameMode->FinishSpawning(FTransform::Identity);
	// Finishing the spawn can run code that destroys the mode, so the caller gets null instead of
	// a dying actor.
	return GameMode->IsActorBeingDestroyed() ? nullptr : GameMode;
}

AGameModeBase* AGameModeBase::FindForWorld(const UWorld* World)
{
	if (!World) return nullptr;
	auto& Map = GameModesByWorld();
	const auto It = Map.find(World);
	if (It == Map.end()) return nullptr;
	AGameModeBase* GameMode = It->second.Get();
	// The world is compared again because a new world may be allocated at the address of an old
	// one, and the stale entry would then match its key.
	if (!GameMode || GameMode->GetWorld() != World || GameMode->IsActorBeingDestroyed()) return nullptr;
	return GameMode;
}

void AGameModeBase::PostActorCreated()
{
	Super::PostActorCreated();
	// Templates such as class default objects are not game modes in play and must not enter the
	// map.
	if (IsTemplate() || !GetWorld()) return;
	auto& Map = GameModesByWorld();
	// Drops entries whose mode has gone without removing itself, so the map does not grow from
	// world to world.
	std::erase_if(Map, [](const auto& Entry) { return !Entry.second.IsValid(); });
	// A later game mode in the same world replaces the earlier one.
	Map[GetWorld()] = this;
}

void AGameModeBase::Destroyed()
{
	auto& Map = GameModesByWorld();
	const auto It = Map.find(GetWorld());
	// Only its own entry is removed. If mode B was spawned after mode A in one world, destroying A
	// leaves B registered.
	if (It != Map.end() && It->second == this) Map.erase(It);
	Super::Destroyed();
}

AGameStateBase* AGameModeBase::GetGameState() const
{
	return GameState.Get();
}

UObject* AGameModeBase::GetGameStateObject() const
{
	return GameState.Get();
}

// Start-up ---------------------------------------------------------------------------------------

void AGameModeBase::InitGame(const FString& /*MapName*/, const FString& Options, FString& /*ErrorMessage*/)
{
	OptionsString = Options;
}

void AGameModeBase::PreInitializeComponents()
{
	Super::PreInitializeComponents();
	UWorld* World = GetWorld();
	// A game state that is already set is kept, so running this again does not spawn a second one.
	if (!World || GameState.IsValid()) return;
	UClass* StateClass = GameStateClass.Get();
	if (!StateClass)
	{
		VORN_LOG(LogEngine, Warning, "Game mode %s names no game state class; using GameStateBase", GetName().c_str());
		StateClass = AGameStateBase::StaticClass();
	}
	FActorSpawnParameters Parameters;
	Parameters.Instigator = GetInstigatorActor();
	Parameters.bDeferConstruction = true;
	AGameStateBase* NewState = World->SpawnActor<AGameStateBase>(StateClass, FTransform::Identity, Parameters);
	if (!NewState) return;
	// The links in both directions are set before the spawn finishes, so code that runs while the
	// state initialises can reach the mode and the mode can return its state. InitGameState
	// follows once the state is complete.
	NewState->AuthorityGameMode = this;
	GameState = NewState;
	NewState->FinishSpawning(FTransform::Identity);
	InitGameState();
}

void AGameModeBase::InitGameState()
{
	if (AGameStateBase* State = GameState.Get()) State->GameModeClass = GetClass();
}

void AGameModeBase::StartPlay()
{
	// With a game state, the start of play goes through it; without one the world is started
	// directly, so play begins either way.
	if (AGameStateBase* State = GameState.Get())
		State->HandleBeginPlay();
	else if (UWorld* World = GetWorld())
		World->BeginPlay();
}

bool AGameModeBase::HasMatchStarted() const
{
	const AGameStateBase* State = GameState.Get();
	return State && State->HasMatchStarted();
}

// Admission --------------------------------------------------------------------------------------

void AGameModeBase::PreLogin(const FString& /*Options*/, const FString& /*Address*/, const FUniqueNetIdRepl& /*UniqueId*/, FString& /*ErrorMessage*/)
{
	// Every player is welcome here; games add their own refusals.
}

APlayerController* AGameModeBase::SpawnPlayerController(ENetRole InRemoteRole, const FString& /*Options*/)
{
	UWorld* World = GetWorld();
	if (!World) return nullptr;
	UClass* ControllerClass = PlayerControllerClass.Get() ? PlayerControllerClass.Get() : APlayerController::StaticClass();
	FActorSpawnParameters Parameters;
	Parameters.Instigator = GetInstigatorActor();
	// Deferred: the controller must know it is local before it initialises (camera, HUD, input).
	Parameters.bDeferConstruction = true;
	// Until FinishSpawning runs the controller is only half made, so anything it must know while
	// initialising has to be set between the two calls.
	APlayerController* Controller = World->SpawnActor<APlayerController>(ControllerClass, FTransform::Identity, Parameters);
	if (!Controller) return nullptr;
	// A player that nobody controls from afar is this machine's own.
	if (InRemoteRole == ROLE_SimulatedProxy) Controller->SetAsLocalPlayerController();
	Controller->FinishSpawning(FTransform::Identity);
	return Controller->IsActorBeingDestroyed() ? nullptr : Controller;
}

// Makes the controller and lets InitNewPlayer judge it. Failure gives null and a filled
// ErrorMessage, with nothing left behind; success gives a controller whose roles and player
// SpawnPlayActor has yet to set.
APlayerController* AGameModeBase::Login(UPlayer* /*NewPlayer*/, ENetRole InRemoteRole, const FString& Portal, const FString& Options,
	const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	ErrorMessage.clear();
	APlayerController* Controller = SpawnPlayerController(InRemoteRole, Options);
	if (!Controller)
	{
		ErrorMessage = "Failed to spawn player controller";
		return nullptr;
	}
	if (APlayerState* State = Controller->PlayerState.Get()) State->SetUniqueId(UniqueId);
	ErrorMessage = InitNewPlayer(Controller, UniqueId, Options, Portal);
	if (!ErrorMessage.empty())
	{
		// A refused player never joined: no Logout, and his fresh player state goes with the controller.
		if (APlayerState* State = Controller->PlayerState.Get())
		{
			// Cleared before Destroy, because AController::Destroyed calls Logout whenever a
			// player state is still attached. Once cleared, that path no longer cleans the state
			// up, so it is destroyed here, provided this controller owns it.
			Controller->PlayerState = nullptr;
			if (State->GetOwner() == Controller) State->Destroy();
		}
		Controller->Destroy();
		return nullptr;
	}
	return Controller;
}

// Sets the start spot, spectator flag and name from the join options. The returned text is empty
// on success and refuses the player otherwise; a missing start is only logged and does not refuse.
FString AGameModeBase::InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& /*UniqueId*/, const FString& Options,
	const FString& Portal)
{
	if (!NewPlayerController) return "No player controller";
	FString ErrorMessage;
	if (!UpdatePlayerStartSpot(NewPlayerController, Portal, ErrorMessage))
	{
		// Without a start the player begins at the world origin.
		VORN_LOG(LogEngine, Verbose, "InitNewPlayer: %s", ErrorMessage.c_str());
		ErrorMessage.clear();
	}
	APlayerState* State = NewPlayerController->PlayerState.Get();
	if (State && UGameplayStatics::ParseOption(Options, "SpectatorOnly") == "1") State->SetIsOnlyASpectator(true);
	// The limit counts characters and not bytes, so 20 accented letters fit although they take
	// more than 20 bytes.
	FString Name = LeftCharacters(UGameplayStatics::ParseOption(Options, "Name"), 20);
	// The id keeps unnamed players apart: a DefaultPlayerName of "Guest" and an id of 7 give
	// "Guest7".
	if (Name.empty()) Name = DefaultPlayerName + std::to_string(State ? State->GetPlayerId() : 0);
	ChangeName(NewPlayerController, Name, false);
	return ErrorMessage;
}

// Player must not be null. Recording the start here has a lasting effect: ShouldSpawnAtStartSpot
// then holds, so the restart at the end of login, and later ones, come back to this start for as
// long as it exists.
bool AGameModeBase::UpdatePlayerStartSpot(AController* Player, const FString& Portal, FString& OutErrorMessage)
{
	OutErrorMessage.clear();
	AActor* Start = FindPlayerStart(Player, Portal);
	if (!Start)
	{
		OutErrorMessage = "Could not find a starting spot";
		return false;
	}
	Player->StartSpot = Start;
	FRotator Rotation = Start->GetActorRotation();
	Rotation.Roll = 0;
	Player->SetInitialLocationAndRotation(Start->GetActorLocation(), Rotation);
	return true;
}

APlayerController* AGameModeBase::SpawnPlayActor(UPlayer* NewPlayer, ENetRole RemoteRole, const FString& Portal, const FString& Options,
	const FUniqueNetIdRepl& UniqueId, FString& OutErrorMessage)
{
	APlayerController* Controller = Login(NewPlayer, RemoteRole, Portal, Options, UniqueId, OutErrorMessage);
	if (!Controller)
	{
		VORN_LOG(LogEngine, Log, "Login refused: %s", OutErrorMessage.c_str());
		return nullptr;
	}
	// The roles are settled before PostLogin, since possession needs authority. For a remote
	// player the autonomous remote role also makes AController::IsLocalController false on the
	// server. ROLE_None is the one value that turns replication off.
	Controller->SetRole(ROLE_Authority);
	Controller->SetReplicates(RemoteRole != ROLE_None);
	if (RemoteRole == ROLE_AutonomousProxy) Controller->SetRemoteRole(ROLE_AutonomousProxy);
	// The player is attached before PostLogin, so the HUD and pawn steps run on a controller that
	// already has its player.
	Controller->SetPlayer(NewPlayer);
	PostLogin(Controller);
	// PostLogin can be overridden and may throw the player out again, hence the last check.
	return Controller->IsActorBeingDestroyed() ? nullptr : Controller;
}

APlayerController* AGameModeBase::LoginRemotePlayer(UPlayer* NewPlayer, const FString& Address, const FString& Portal,
	const FString& Options, const FUniqueNetIdRepl& UniqueId, FString& OutErrorMessage)
{
	OutErrorMessage.clear();
	// PreLogin runs before anything is spawned, so a refusal here leaves nothing to undo.
	PreLogin(Options, Address, UniqueId, OutErrorMessage);
	if (!OutErrorMessage.empty())
	{
		VORN_LOG(LogEngine, Log, "PreLogin refused %s: %s", Address.c_str(), OutErrorMessage.c_str());
		return nullptr;
	}
	return SpawnPlayActor(NewPlayer, ROLE_AutonomousProxy, Portal, Options, UniqueId, OutErrorMessage);
}

APlayerController* AGameModeBase::SpawnLocalPlayerController(ULocalPlayer* LocalPlayer, const FString& Options, FString* OutErrorMessage)
{
	FString Error;
	const FUniqueNetIdRepl NoId;
	// ROLE_SimulatedProxy is what marks the player as local for SpawnPlayerController. A local
	// player skips PreLogin and has neither a portal nor a unique id.
	APlayerController* Controller = SpawnPlayActor(LocalPlayer, ROLE_SimulatedProxy, FString(), Options, NoId, Error);
	if (OutErrorMessage) *OutErrorMessage = Error;
	return Controller;
}

void AGameModeBase::PostLogin(APlayerController* NewPlayer)
{
	if (!NewPlayer) return;
	// The HUD class goes out before the player is started, so it is known by the time a pawn is
	// possessed.
	GenericPlayerInitialization(NewPlayer);
	HandleStartingNewPlayer(NewPlayer);
}

void AGameModeBase::GenericPlayerInitialization(AController* C)
{
	if (APlayerController* Player = Cast<APlayerController>(C)) Player->ClientSetHUD(HUDClass.Get());
}

void AGameModeBase::Logout(AController* /*Exiting*/) {}

void AGameModeBase::ChangeName(AController* Controller, const FString& NewName, bool /*bNameChange*/)
{
	// An empty name leaves the present one untouched.
	if (!Controller || NewName.empty()) return;
	if (APlayerState* State = Controller->PlayerState.Get()) State->SetPlayerName(NewName);
}

// Starting players -------------------------------------------------------------------------------

void AGameModeBase::HandleStartingNewPlayer_Implementation(APlayerController* NewPlayer)
{
	// A player turned down here stays logged in without a pawn until something calls
	// RestartPlayer, which does not ask PlayerCanRestart itself.
	if (PlayerCanRestart(NewPlayer)) RestartPlayer(NewPlayer);
}

bool AGameModeBase::PlayerCanRestart_Implementation(APlayerController* Player)
{
	return Player && !Player->IsActorBeingDestroyed() && Player->CanRestartPlayer();
}

void AGameModeBase::RestartPlayer(AController* NewPlayer)
{
	if (!NewPlayer || NewPlayer->IsActorBeingDestroyed()) return;
	AActor* Start = FindPlayerStart(NewPlayer);
	// FindPlayerStart may be overridden and return nothing; the spot recorded at login then
	// serves. If that is null too, the restart goes on without a start.
	if (!Start) Start = NewPlayer->StartSpot.Get();
	RestartPlayerAtPlayerStart(NewPlayer, Start);
}

void AGameModeBase::RestartPlayerAtPlayerStart(AController* NewPlayer, AActor* StartSpot)
{
	if (!NewPlayer || NewPlayer->IsActorBeingDestroyed()) return;
	// No pawn class means this player is meant to have no pawn, so the restart ends quietly and
	// FailedToRestartPlayer is not called.
	if (!GetDefaultPawnClassForController(NewPlayer)) return;
	const FRotator SpawnRotation = StartSpot ? StartSpot->GetActorRotation() : FRotator::ZeroRotator;
	// A pawn already possessed is kept where it stands; only the start spot and the aim change.
	if (!NewPlayer->GetPawn())
		if (APawn* Pawn = SpawnDefaultPawnFor(NewPlayer, StartSpot)) NewPlayer->Possess(Pawn);
	// Asks the controller and not the spawn result, because Possess may refuse a pawn that did
	// spawn, for instance one already being destroyed. Either failure ends here.
	if (!NewPlayer->GetPawn())
	{
		FailedToRestartPlayer(NewPlayer);
		return;
	}
	if (StartSpot) NewPlayer->StartSpot = StartSpot;
	// Comes after Possess, which has set the aim to the pawn's rotation. For a start with pitch
	// 10, yaw 90 and roll 5, the pawn is spawned with yaw 90 alone, while the aim ends at pitch
	// 10, yaw 90 and roll 0.
	FinishRestartPlayer(NewPlayer, SpawnRotation);
}

// Works like RestartPlayerAtPlayerStart but leaves StartSpot alone, so a later RestartPlayer still
// returns to the earlier start.
void AGameModeBase::RestartPlayerAtTransform(AController* NewPlayer, const FTransform& SpawnTransform)
{
	if (!NewPlayer || NewPlayer->IsActorBeingDestroyed()) return;
	if (!GetDefaultPawnClassForController(NewPlayer)) return;
	if (!NewPlayer->GetPawn())
		if (APawn* Pawn = SpawnDefaultPawnAtTransform(NewPlayer, SpawnTransform)) NewPlayer->Possess(Pawn);
	if (!NewPlayer->GetPawn())
	{
		FailedToRestartPlayer(NewPlayer);
		return;
	}
	FinishRestartPlayer(NewPlayer, SpawnTransform.Rotator());
}

void AGameModeBase::FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation)
{
	FRotator Rotation = StartRotation;
	Rotation.Roll = 0;
	NewPlayer->SetControlRotation(Rotation);
}

void AGameModeBase::FailedToRestartPlayer(AController* NewPlayer)
{
	VORN_LOG(LogEngine, Warning, "RestartPlayer: no pawn for %s", NewPlayer ? NewPlayer->GetName().c_str() : "None");
}

AActor* AGameModeBase::FindPlayerStart_Implementation(AController* Player, const FString& IncomingName)
{
	// Tries three sources in turn: a start tagged with the given name, the player's recorded spot,
	// then ChoosePlayerStart. A name that matches no tag is not an error; the search simply goes
	// on.
	const UWorld* World = GetWorld();
	if (!IncomingName.empty())
	{
		const FName Tag(IncomingName);
		for (APlayerStart* Start : TActorRange<APlayerStart>(World))
			if (Start->PlayerStartTag == Tag) return Start;
	}
	// Player is not null here, since ShouldSpawnAtStartSpot is false for a null player.
	if (ShouldSpawnAtStartSpot(Player)) return Player->StartSpot.Get();
	return ChoosePlayerStart(Player);
}

// Takes the first free start in the world's order. With the first of three starts occupied the
// second is returned; with all occupied the first is shared, and a world without starts gives
// null.
AActor* AGameModeBase::ChoosePlayerStart_Implementation(AController* /*Player*/)
{
	const UWorld* World = GetWorld();
	APlayerStart* FirstStart = nullptr;
	for (APlayerStart* Start : TActorRange<APlayerStart>(World))
	{
		if (!IsStartOccupied(World, Start)) return Start;
		if (!FirstStart) FirstStart = Start;
	}
	return FirstStart;
}

bool AGameModeBase::ShouldSpawnAtStartSpot(AController* Player)
{
	AActor* Spot = Player ? Player->StartSpot.Get() : nullptr;
	return Spot && !Spot->IsActorBeingDestroyed();
}

UClass* AGameModeBase::GetDefaultPawnClassForController_Implementation(AController* /*InController*/)
{
	// Both restart paths and the pawn spawn ask this method, so an override that picks a class per
	// controller takes effect in all of them; null means no pawn.
	return DefaultPawnClass.Get();
}

APawn* AGameModeBase::SpawnDefaultPawnFor_Implementation(AController* NewPlayer, AActor* StartSpot)
{
	// Pawns stand upright: only the start's yaw is taken.
	FRotator Rotation;
	FVector Location;
	if (StartSpot)
	{
		Rotation.Yaw = StartSpot->GetActorRotation().Yaw;
		Location = StartSpot->GetActorLocation();
	}
	return SpawnDefaultPawnAtTransform(NewPlayer, FTransform(Rotation, Location));
}

// Spawns the pawn without possessing it; the restart methods do that. The spawn is not deferred,
// so the pawn is complete on return. Null is passed back for the caller to report through
// FailedToRestartPlayer.
APawn* AGameModeBase::SpawnDefaultPawnAtTransform_Implementation(AController* NewPlayer, const FTransform& SpawnTransform)
{
	UWorld* World = GetWorld();
	UClass* PawnClass = GetDefaultPawnClassForController(NewPlayer);
	if (!World || !PawnClass) return nullptr;
	FActorSpawnParameters Parameters;
	Parameters.Instigator = GetInstigatorActor();
	APawn* Pawn = World->SpawnActor<APawn>(PawnClass, SpawnTransform, Parameters);
	if (!Pawn)
		VORN_LOG(LogEngine, Warning, "SpawnDefaultPawnAtTransform: could not spawn a %s at %s", PawnClass->GetName().c_str(),
			SpawnTransform.GetLocation().ToString().c_str());
	return Pawn;
}

int32 AGameModeBase::GetNumPlayers() const
{
	int32 Count = 0;
	// Controllers without a player state are counted neither here nor in GetNumSpectators, so the
	// two sums can fall short of the number of controllers.
	for (APlayerController* Controller : TActorRange<APlayerController>(GetWorld()))
		if (const APlayerState* State = Controller->PlayerState.Get(); State && !State->IsOnlyASpectator()) ++Count;
	return Count;
}

int32 AGameModeBase::GetNumSpectators() const
{
	int32 Count = 0;
	for (APlayerController* Controller : TActorRange<APlayerController>(GetWorld()))
		if (const APlayerState* State = Controller->PlayerState.Get(); State && State->IsOnlyASpectator()) ++Count;
	return Count;
}

// Pausing ----------------------------------------------------------------------------------------

bool AGameModeBase::AllowPausing(APlayerController* /*PC*/)
{
	// A standalone game can be paused whatever bPauseable says, since nobody else is held up by
	// it.
	return bPauseable || GetNetMode() == NM_Standalone;
}

bool AGameModeBase::SetPause(APlayerController* PC)
{
	// False means the request was turned down and the world's pause state was left as it was.
	if (!AllowPausing(PC)) return false;
	if (UWorld* World = GetWorld()) World->SetPaused(true);
	return true;
}

void AGameModeBase::ClearPause()
{
	// Unlike SetPause this asks no permission, so a paused game can resume even if AllowPausing
	// has since become false.
	if (UWorld* World = GetWorld()) World->SetPaused(false);
}
