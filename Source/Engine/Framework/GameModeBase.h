#pragma once
// The rules of a game, on the server only (standalone, listen or dedicated; a client never has one).
// It makes the game state, admits players, gives them pawns at player starts and lets them go.
//
// Life of a game mode (SpawnGameMode does the first three steps):
//   spawned with the world's map -> InitGame(map, options) -> the game state is spawned and InitGameState
//   -> StartPlay (the world begins play) -> players log in and out -> the world ends.
// A player's login: PreLogin (remote players, before the connection is accepted; a non-empty error
// refuses) -> Login (the player controller and its player state; InitNewPlayer may still refuse) ->
// PostLogin (HUD, then HandleStartingNewPlayer, which restarts the player with a pawn). The local player
// of a standalone game or a listen server logs in through SpawnLocalPlayerController; the network layer
// admits remote players through PreLogin and SpawnPlayActor (or LoginRemotePlayer, both in one). A departing player's controller is
// destroyed, which calls Logout while it still has its player state.
#include "Engine/Framework/Info.h"
#include "Engine/Framework/UniqueNetIdRepl.h"

class AController;
class AGameStateBase;
class AHUD;
class APawn;
class APlayerController;
class APlayerState;
class UPlayer;
class ULocalPlayer;

class AGameModeBase : public AInfo
{
	VORN_CLASS(AGameModeBase, AInfo)

public:
	AGameModeBase();

	TSubclassOf<AGameStateBase> GameStateClass;
	TSubclassOf<APlayerState> PlayerStateClass;
	TSubclassOf<APlayerController> PlayerControllerClass;
	TSubclassOf<APawn> DefaultPawnClass;
	TSubclassOf<AHUD> HUDClass;
	// The options the game was started with ("?Key=Value?Flag").
	FString OptionsString;
	// The name a player has until the game mode names him ("Name" option, or this and his id).
	FString DefaultPlayerName = "Player";
	bool bUseSeamlessTravel = false;
	bool bPauseable = true;

	// Spawns a game mode of that class into a server world and runs InitGame and the game state set-up.
	// Null (and the reason in OutErrorMessage) for a client world, a class that is not a game mode, or an
	// InitGame that refuses.
	static AGameModeBase* SpawnGameMode(UWorld* World, UClass* GameModeClass, const FString& Options, FString& OutErrorMessage);
	// The game mode of a server world; null on clients.
	static AGameModeBase* FindForWorld(const UWorld* World);

	AGameStateBase* GetGameState() const;
	template <class T> T* GetGameState() const { return Cast<T>(GetGameStateObject()); }

	// Start-up.
	virtual void InitGame(const FString& MapName, const FString& Options, FString& ErrorMessage);
	virtual void InitGameState();
	virtual void StartPlay();
	bool HasMatchStarted() const;

