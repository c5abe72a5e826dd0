#pragma once
// The network of a running game: what connects the game engine's travel to the net drivers. It lives as
// long as the game instance (so a server's connections survive server travel) and:
//   - joins a server for address travel ("korvandrel 127.0.0.1:7777"): a client driver over UDP, a
//     waiting world until the server's welcome names the map, then that map as a client world;
//   - listens on the configured port (or -Port=) whenever a listen or dedicated server world opens;
//   - tells connected clients to follow server travel;
//   - leaves the server when the player opens a map of his own.
#include "Engine/World/GameInstanceSubsystem.h"

struct FURL;
class UGameEngine;
class UNetDriver;
class UWorld;

class UNetGameSubsystem : public UGameInstanceSubsystem
{
	VORN_CLASS(UNetGameSubsystem, UGameInstanceSubsystem)

public:
	void Initialize(FSubsystemCollectionBase& Collection) override;
	void Deinitialize() override;

	// The driver of the current server or of the connection to one; null in a game without network.
	UNetDriver* GetNetDriver() const;
	// Why the last join failed or the last connection ended; empty while nothing went wrong.
	const FString& GetLastNetworkError() const { return LastNetworkError; }
	// The port a server of this process takes: -Port= of the command line, else the configured one.
	static int32 GetServerPort();
	// A client driver still waiting for the server's map has no world of its own: the engine's current
	// world runs it.
	void TickJoiningDriver(UWorld* TickingWorld, float DeltaSeconds);

private:
	bool Connect(UGameEngine& Engine, const FURL& URL, FString& OutError);
	void OnPostLoadMap(UWorld* World);
	void StopDriver();

	UGameEngine* Engine = nullptr;
	UNetDriver* Driver = nullptr;
	int32 PostLoadMapHandle = 0;
	FString LastNetworkError;
};
