/*
 * Runs one world at a time and replaces it through travel. Requests from SetClientTravel and
 * ServerTravel wait in Pending until Tick, which carries them out before the world's frame: the
 * text is parsed against LastURL, then Browse hands an address to the connect hook and a map to
 * LoadMap. LoadMap reads the map file before it ends the old world, so an unreadable map costs
 * nothing. The world, game instance, viewport and player are held by weak pointers and fetched
 * again through Get() where they are needed. Init has to run first, since LoadMap refuses without
 * it.
 */
#include "Engine/Travel/GameEngine.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/MapFile.h"
#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Travel/GameMapsSettings.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"

DEFINE_LOG_CATEGORY(LogTravel, Log, All)

VORN_IMPLEMENT_CLASS(UGameEngine)

UGameEngine* GEngine = nullptr;

namespace
{
	const char* NetModeName(ENetMode Mode)
	{
		switch (Mode)
		{
		case NM_Standalone: return "standalone";
		case NM_DedicatedServer: return "dedicated server";
		case NM_ListenServer: return "listen server";
		case NM_Client: return "client";
		default: return "?";
		}
	}

	// A game mode class by its name; null (after a warning naming where the name came from) otherwise.
	UClass* FindGameModeClass(const FString& Name, const char* Source)
	{
		UClass* Class = UClass::FindClass(Name);
		if (!Class)
		{
			VORN_LOG(LogTravel, Warning, "Travel: game mode '%s' (%s) is no known class", Name.c_str(), Source);
			return nullptr;
		}
		// The class goes on to SpawnGameMode, so an abstract one is refused just like an unrelated
		// one.
		if (!Class->IsChildOf(AGameModeBase::StaticClass()) || Class->IsAbstract())
		{
			VORN_LOG(LogTravel, Warning, "Travel: class '%s' (%s) is not a game mode that can be spawned", Name.c_str(), Source);
			return nullptr;
		}
		return Class;
	}
}

UGameEngine::UGameEngine() = default;

UGameEngine::~UGameEngine()
{
	// Covers an engine destroyed without Shutdown; if GEngine points to another engine, it stays.
	if (GEngine == this) GEngine = nullptr;
}

void UGameEngine::Init()
{
	if (bInitialized) return;
	// Set before the work starts, so a call to Init made from inside the instance's own Init
	// returns at once. Shutdown clears it again.
	bInitialized = true;
	if (!GEngine) GEngine = this;
	FAssetManager::Install();

	const FGameMapsSettings Settings = FGameMapsSettings::Load();
	UClass* InstanceClass = UClass::FindClass(Settings.GameInstanceClass);
	if (!InstanceClass || !InstanceClass->IsChildOf(UGameInstance::StaticClass()) || InstanceClass->IsAbstract())
	{
		VORN_LOG(LogTravel, Warning, "Game instance class '%s' is not a game instance; the base one is used", Settings.GameInstanceClass.c_str());
		InstanceClass = UGameInstance::StaticClass();
	}
	UGameInstance* Instance = NewObject<UGameInstance>(this, InstanceClass, FName("GameInstance"));
	// Stored before Instance->Init() so that code run from there already finds the instance
	// through GetGameInstance.
	GameInstance = Instance;
	if (!Instance) return;
	Instance->Init();

	// A server process has nobody at the machine.
	if (!GIsClient) return;
	// The viewport is made before the player because the player is handed it below.
	UGameViewportClient* Viewport = NewObject<UGameViewportClient>(Instance, nullptr, FName("GameViewport"));
	ULocalPlayer* Player = NewObject<ULocalPlayer>(Instance, nullptr, FName("LocalPlayer"));
	if (Player) Player->SetViewportClient(Viewport);
	GameViewport = Viewport;
	LocalPlayer = Player;
}

UGameInstance* UGameEngine::GetGameInstance() const
{
	return GameInstance.Get();
}

UGameViewportClient* UGameEngine::GetGameViewport() const
{
	return GameViewport.Get();
}

ULocalPlayer* UGameEngine::GetLocalPlayer() const
{
	return LocalPlayer.Get();
}

UWorld* UGameEngine::GetWorld() const
{
	return CurrentWorld.Get();
}

