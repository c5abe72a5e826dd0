/*
 * Builds a server world and a set of client drivers in one process, joined by a loopback network,
 * and moves them forward together in fixed steps. Nothing progresses between calls: joining,
 * replication and travel happen only while StepOnce runs, through Tick or TickUntil. Engine
 * objects are held by weak pointers, so the accessors return null once an object is gone. Each
 * client gets its world from its driver's map callback, which may replace it later.
 */
#include "Common/VornNetSession.h"

#include "Engine/Assets/MapFile.h"
#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/Log.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/GameInstance.h"

#include <cmath>

// The order matters: CreateServerWorld reads ServerGameInstance, the listening driver needs the
// world, and clients connect to a server that is already listening.
FVornNetSession::FVornNetSession(const FVornNetSessionSettings& InSettings)
	: Settings(InSettings), Network(std::make_shared<FLoopbackNetwork>(InSettings.Network))
{
	if (Settings.bServerGameInstance)
	{
		UGameInstance* Instance = NewObject<UGameInstance>(nullptr, nullptr, FName("ServerGameInstance"));
		Instance->Init();
		ServerGameInstance = Instance;
	}
	UWorld* World = CreateServerWorld(Settings.MapName, FName("ServerWorld"));
	ServerWorld = World;
	FString Error;

	UNetDriver* Driver = NewObject<UNetDriver>(nullptr, nullptr, FName("ServerNetDriver"));
	// Zero is a real timeout here; only a negative value keeps the driver's own. AdjustSettings
	// runs afterwards and so has the last word.
	if (Settings.RelevantTimeout >= 0.f) Driver->Settings.RelevantTimeout = Settings.RelevantTimeout;
	if (Settings.AdjustSettings) Settings.AdjustSettings(Driver->Settings);
	if (!Driver->InitListen(Network->CreateTransport(), World, Port, Error)) VORN_LOG(LogNet, Error, "Session: %s", Error.c_str());
	ServerDriver = Driver;

	for (int32 Index = 0; Index < Settings.NumClients; ++Index) AddClient();
	if (Settings.bWaitForJoin)
	{
		// The limit is session time, not wall time: 5 seconds at the default step of 1/60 is about
		// 300 steps. If it runs out, bReady stays false.
		bReady = TickUntil(
			[this] {
				for (int32 Index = 0; Index < GetNumClients(); ++Index)
					if (!GetClientController(Index)) return false;
				return true;
			},
			5.f);
	}
	else
		bReady = true;
}

// Clients go before the server, and each driver is shut down before the world it serves is
// destroyed. The game instance follows the server world that belongs to it, and garbage is
// collected last, when everything has been released.
FVornNetSession::~FVornNetSession()
{
	for (std::unique_ptr<FClient>& Client : Clients)
	{
		if (UNetDriver* Driver = Client->Driver.Get())
		{
			Driver->Shutdown();
			Driver->MarkAsGarbage();
		}
		DestroyClientWorld(*Client);
	}
	if (UNetDriver* Driver = ServerDriver.Get())
	{
		Driver->Shutdown();
		Driver->MarkAsGarbage();
	}
	if (UWorld* World = ServerWorld.Get()) World->DestroyWorld();
	if (UGameInstance* Instance = ServerGameInstance.Get())
	{
		Instance->Shutdown();
		Instance->MarkAsGarbage();
	}
	FUObjectArray::CollectGarbage();
}

UGameInstance* FVornNetSession::GetServerGameInstance() const
{
	return ServerGameInstance.Get();
}

UWorld* FVornNetSession::CreateServerWorld(const FString& MapName, FName WorldName)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, ServerGameInstance.Get(), WorldName, Settings.ServerNetMode);
	World->SetMapName(MapName.empty() ? FString("SessionMap") : MapName);
	// A name without a map file is no error: the world stays bare but keeps that name. Only an
	// existing map that fails to load is logged.
	if (!MapName.empty() && FMapFile::DoesMapExist(MapName) && !FMapLoader::LoadMap(World, MapName))
		VORN_LOG(LogNet, Error, "Session: map %s could not be loaded", MapName.c_str());
	FString Error;
	UClass* GameModeClass = Settings.GameModeClass ? Settings.GameModeClass : AGameModeBase::StaticClass();
	AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, GameModeClass, Settings.GameOptions, Error);
	// Runs between spawning and StartPlay, so the changes are in place before play begins.
	if (GameMode && Settings.AdjustGameMode) Settings.AdjustGameMode(*GameMode);
	if (GameMode)
		GameMode->StartPlay();
	else
	{
		VORN_LOG(LogNet, Error, "Session: the game mode refused: %s", Error.c_str());
		// Without a game mode to start play, the world is started directly, so the session still
		// has a running server world.
		World->BeginPlay();
	}
	return World;
}