	// Admission.
	virtual void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage);
	virtual APlayerController* Login(UPlayer* NewPlayer, ENetRole InRemoteRole, const FString& Portal, const FString& Options,
		const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage);
	virtual void PostLogin(APlayerController* NewPlayer);
	// A player (human or bot) leaves; his controller still has its player state.
	virtual void Logout(AController* Exiting);
	// Start spot and name ("Name" option, up to 20 characters, else DefaultPlayerName and the player id);
	// a non-empty result refuses the login.
	virtual FString InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& UniqueId, const FString& Options,
		const FString& Portal = FString());
	virtual APlayerController* SpawnPlayerController(ENetRole InRemoteRole, const FString& Options);
	// Login, the controller's roles and player, then PostLogin. Null (with the reason) when refused.
	APlayerController* SpawnPlayActor(UPlayer* NewPlayer, ENetRole RemoteRole, const FString& Portal, const FString& Options,
		const FUniqueNetIdRepl& UniqueId, FString& OutErrorMessage);
	// A remote player's whole admission when the network layer has everything at once: PreLogin, then
	// SpawnPlayActor with the remote player controlling from his machine.
	APlayerController* LoginRemotePlayer(UPlayer* NewPlayer, const FString& Address, const FString& Portal, const FString& Options,
		const FUniqueNetIdRepl& UniqueId, FString& OutErrorMessage);
	// The local player logs in without a network (no PreLogin: nobody is connecting).
	APlayerController* SpawnLocalPlayerController(ULocalPlayer* LocalPlayer, const FString& Options, FString* OutErrorMessage = nullptr);
	// Renames a player; an empty name changes nothing.
	virtual void ChangeName(AController* Controller, const FString& NewName, bool bNameChange);

	// Starting players and pawns. Each X calls its overridable X_Implementation.
	void HandleStartingNewPlayer(APlayerController* NewPlayer) { HandleStartingNewPlayer_Implementation(NewPlayer); }
	virtual void HandleStartingNewPlayer_Implementation(APlayerController* NewPlayer);
	bool PlayerCanRestart(APlayerController* Player) { return PlayerCanRestart_Implementation(Player); }
	virtual bool PlayerCanRestart_Implementation(APlayerController* Player);
	// Gives the player a pawn at a start (the world origin when the map has none) and possesses it.
	virtual void RestartPlayer(AController* NewPlayer);
	virtual void RestartPlayerAtPlayerStart(AController* NewPlayer, AActor* StartSpot);
	virtual void RestartPlayerAtTransform(AController* NewPlayer, const FTransform& SpawnTransform);
	// The start named IncomingName (by PlayerStartTag) when one matches, else the player's start spot,
	// else ChoosePlayerStart. Null when the map has no player start.
	AActor* FindPlayerStart(AController* Player, const FString& IncomingName = FString()) { return FindPlayerStart_Implementation(Player, IncomingName); }
	virtual AActor* FindPlayerStart_Implementation(AController* Player, const FString& IncomingName);
	// The first start no pawn stands on, else the first start; null without starts.
	AActor* ChoosePlayerStart(AController* Player) { return ChoosePlayerStart_Implementation(Player); }
	virtual AActor* ChoosePlayerStart_Implementation(AController* Player);
	virtual bool ShouldSpawnAtStartSpot(AController* Player);
	UClass* GetDefaultPawnClassForController(AController* InController) { return GetDefaultPawnClassForController_Implementation(InController); }
	virtual UClass* GetDefaultPawnClassForController_Implementation(AController* InController);
	APawn* SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot) { return SpawnDefaultPawnFor_Implementation(NewPlayer, StartSpot); }
	virtual APawn* SpawnDefaultPawnFor_Implementation(AController* NewPlayer, AActor* StartSpot);
	APawn* SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform) { return SpawnDefaultPawnAtTransform_Implementation(NewPlayer, SpawnTransform); }
	virtual APawn* SpawnDefaultPawnAtTransform_Implementation(AController* NewPlayer, const FTransform& SpawnTransform);

	// Player controllers that have a player state and are not only spectators (bots are not counted).
	virtual int32 GetNumPlayers() const;
	virtual int32 GetNumSpectators() const;

	// Pausing: allowed when bPauseable or in a standalone game.
	virtual bool AllowPausing(APlayerController* PC = nullptr);
	virtual bool SetPause(APlayerController* PC);
	virtual void ClearPause();

	// The next player id of this game (ids start at 1).
	int32 AllocatePlayerId() { return NextPlayerId++; }

	void PostActorCreated() override;
	void PreInitializeComponents() override;
	void Destroyed() override;

protected:
	// After PostLogin's own steps: sends the HUD class to the player.
	virtual void GenericPlayerInitialization(AController* C);
	virtual void FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation);
	virtual void FailedToRestartPlayer(AController* NewPlayer);

private:
	UObject* GetGameStateObject() const;
	bool UpdatePlayerStartSpot(AController* Player, const FString& Portal, FString& OutErrorMessage);

	TWeakObjectPtr<AGameStateBase> GameState;
	int32 NextPlayerId = 1;
};
