#pragma once
// A networked session for tests: a server world (dedicated or listen) with its game mode and client
// worlds joined to it over the loopback transport, all pumped together with a fixed step. What a test
// reads on a client world is what a real client would have received: bytes really cross, through the
// same join, replication and remote-call paths as over UDP.
#include "Engine/Net/LoopbackTransport.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/World.h"

#include <functional>
#include <memory>

class AGameModeBase;
class UGameInstance;
class APlayerController;

struct FVornNetSessionSettings
{
	ENetMode ServerNetMode = NM_DedicatedServer;
	int32 NumClients = 1;
	// The server's game mode; AGameModeBase when null.
	UClass* GameModeClass = nullptr;
	// A map both ends load; empty gives bare worlds.
	FString MapName;
	// Options the server's game starts with ("?MaxPlayers=4").
	FString GameOptions;
	// URL options every client joins with ("?Name=Ana").
	FString ClientOptions;
	float StepSeconds = 1.f / 60.f;
	FLoopbackSettings Network;
	// Seconds a channel outlives its actor's relevancy; negative keeps the configured value.
	float RelevantTimeout = -1.f;
	// The constructor pumps until every client has its player controller.
	bool bWaitForJoin = true;
	// The server world belongs to a game instance of its own, with its subsystems (those that outlive
	// map travel, like the room hand-off).
	bool bServerGameInstance = false;
	// Changes to the server's game mode before anybody joins (its class defaults, say).
	std::function<void(AGameModeBase&)> AdjustGameMode;
	// Changes to the drivers' settings before they start.
	std::function<void(FNetDriverSettings&)> AdjustSettings;
};

class FVornNetSession
{
public:
	static constexpr int32 Port = 7777;

	explicit FVornNetSession(const FVornNetSessionSettings& InSettings = FVornNetSessionSettings());
	~FVornNetSession();
	FVornNetSession(const FVornNetSession&) = delete;
	FVornNetSession& operator=(const FVornNetSession&) = delete;

	// Every client joined (when the settings asked to wait).
	bool IsReady() const { return bReady; }

	UWorld* GetServerWorld() const { return ServerWorld.Get(); }
	// Null unless the settings asked for one.
	UGameInstance* GetServerGameInstance() const;
	UNetDriver* GetServerDriver() const { return ServerDriver.Get(); }
	AGameModeBase* GetGameMode() const;
	FLoopbackNetwork& GetNetwork() const { return *Network; }
	FLoopbackTransport* GetServerTransport() const;

	int32 GetNumClients() const { return static_cast<int32>(Clients.size()); }
	UWorld* GetClientWorld(int32 Index) const;
	UNetDriver* GetClientDriver(int32 Index) const;
	FLoopbackTransport* GetClientTransport(int32 Index) const;
	// The client's own player controller, and the server's controller for that client.
	APlayerController* GetClientController(int32 Index) const;
	APlayerController* GetServerController(int32 Index) const;
	// The server's connection to that client.
	UNetConnection* GetServerConnection(int32 Index) const;

	// Starts another client (it joins while the session ticks); returns its index.
	int32 AddClient(const FString& Options = FString());
	// The client leaves politely (its goodbye reaches the server).
	void DisconnectClient(int32 Index);
	// The client vanishes without a word; only the server's time-out notices.
	void DropClient(int32 Index);

	// What the engine does on server travel: the clients are told, the server's world is replaced by a
	// new one of the map (with a fresh game mode of the session's class) and the driver moves to it.
	void ServerTravel(const FString& MapName);

	// Pumps fixed steps covering Seconds (at least one).
	void Tick(float Seconds);
	// Pumps until Predicate holds or MaxSeconds passed; returns whether it holds.
	bool TickUntil(const std::function<bool()>& Predicate, float MaxSeconds);
	double GetTime() const { return Network->GetTime(); }
	float GetStep() const { return Settings.StepSeconds; }

	// The client's copy of a server actor (or subobject); null while it has none.
	UObject* FindClientObject(int32 Client, const UObject* ServerObject) const;
	template <class T = AActor> T* FindClientActor(int32 Client, const UObject* ServerObject) const
	{
		return Cast<T>(FindClientObject(Client, ServerObject));
	}
	// Spawns an actor into the server world.
	template <class T> T* SpawnServerActor(const FVector& Location = FVector::ZeroVector, AActor* Owner = nullptr)
	{
		FActorSpawnParameters Parameters;
		Parameters.Owner = Owner;
		return GetServerWorld()->SpawnActor<T>(FTransform(Location), Parameters);
	}

private:
	struct FClient
	{
		TWeakObjectPtr<UNetDriver> Driver;
		TWeakObjectPtr<UWorld> World;
		bool bActive = true;
	};
	void StepOnce();
	UWorld* CreateServerWorld(const FString& MapName, FName WorldName);
	void DestroyClientWorld(FClient& Client);

	FVornNetSessionSettings Settings;
	std::shared_ptr<FLoopbackNetwork> Network;
	TWeakObjectPtr<UGameInstance> ServerGameInstance;
	TWeakObjectPtr<UWorld> ServerWorld;
	TWeakObjectPtr<UNetDriver> ServerDriver;
	TArray<std::unique_ptr<FClient>> Clients;
	bool bReady = false;
};
