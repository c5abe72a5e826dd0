#pragma once
// Packets over UDP through ENet, for listen and dedicated servers and the clients that join them by
// address. Reliable packets go on channel 0 (in order), unreliable ones on channel 1. The game thread
// owns the host: every call happens there, and Flush hands the frame's sends to the socket at once.
#include "Engine/Net/NetTransport.h"

struct _ENetHost;
struct _ENetPeer;

struct FENetTransportSettings
{
	// Largest packet accepted, and what one peer may have waiting; ENet's own defaults (32 MiB) would let
	// one peer hold that much of the server's memory.
	int32 MaxPacketSize = 256 * 1024;
	int32 MaxWaitingData = 4 * 1024 * 1024;
	// Slots one address may hold (connected or in its handshake; not those closing): a few players on one
	// machine or behind one router, never a whole server taken by one sender of CONNECT packets.
	int32 MaxPeersPerAddress = 4;
	// A handshake the peer does not finish in this time (it never answers the server's reply) frees its
	// slot, as does a peer that left and does not acknowledge its goodbye in this time.
	double HandshakeTimeoutSeconds = 3.0;
	// Refused connection attempts are logged at most once per this many seconds, with their count.
	double RefusalLogIntervalSeconds = 10.0;
};

class FENetTransport : public INetTransport
{
public:
	explicit FENetTransport(const FENetTransportSettings& InSettings = FENetTransportSettings());
	~FENetTransport() override;

	bool Listen(int32 Port, int32 MaxPeers, FString& OutError) override;
	bool Connect(const FString& Host, int32 Port, FString& OutError) override;
	void Send(int32 PeerId, const uint8* Data, int64 Num, bool bReliable) override;
	void Poll(TArray<FNetTransportEvent>& OutEvents) override;
	void Flush() override;
	void Disconnect(int32 PeerId, bool bAfterPendingSends) override;
	FString GetPeerAddress(int32 PeerId) const override;
	int32 GetListenPort() const override { return ListenPort; }
	void Shutdown() override;

	// Connection attempts refused (too many from one address, or no free slot) and handshakes expired so far.
	int64 GetNumRefusedConnects() const { return NumRefused; }
	int64 GetNumExpiredHandshakes() const { return NumExpired; }

private:
	// A slot in a handshake or closing, since when.
	struct FHandshake
	{
		uint32 ConnectId = 0;
		bool bClosing = false;
		double StartSeconds = 0;
	};

	void LimitHost(int32 MaxPeers);
	// Called by ENet for every datagram before it reads it: false refuses a CONNECT it must not take.
	bool AcceptDatagram();
	void ExpireHandshakes();
	void NoteRefusal(const FString& Address, const char* Why);

	FENetTransportSettings Settings;
	_ENetHost* Host = nullptr;
	TMap<int32, _ENetPeer*> Peers;
	TMap<int32, FString> Addresses;
	int32 NextPeerId = 1;
	int32 ListenPort = 0;
	TMap<_ENetPeer*, FHandshake> Handshakes;
	int64 NumRefused = 0;
	int64 NumExpired = 0;
	int64 RefusedSinceLog = 0;
	double LastRefusalLogSeconds = -1e9;
};
