#pragma once
// One end of a link between a server and a client: on the server one per client (the player it stands
// for, so its player controller's GetNetConnection returns it), on a client the one to the server.
#include "Engine/Framework/Player.h"
#include "Engine/Framework/UniqueNetIdRepl.h"
#include "Engine/Net/ActorChannel.h"

#include <memory>

class UNetDriver;

enum class ENetConnectionState : uint8
{
	// The link is up; the server waits for the client's hello (a client: for the welcome).
	Pending,
	// Admitted (PreLogin passed) and told the map; waits for the client to load it and join.
	Welcomed,
	// Logged in: the server replicates to it.
	InGame,
	Closed,
};

class UNetConnection : public UPlayer
{
	VORN_CLASS(UNetConnection, UPlayer)

public:
	UNetConnection();
	~UNetConnection() override;

	UNetConnection* AsNetConnection() override { return this; }

	UNetDriver* GetDriver() const { return Driver; }
	int32 GetPeerId() const { return PeerId; }
	const FString& GetRemoteAddress() const { return RemoteAddress; }
	// The URL options the client joined with ("?Name=Ana?Team=West").
	const FString& GetRequestOptions() const { return RequestOptions; }
	const FUniqueNetIdRepl& GetUniqueId() const { return UniqueId; }
	ENetConnectionState GetState() const { return State; }
	bool IsOpen() const { return State != ENetConnectionState::Closed; }

	// Traffic of this connection (packets as handed to the transport).
	int64 GetBytesSent() const { return BytesSent; }
	int64 GetBytesReceived() const { return BytesReceived; }
	int64 GetPacketsSent() const { return PacketsSent; }
	int64 GetPacketsReceived() const { return PacketsReceived; }

	// Server side: actors this connection currently sees.
	int32 GetNumOpenChannels() const { return static_cast<int32>(Channels.size()); }
	bool HasOpenChannel(FNetworkGUID GUID) const { return Channels.count(GUID) != 0; }

	// Ends the connection; on the server the player logs out.
	void Close();

private:
	friend class UNetDriver;

	struct FQueuedCall
	{
		FNetworkGUID ActorGUID;
		bool bReliable = true;
		std::shared_ptr<const TArray<uint8>> Message;
	};

	UNetDriver* Driver = nullptr;
	int32 PeerId = INDEX_NONE;
	FString RemoteAddress;
	FString RequestOptions;
	FUniqueNetIdRepl UniqueId;
	ENetConnectionState State = ENetConnectionState::Pending;
	TMap<FNetworkGUID, std::unique_ptr<FActorChannel>> Channels;
	TArray<FQueuedCall> QueuedCalls;
	TArray<uint8> ReliableOut;
	TArray<uint8> UnreliableOut;
	double LastReceiveTime = 0.0;
	double LastSendTime = 0.0;
	// Server side: when the hello is due (the driver's time).
	double LoginDeadline = 0.0;
	double SendBudget = 0.0;
	int32 NumFaults = 0;
	int64 BytesSent = 0;
	int64 BytesReceived = 0;
	int64 PacketsSent = 0;
	int64 PacketsReceived = 0;
	// Close once the refusal text is on its way.
	bool bCloseAfterFlush = false;
};
