#pragma once
// The engine of a running game: one per process. It holds the game instance (which outlives every
// world) and the current world, and carries out map travel:
//   - Browse / LoadMap open a map now: the old world ends (EndPlay on every actor), a new world is made
//     with the process's net mode, the map's contents are spawned, the game mode is chosen (?game=, the
//     map's "GameMode", the configured default), spawned and given InitGame, and play begins;
//   - SetClientTravel (OpenLevel) and ServerTravel ask for travel that happens at the start of the next
//     Tick, so a world is never replaced from inside its own frame.
// Joining a server by address and telling clients to follow a server's travel belong to the network
// layer, which plugs in through SetConnectFunction and SetServerTravelNotify.
#include "Engine/Core/Log.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Travel/URL.h"
#include "Engine/World/EngineTypes.h"

#include <functional>

class UGameInstance;
class UGameViewportClient;
class ULocalPlayer;
class UWorld;

DECLARE_LOG_CATEGORY_EXTERN(LogTravel, Log, All)

class UGameEngine : public UObject
{
	VORN_CLASS(UGameEngine, UObject)

public:
	UGameEngine();
	~UGameEngine() override;

	// Creates and initialises the game instance (the configured class) and, in a game client, the
	// viewport and the local player, who logs in to every standalone or listen world opened. The first
	// engine initialised becomes GEngine.
	void Init();
	// Ends the current world (EndPlay with Quit) and shuts the game instance down. Safe to call twice.
	void Shutdown();
	bool IsInitialized() const { return bInitialized; }

	UGameInstance* GetGameInstance() const;
	// Null in a server process.
	UGameViewportClient* GetGameViewport() const;
	ULocalPlayer* GetLocalPlayer() const;
	// The current world; null before the first map and after shutdown.
	UWorld* GetWorld() const override;
	// The URL of the current world.
	const FURL& GetLastURL() const { return LastURL; }

	// Opens a map, or joins a server for an address. False, with the reason, when nothing changed.
	bool Browse(const FURL& URL, FString& OutError);
	// Opens a map now (see above). A map that cannot be read leaves the current world as it is.
	bool LoadMap(const FURL& URL, FString& OutError);
	// Start-up: the command line's first plain token (a map or an address), else the default map of the
	// process; when that fails, the default map. False when not even the default map opens.
	// bOutOpenedNamed tells whether what the command line named is what opened.
	bool BrowseToInitialURL(const FString& CommandLine, bool* bOutOpenedNamed = nullptr);

	// Travel at the start of the next Tick. Relative travel keeps the current URL's options that the
	// new one does not set.
	void SetClientTravel(UWorld* InWorld, const FString& URL, ETravelType TravelType);
	// A server's travel to another map (relative unless bAbsolute); a listen server stays one. Refused
	// (false, with a warning) on a client, for an address, or for a map that does not exist.
	bool ServerTravel(UWorld* InWorld, const FString& URL, bool bAbsolute = false, bool bShouldSkipGameNotify = false);
	bool HasPendingTravel() const { return Pending.bActive; }

	// Carries out pending travel, then runs the current world's frame (with the viewport's input before
	// and its drawing after, in a game client).
	void Tick(float DeltaSeconds);

	// The net mode a world opened for this URL gets: dedicated server in a server process, listen
	// server with ?listen, else standalone.
	static ENetMode GetNetModeForURL(const FURL& URL);
	// The game mode class for a map: ?game= (an alias or a class name), else the map's own, else the
	// configured default, else the base game mode. Names that do not resolve to a game mode are warned
	// about and skipped.
	UClass* ChooseGameModeClass(const FURL& URL, const FString& MapGameMode) const;

	// Hooks of the network layer. The connect function joins the server of an address (it makes the
	// client world); without one, address travel fails cleanly.
	using FConnectFunction = std::function<bool(UGameEngine& Engine, const FURL& URL, FString& OutError)>;
	void SetConnectFunction(FConnectFunction Function) { ConnectFunction = std::move(Function); }
	// Called when a server is about to travel, to tell its clients to follow.
	using FServerTravelNotify = std::function<void(UWorld* ServerWorld, const FURL& URL, bool bShouldSkipGameNotify)>;
	void SetServerTravelNotify(FServerTravelNotify Function) { ServerTravelNotify = std::move(Function); }
	// Called for every world a map was opened into, after play began (local players log in here).
	using FWorldHandler = std::function<void(UWorld* World)>;
	int32 AddPostLoadMapHandler(FWorldHandler Handler);
	void RemovePostLoadMapHandler(int32 HandlerId);

	// Makes the world current (the network layer's client worlds); the old one is ended first.
	void SetCurrentWorld(UWorld* NewWorld);

private:
	struct FPendingTravel
	{
		bool bActive = false;
		bool bServerTravel = false;
		bool bShouldSkipGameNotify = false;
		FString URL;
		ETravelType Type = TRAVEL_Absolute;
	};

	void EndCurrentWorld(EEndPlayReason::Type Reason);
	void ProcessPendingTravel();

	TWeakObjectPtr<UGameInstance> GameInstance;
	TWeakObjectPtr<UGameViewportClient> GameViewport;
	TWeakObjectPtr<ULocalPlayer> LocalPlayer;
	TWeakObjectPtr<UWorld> CurrentWorld;
	FURL LastURL;
	FPendingTravel Pending;
	FConnectFunction ConnectFunction;
	FServerTravelNotify ServerTravelNotify;
	TArray<std::pair<int32, FWorldHandler>> PostLoadMapHandlers;
	int32 NextHandlerId = 0;
	bool bInitialized = false;
};

// The engine of the process (null in programs and tests that make none).
extern UGameEngine* GEngine;