void UGameEngine::Shutdown()
{
	if (!bInitialized) return;
	// Cleared first: a LoadMap tried by code that runs while the world ends is then refused, and
	// no new world appears during shutdown.
	bInitialized = false;
	Pending = FPendingTravel();
	// The world ends before the instance shuts down, so EndPlay code still has a working game
	// instance.
	EndCurrentWorld(EEndPlayReason::Quit);
	if (UGameInstance* Instance = GameInstance.Get()) Instance->Shutdown();
	if (GEngine == this) GEngine = nullptr;
}

void UGameEngine::EndCurrentWorld(EEndPlayReason::Type Reason)
{
	UWorld* Old = CurrentWorld.Get();
	// Cleared before the world is destroyed. Code running during the teardown sees no current
	// world, and a nested call finds nothing left to end instead of destroying the same world
	// twice.
	CurrentWorld.Reset();
	if (!Old) return;
	VORN_LOG(LogTravel, Log, "Travel: ending world %s", Old->GetMapName().c_str());
	Old->DestroyWorld(Reason);
}

void UGameEngine::SetCurrentWorld(UWorld* NewWorld)
{
	// Without this return, setting the current world again would destroy the very world that is to
	// be kept. A null NewWorld just ends the current one.
	if (NewWorld == CurrentWorld.Get()) return;
	EndCurrentWorld(EEndPlayReason::LevelTransition);
	CurrentWorld = NewWorld;
	if (NewWorld && GameInstance.Get() && NewWorld->GetGameInstance() != GameInstance.Get()) NewWorld->SetGameInstance(GameInstance.Get());
}

ENetMode UGameEngine::GetNetModeForURL(const FURL& URL)
{
	// The kind of process wins over the URL: ?listen changes nothing on a dedicated server.
	if (IsRunningDedicatedServer()) return NM_DedicatedServer;
	return URL.HasOption("listen") ? NM_ListenServer : NM_Standalone;
}

UClass* UGameEngine::ChooseGameModeClass(const FURL& URL, const FString& MapGameMode) const
{
	const FGameMapsSettings Settings = FGameMapsSettings::Load();
	// With an alias "dm" configured, "?game=dm" looks up the class the alias names; without one,
	// "dm" itself is tried as a class name. A name that fails falls through to the next source.
	const FString Requested = StringUtil::Trim(URL.GetOption("game"));
	if (!Requested.empty())
	{
		// An alias first, so that a short name means what the configuration says.
		const FString Aliased = Settings.FindAlias(Requested);
		if (UClass* Class = FindGameModeClass(Aliased.empty() ? Requested : Aliased, "?game= of the travel URL")) return Class;
	}
	if (!MapGameMode.empty())
		if (UClass* Class = FindGameModeClass(MapGameMode, "GameMode of the map")) return Class;
	if (!Settings.GlobalDefaultGameMode.empty())
		if (UClass* Class = FindGameModeClass(Settings.GlobalDefaultGameMode, "GlobalDefaultGameMode of the engine configuration")) return Class;
	// The result is never null, which LoadMap relies on when it logs the class name.
	return AGameModeBase::StaticClass();
}

bool UGameEngine::Browse(const FURL& URL, FString& OutError)
{
	if (!URL.IsAddress()) return LoadMap(URL, OutError);

	// Each failing branch leaves its reason in OutError and meets the others at the warning below;
	// for a failed join the reason is the connect function's own.
	if (IsRunningDedicatedServer())
	{
		OutError = Printf("a dedicated server does not join %s", URL.GetHostPortString().c_str());
	}
	else if (!ConnectFunction)
	{
		OutError = Printf("joining %s needs the network layer, which this build does not have yet", URL.GetHostPortString().c_str());
	}
	else if (ConnectFunction(*this, URL, OutError))
	{
		// Changed only after a successful join, so relative travel after a failed one still builds
		// on the old URL.
		LastURL = URL;
		VORN_LOG(LogTravel, Log, "Travel: joining %s", URL.ToString().c_str());
		return true;
	}
	VORN_LOG(LogTravel, Warning, "Travel to %s failed: %s", URL.ToString().c_str(), OutError.c_str());
	return false;
}

