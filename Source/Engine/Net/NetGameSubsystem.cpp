/*
 * Keeps the one net driver of a game instance and replaces it as the engine travels. Initialize
 * hooks three engine events: connecting to an address, server travel and a finished map load.
 * Connect creates a client driver, while OnPostLoadMap creates, moves or stops a server driver
 * depending on the world that opened. Both drop an old driver through StopDriver, and Deinitialize
 * stops the last one and takes the hooks out again.
 */
#include "Engine/Net/NetGameSubsystem.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/ENetTransport.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/Travel/GameEngine.h"
#include "Engine/Travel/GameMapsSettings.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"

VORN_IMPLEMENT_CLASS(UNetGameSubsystem)

namespace
{
	std::unique_ptr<INetTransport> MakeUdpTransport(const FNetDriverSettings& Settings)
	{
		FENetTransportSettings TransportSettings;
		TransportSettings.MaxPacketSize = Settings.MaxPacketSize;
		TransportSettings.MaxWaitingData = Settings.MaxWaitingData;
		return std::make_unique<FENetTransport>(TransportSettings);
	}
}

void UNetGameSubsystem::Initialize(FSubsystemCollectionBase& Collection)
{
	Super::Initialize(Collection);
	UGameInstance* Instance = GetGameInstance();
	Engine = Instance ? Cast<UGameEngine>(Instance->GetOuter()) : nullptr;
	if (!Engine) return;
	Engine->SetConnectFunction([this](UGameEngine& InEngine, const FURL& URL, FString& OutError) { return Connect(InEngine, URL, OutError); });
	Engine->SetServerTravelNotify([this](UWorld*, const FURL& URL, bool) {
		if (Driver && Driver->IsServer()) Driver->NotifyServerTravel(URL.Map);
	});
	PostLoadMapHandle = Engine->AddPostLoadMapHandler([this](UWorld* World) { OnPostLoadMap(World); });
}

void UNetGameSubsystem::Deinitialize()
{
	StopDriver();
	if (Engine)
	{
		// The hooks capture this object by raw pointer, so they have to go before it does;
		// otherwise a later travel would call into a destroyed subsystem.
		Engine->RemovePostLoadMapHandler(PostLoadMapHandle);
		Engine->SetConnectFunction(nullptr);
		Engine->SetServerTravelNotify(nullptr);
	}
	Engine = nullptr;
	Super::Deinitialize();
}

UNetDriver* UNetGameSubsystem::GetNetDriver() const
{
	return IsValid(Driver) ? Driver : nullptr;
}

int32 UNetGameSubsystem::GetServerPort()
{
	const int32 Configured = FNetDriverSettings::Load().Port;
	FString Text;
	if (!FParse::Value(FCommandLine::Get(), "Port=", Text)) return Configured;
	int64 Port = 0;
	// Parsed into 64 bits so that a huge number fails the range check instead of wrapping:
	// 4294975073 cut to 32 bits would pass as 7777. Zero and 70000 fall back to the configured
	// port.
	if (StringUtil::ParseInt(Text, Port) && Port > 0 && Port <= 65535) return static_cast<int32>(Port);
	VORN_LOG(LogNet, Warning, "Net: ignoring -Port=%s (not a port number from 1 to 65535); using port %d", Text.c_str(), Configured);
	return Configured;
}

void UNetGameSubsystem::StopDriver()
{
	if (!Driver) return;
	UNetDriver* Old = Driver;
	// Cleared before Shutdown, so code that runs during it already sees no driver and a nested
	// StopDriver returns at once.
	Driver = nullptr;
	Old->Shutdown();
	Old->MarkAsGarbage();
}

void UNetGameSubsystem::OnPostLoadMap(UWorld* World)
{
	if (!World) return;
	const bool bServerWorld = World->IsListenServer() || World->IsDedicatedServer();
	if (Driver && !Driver->IsServer())
	{
		// The player opened a map of his own: he has left the server (or given up joining it).
		StopDriver();
	}
	if (!bServerWorld)
	{
		// A server whose host opens a standalone map ends here; without a driver the call does
		// nothing.
		StopDriver();
		return;
	}
	if (Driver)
	{
		// Server travel: the connections stay, the driver moves to the new world.
		Driver->SetWorld(World);
		return;
	}
	UNetDriver* NewDriver = NewObject<UNetDriver>(this, nullptr, FName("GameNetDriver"));
	FString Error;
	const int32 Port = GetServerPort();
	// Driver is set only once listening succeeded, so after a failure GetNetDriver returns null.
	if (!NewDriver->InitListen(MakeUdpTransport(NewDriver->Settings), World, Port, Error))
	{
		LastNetworkError = Error;
		VORN_LOG(LogNet, Error, "Net: the server cannot listen on port %d: %s", Port, Error.c_str());
		NewDriver->MarkAsGarbage();
		return;
	}
	Driver = NewDriver;
}

bool UNetGameSubsystem::Connect(UGameEngine& InEngine, const FURL& URL, FString& OutError)
{
	// The previous connection or server ends even when the new attempt fails below.
	StopDriver();
	LastNetworkError.clear();
	UNetDriver* NewDriver = NewObject<UNetDriver>(this, nullptr, FName("GameNetDriver"));
	if (!NewDriver->InitConnect(MakeUdpTransport(NewDriver->Settings), URL, OutError))
	{
		NewDriver->MarkAsGarbage();
		return false;
	}
	Driver = NewDriver;
	UGameInstance* Instance = GetGameInstance();
	NewDriver->LoadMapFunction = [this, Instance](UNetDriver&, const FString& MapName) {
		// An empty map name still yields a world, named ClientWorld. Making it current replaces
		// the menu or the waiting world.
		UWorld* World = UNetDriver::CreateClientWorld(MapName, Instance, FName(MapName.empty() ? "ClientWorld" : MapName.c_str()));
		if (Engine && World) Engine->SetCurrentWorld(World);
		return World;
	};
	NewDriver->OnLocalControllerArrived = [this](APlayerController* Controller) {
		ULocalPlayer* Player = Engine ? Engine->GetLocalPlayer() : nullptr;
		// Without a local player, the server connection becomes the controller's player instead.
		Controller->SetPlayer(Player ? static_cast<UPlayer*>(Player) : Driver->GetServerConnection());
	};
	NewDriver->OnConnectionLost = [this](UNetDriver& Lost) {
		LastNetworkError = Lost.GetRefusalReason().empty() ? FString("the connection to the server was lost") : Lost.GetRefusalReason();
		// Back to the front end; the menu can show why.
		if (Engine) Engine->SetClientTravel(Engine->GetWorld(), FGameMapsSettings::Load().GameDefaultMap, TRAVEL_Absolute);
	};
	// The current world (the menu) stays until the server names its map; it ticks the joining driver. A
	// game started with an address has no world yet and gets an empty one to wait in.
	if (!InEngine.GetWorld())
	{
		UWorld* Waiting = UWorld::CreateWorld(EWorldType::Game, Instance, FName("PendingNetGame"), NM_Client);
		InEngine.SetCurrentWorld(Waiting);
	}
	return true;
}

void UNetGameSubsystem::TickJoiningDriver(UWorld* TickingWorld, float DeltaSeconds)
{
	// Covers only the time from Connect until the driver has a world. From then on
	// UNetTickSubsystem finds the driver by that world, and ticking it here too would run it twice
	// a frame. Comparing with the engine's current world likewise keeps several ticking worlds
	// from each running it.
	if (!Driver || Driver->IsServer() || Driver->GetWorld() || !Engine || Engine->GetWorld() != TickingWorld) return;
	Driver->Tick(DeltaSeconds);
}
