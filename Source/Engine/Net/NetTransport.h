#pragma once
// How packets travel between the two ends of connections: loopback in one process (tests) or ENet over
// UDP (listen and dedicated servers). A transport carries whole packets, reliable ones in order and
// unreliable ones maybe not at all; everything happens on the game thread, which polls it once a frame.
#include "Engine/Core/CoreTypes.h"

struct FNetTransportEvent
{
	enum class EType : uint8
	{
		Connected,    // a peer is up (on a client: the server accepted the connection)
		Received,     // a packet arrived from the peer
		Disconnected, // the peer went away, closed or timed out
	};
	EType Type = EType::Received;
	int32 PeerId = INDEX_NONE;
	TArray<uint8> Data;
};

class INetTransport
{
public:
	virtual ~INetTransport() = default;

	// Server: accepts up to MaxPeers peers on the port.
	virtual bool Listen(int32 Port, int32 MaxPeers, FString& OutError) = 0;
	// Client: starts connecting to one server; Connected (or Disconnected) follows from Poll.
	virtual bool Connect(const FString& Host, int32 Port, FString& OutError) = 0;
	virtual void Send(int32 PeerId, const uint8* Data, int64 Num, bool bReliable) = 0;
	// Everything that happened since the last poll, in order.
	virtual void Poll(TArray<FNetTransportEvent>& OutEvents) = 0;
	// Hands the frame's sends to the wire.
	virtual void Flush() = 0;
	// Closes the peer; with bAfterPendingSends what was already sent is delivered first. No
	// Disconnected event follows for a peer closed this way.
	virtual void Disconnect(int32 PeerId, bool bAfterPendingSends) = 0;
	virtual FString GetPeerAddress(int32 PeerId) const = 0;
	// The port a listening transport took.
	virtual int32 GetListenPort() const = 0;
	virtual void Shutdown() = 0;
};