bool UGameEngine::LoadMap(const FURL& URL, FString& OutError)
{
	if (!bInitialized)
	{
		OutError = "the engine is not initialised";
		return false;
	}
	FMapFile Map;
	if (URL.Map.empty() || !Map.Load(URL.Map))
	{
		OutError = Printf("map '%s' could not be loaded", URL.Map.c_str());
		VORN_LOG(LogTravel, Warning, "Travel to %s failed: %s", URL.ToString().c_str(), OutError.c_str());
		return false;
	}

	// The point of no return: if no world can be made after this, there is no current world at
	// all, and ProcessPendingTravel then falls back to the default map.
	EndCurrentWorld(EEndPlayReason::LevelTransition);

	const ENetMode NetMode = GetNetModeForURL(URL);
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, GameInstance.Get(), FName(Map.GetMapName()), NetMode);
	if (!World)
	{
		OutError = "no world could be made";
		return false;
	}
	World->SetMapName(Map.GetMapName());
	// The world is made current and LastURL updated before anything is spawned, so spawned actors
	// find the world through GetWorld, and travel they ask for with it is accepted by
	// SetClientTravel.
	CurrentWorld = World;
	LastURL = URL;
	FMapLoader::SpawnMapContents(World, Map);

	// A game mode that refuses (it says why) leaves a world without rules rather than no world at all.
	UClass* GameModeClass = ChooseGameModeClass(URL, Map.GetGameModeName());
	const FString Options = URL.GetOptionsString();
	FString GameError;
	AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, GameModeClass, Options, GameError);
	if (!GameMode)
		VORN_LOG(LogTravel, Log, "Travel: %s opens without game mode (%s refused: %s)", URL.ToString().c_str(), GameModeClass->GetName().c_str(),
			GameError.c_str());
	// The game mode starts play before the world's BeginPlay, and the local player joins after
	// both.
	if (GameMode) GameMode->StartPlay();
	World->BeginPlay();
	VORN_LOG(LogTravel, Log, "Travel: opened %s as %s with %s", URL.ToString().c_str(), NetModeName(NetMode),
		GameModeClass->GetName().c_str());

	ULocalPlayer* Player = LocalPlayer.Get();
	// IsValid is asked again because the game mode may have been destroyed while play began. A
	// refused login is only logged: the map still counts as opened.
	if (GameMode && Player && IsValid(GameMode) && NetMode != NM_DedicatedServer)
	{
		FString LoginError;
		if (!GameMode->SpawnLocalPlayerController(Player, Options, &LoginError))
			VORN_LOG(LogTravel, Warning, "Travel: the local player could not join %s: %s", Map.GetMapName().c_str(), LoginError.c_str());
	}

	// The loop runs over a copy because a handler may add or remove handlers; one removed
	// meanwhile is still called this round. The check of the current world skips the remaining
	// handlers once one of them has replaced or ended the world.
	const auto Handlers = PostLoadMapHandlers;
	for (const auto& [Id, Handler] : Handlers)
		if (Handler && CurrentWorld.Get() == World) Handler(World);
	return true;
}

bool UGameEngine::BrowseToInitialURL(const FString& CommandLine, bool* bOutOpenedNamed)
{
	if (bOutOpenedNamed) *bOutOpenedNamed = false;
	const FString DefaultMap = FGameMapsSettings::Load().GetDefaultMap();
	const FString Token = FParse::FirstPlainToken(CommandLine);
	FString Error;
	FURL URL;
	if (!Token.empty())
	{
		// A token that does not parse is logged with its reason here; when Browse fails it has
		// logged the reason itself, so only the fallback is reported.
		if (!FURL::Parse(Token, URL, Error))
			VORN_LOG(LogTravel, Warning, "Travel: '%s' is no map or address (%s); opening %s", Token.c_str(), Error.c_str(), DefaultMap.c_str());
		else if (Browse(URL, Error))
		{
			if (bOutOpenedNamed) *bOutOpenedNamed = true;
			return true;
		}
		else
			VORN_LOG(LogTravel, Warning, "Travel: opening the default map %s instead", DefaultMap.c_str());
	}
	FURL Default;
	// The default has to be a map. Text such as "L.Menu" parses as an address because of its dot
	// and is turned down here.
	if (FURL::Parse(DefaultMap, Default, Error) && !Default.IsAddress() && LoadMap(Default, Error)) return true;
	VORN_LOG(LogTravel, Error, "Travel: the default map '%s' could not be opened (%s): no world runs", DefaultMap.c_str(), Error.c_str());
	return false;
}

void UGameEngine::SetClientTravel(UWorld* InWorld, const FString& URL, ETravelType TravelType)
{
	// A null InWorld is accepted and means whatever world is current.
	if (InWorld && InWorld != CurrentWorld.Get())
	{
		VORN_LOG(LogTravel, Warning, "Travel to %s ignored: world %s is not the current world", URL.c_str(), InWorld->GetName().c_str());
		return;
	}
	// The latest request replaces an earlier one. The URL stays plain text until
	// ProcessPendingTravel, so a mistake in it shows up only at the next Tick.
	Pending = FPendingTravel();
	Pending.bActive = true;
	Pending.URL = URL;
	Pending.Type = TravelType;
}