// The old world outlives the switch: clients are notified first, then the new world is built and
// handed to the driver, and only then is the old one destroyed, so the driver never points at a
// destroyed world. The game instance is passed on to the new world.
void FVornNetSession::ServerTravel(const FString& MapName)
{
	UNetDriver* Driver = ServerDriver.Get();
	if (Driver) Driver->NotifyServerTravel(MapName);
	UWorld* Old = ServerWorld.Get();
	UWorld* New = CreateServerWorld(MapName, FName(Printf("ServerWorld_%s", MapName.c_str())));
	ServerWorld = New;
	if (Driver) Driver->SetWorld(New);
	if (Old) Old->DestroyWorld(EEndPlayReason::LevelTransition);
}

AGameModeBase* FVornNetSession::GetGameMode() const
{
	return AGameModeBase::FindForWorld(ServerWorld.Get());
}

FLoopbackTransport* FVornNetSession::GetServerTransport() const
{
	UNetDriver* Driver = ServerDriver.Get();
	// The cast relies on the constructor having given the driver a transport made by the loopback
	// network.
	return Driver ? static_cast<FLoopbackTransport*>(Driver->GetTransport()) : nullptr;
}

int32 FVornNetSession::AddClient(const FString& Options)
{
	// The count before the new entry is added becomes its index. Entries are never removed, so an
	// index stays valid after a disconnect or drop.
	const int32 Index = GetNumClients();
	auto Client = std::make_unique<FClient>();
	UNetDriver* Driver = NewObject<UNetDriver>(nullptr, nullptr, FName(Printf("ClientNetDriver_%d", Index)));
	if (Settings.AdjustSettings) Settings.AdjustSettings(Driver->Settings);
	FClient* Raw = Client.get();
	// The driver calls this whenever it needs a world for a map, so any earlier world is destroyed
	// first. Raw stays valid as Clients grows, because each FClient has its own heap allocation.
	Driver->LoadMapFunction = [this, Raw, Index](UNetDriver&, const FString& MapName) {
		DestroyClientWorld(*Raw);
		// In a session without a map the client gets a bare world too; the name sent by the server
		// is then only set on it as a label.
		UWorld* World = UNetDriver::CreateClientWorld(Settings.MapName.empty() ? FString() : MapName, nullptr, FName(Printf("ClientWorld_%d", Index)));
		if (World && Settings.MapName.empty()) World->SetMapName(MapName);
		Raw->World = World;
		return World;
	};
	FURL URL;
	FString Error;
	// Options replace the session's ClientOptions instead of adding to them: "?Name=Ana" yields a
	// URL ending in ":7777?Name=Ana".
	FURL::Parse(Printf("127.0.0.1:%d%s", Port, (Options.empty() ? Settings.ClientOptions : Options).c_str()), URL, Error);
	if (!Driver->InitConnect(Network->CreateTransport(), URL, Error)) VORN_LOG(LogNet, Error, "Session: %s", Error.c_str());
	Client->Driver = Driver;
	Clients.push_back(std::move(Client));
	return Index;
}

void FVornNetSession::DestroyClientWorld(FClient& Client)
{
	UWorld* World = Client.World.Get();
	// Cleared before the destruction, so a lookup made while the world is being torn down finds
	// null.
	Client.World.Reset();
	if (World) World->DestroyWorld();
}

UWorld* FVornNetSession::GetClientWorld(int32 Index) const
{
	return Index >= 0 && Index < GetNumClients() ? Clients[Index]->World.Get() : nullptr;
}

UNetDriver* FVornNetSession::GetClientDriver(int32 Index) const
{
	return Index >= 0 && Index < GetNumClients() ? Clients[Index]->Driver.Get() : nullptr;
}

