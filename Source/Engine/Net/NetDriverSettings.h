#pragma once
// Settings of the network layer, read from the engine configuration (Config/DefaultEngine.ini):
//   [URL]                       Port
//   [/Script/Engine.NetDriver]  the rest
// The command line's -Port= takes the place of the configured port for a server.
#include "Engine/Core/CoreTypes.h"

struct FNetDriverSettings
{
	static constexpr const char* URLSection = "URL";
	static constexpr const char* SectionName = "/Script/Engine.NetDriver";

	// The port a listen or dedicated server takes.
	int32 Port = 7777;
	// Players a server admits; a game's ?MaxPlayers= option may lower it.
	int32 MaxPlayers = 10;
	// Connections beyond MaxPlayers the transport accepts, so that a refused player hears why.
	int32 ExtraConnectionSlots = 4;
	// Seconds without a packet after which a connection is dropped.
	float ConnectionTimeout = 30.f;
	// Seconds a new connection has to send the game's hello; one that only finished the transport's
	// handshake is dropped then instead of holding its slot for the whole ConnectionTimeout.
	float LoginTimeout = 10.f;
	// Seconds an actor's channel stays open after the actor stopped being relevant.
	float RelevantTimeout = 5.f;
	// Bytes per second the server sends one client at most (updates beyond it wait a frame).
	int32 MaxClientRate = 100000;
	// Largest packet the UDP transport accepts, and what one peer may have queued.
	int32 MaxPacketSize = 256 * 1024;
	int32 MaxWaitingData = 4 * 1024 * 1024;
	// Messages that do not read before a connection is dropped for it.
	int32 MaxFaultsPerConnection = 8;
	// Seconds between clock samples a client takes once it has its first few.
	float TimeSyncInterval = 1.f;

	static FNetDriverSettings Load();
};