bool UGameEngine::ServerTravel(UWorld* InWorld, const FString& URLText, bool bAbsolute, bool bShouldSkipGameNotify)
{
	UWorld* World = CurrentWorld.Get();
	// Unlike in SetClientTravel, a null InWorld is refused.
	if (!World || InWorld != World || World->IsClient())
	{
		VORN_LOG(LogTravel, Warning, "ServerTravel to %s refused: only the server's current world travels this way", URLText.c_str());
		return false;
	}
	FURL URL;
	FString Error;
	// Checked now rather than at the next Tick, so the caller learns of a bad URL from the return
	// value.
	if (!FURL::Parse(URLText, LastURL, bAbsolute ? TRAVEL_Absolute : TRAVEL_Relative, URL, Error) || URL.IsAddress() ||
		!FMapFile::DoesMapExist(URL.Map))
	{
		VORN_LOG(LogTravel, Warning, "ServerTravel to %s refused: %s", URLText.c_str(),
			!Error.empty() ? Error.c_str() : (URL.IsAddress() ? "a server travels to maps, not addresses" : "no such map"));
		return false;
	}
	// A listen server keeps listening through travel.
	if (World->IsListenServer() && !URL.HasOption("listen")) URL.AddOption("listen");
	Pending = FPendingTravel();
	Pending.bActive = true;
	Pending.bServerTravel = true;
	Pending.bShouldSkipGameNotify = bShouldSkipGameNotify;
	// The options are already merged: from "L_A?listen?game=dm", a relative "L_B" is stored as
	// "L_B?listen?game=dm". Marking it absolute keeps the later parse from merging again, which
	// would bring back options that an absolute request dropped.
	Pending.URL = URL.ToString();
	Pending.Type = TRAVEL_Absolute;
	return true;
}

void UGameEngine::ProcessPendingTravel()
{
	if (!Pending.bActive) return;
	const FPendingTravel Travel = Pending;
	// Cleared before travelling, so a request made while the new map loads survives for the next
	// Tick and this one is not repeated.
	Pending = FPendingTravel();

	FURL URL;
	FString Error;
	if (!FURL::Parse(Travel.URL, LastURL, Travel.Type, URL, Error))
	{
		VORN_LOG(LogTravel, Warning, "Travel to %s failed: %s", Travel.URL.c_str(), Error.c_str());
		return;
	}
	// Clients are told while the old world is still current, before Browse ends it.
	if (Travel.bServerTravel && ServerTravelNotify) ServerTravelNotify(CurrentWorld.Get(), URL, Travel.bShouldSkipGameNotify);
	VORN_LOG(LogTravel, Log, "%s to %s", Travel.bServerTravel ? "ServerTravel" : "Travel", URL.ToString().c_str());
	// After a failed travel, a world that is still there simply keeps running.
	if (Browse(URL, Error) || CurrentWorld.Get()) return;
	// Nothing to stand in: fall back to the default map rather than run without a world.
	BrowseToInitialURL(FString());
}

void UGameEngine::Tick(float DeltaSeconds)
{
	ProcessPendingTravel();
	// Fetched after the travel, so a newly opened world gets its first frame in this same Tick.
	UWorld* World = CurrentWorld.Get();
	if (!World) return;
	UGameViewportClient* Viewport = GameViewport.Get();
	if (Viewport) Viewport->TickInput(World, DeltaSeconds);
	World->Tick(DeltaSeconds);
	// The frame may have ended the world (travel is deferred, but a world can end itself).
	if (Viewport && CurrentWorld.Get() == World) Viewport->Draw(World);
}

int32 UGameEngine::AddPostLoadMapHandler(FWorldHandler Handler)
{
	// Ids count up from 1, and the id of a removed handler is not given out again.
	PostLoadMapHandlers.emplace_back(++NextHandlerId, std::move(Handler));
	return NextHandlerId;
}

void UGameEngine::RemovePostLoadMapHandler(int32 HandlerId)
{
	std::erase_if(PostLoadMapHandlers, [HandlerId](const auto& Entry) { return Entry.first == HandlerId; });
}