FLoopbackTransport* FVornNetSession::GetClientTransport(int32 Index) const
{
	UNetDriver* Driver = GetClientDriver(Index);
	return Driver ? static_cast<FLoopbackTransport*>(Driver->GetTransport()) : nullptr;
}

APlayerController* FVornNetSession::GetClientController(int32 Index) const
{
	UNetDriver* Driver = GetClientDriver(Index);
	return Driver ? Driver->GetLocalPlayerController() : nullptr;
}

APlayerController* FVornNetSession::GetServerController(int32 Index) const
{
	UNetDriver* Client = GetClientDriver(Index);
	UNetDriver* Server = ServerDriver.Get();
	APlayerController* Local = GetClientController(Index);
	if (!Client || !Server || !Local) return nullptr;
	// The two ends hold different objects for one controller, so the client's is turned into its
	// network GUID and the server looks up its own by that. Null until the client has its
	// controller.
	return Server->GetObjectFromGUID<APlayerController>(Client->GetGUIDForObject(Local));
}

UNetConnection* FVornNetSession::GetServerConnection(int32 Index) const
{
	APlayerController* Controller = GetServerController(Index);
	return Controller ? Controller->GetNetConnection() : nullptr;
}

void FVornNetSession::DisconnectClient(int32 Index)
{
	if (Index < 0 || Index >= GetNumClients()) return;
	FClient& Client = *Clients[Index];
	if (UNetDriver* Driver = Client.Driver.Get()) Driver->Shutdown();
	// Stops StepOnce from ticking the driver of a client that has no world.
	Client.bActive = false;
}

void FVornNetSession::DropClient(int32 Index)
{
	if (Index < 0 || Index >= GetNumClients()) return;
	FClient& Client = *Clients[Index];
	UNetDriver* Driver = Client.Driver.Get();
	FLoopbackTransport* Transport = GetClientTransport(Index);
	// The driver is not shut down here, so no goodbye is sent; the destructor does that later. The
	// peer id is the server's, as this client's transport knows it.
	if (Driver && Transport && Driver->GetServerConnection()) Transport->DropSilently(Driver->GetServerConnection()->GetPeerId());
	Client.bActive = false;
}

void FVornNetSession::StepOnce()
{
	const float Step = Settings.StepSeconds;
	// Network time moves first, so both ends tick at the same new time, the server ahead of the
	// clients.
	Network->AdvanceTime(Step);
	if (UWorld* World = ServerWorld.Get()) World->Tick(Step);
	for (std::unique_ptr<FClient>& Client : Clients)
	{
		if (UWorld* World = Client->World.Get())
			World->Tick(Step);
		else if (UNetDriver* Driver = Client->Driver.Get(); Driver && Client->bActive)
			Driver->Tick(Step);
	}
}

void FVornNetSession::Tick(float Seconds)
{
	// Rounds up to whole steps; the small subtraction keeps float error from adding one. At 1/60,
	// 0.1 seconds gives 6 steps, 0.11 gives 7, and 0 still gives 1.
	const int32 Steps = std::max(1, static_cast<int32>(std::ceil(Seconds / Settings.StepSeconds - 1e-6)));
	for (int32 Step = 0; Step < Steps; ++Step) StepOnce();
}

bool FVornNetSession::TickUntil(const std::function<bool()>& Predicate, float MaxSeconds)
{
	const double Deadline = GetTime() + MaxSeconds;
	// The predicate is tested before the deadline, so one that already holds costs no step and the
	// result of the last step still counts.
	while (!Predicate())
	{
		// The tolerance absorbs rounding in the summed step times, which could otherwise cause one
		// extra step.
		if (GetTime() >= Deadline - 1e-9) return false;
		StepOnce();
	}
	return true;
}

UObject* FVornNetSession::FindClientObject(int32 Client, const UObject* ServerObject) const
{
	UNetDriver* Server = ServerDriver.Get();
	UNetDriver* Driver = GetClientDriver(Client);
	if (!Server || !Driver || !ServerObject) return nullptr;
	const FNetworkGUID GUID = Server->GetGUIDForObject(ServerObject);
	// An object without a valid GUID on the server cannot be matched on a client, so the result is
	// null.
	return GUID.IsValid() ? Driver->GetObjectFromGUID(GUID) : nullptr;
}
