#pragma once
// Connections inside one process: a server world and client worlds pumped together. Bytes are really
// serialized; the network can add delay and lose packets: an unreliable packet that is lost is gone, a
// reliable one arrives one resend later and holds back the reliable packets behind it, as on the wire.
#include "Engine/Core/RandomStream.h"
#include "Engine/Net/NetTransport.h"

#include <deque>
#include <memory>

class FLoopbackTransport;

struct FLoopbackSettings
{
	// One-way delay of every packet, in seconds.
	double Latency = 0.0;
	// Chance that a packet is lost (unreliable) or needs a resend (reliable).
	double PacketLoss = 0.0;
	// Extra delay of a reliable packet that was lost once.
	double ResendDelay = 0.1;
	int32 Seed = 1;
};

// The shared medium: listening transports by port, the links between peers and the clock of delays.
class FLoopbackNetwork : public std::enable_shared_from_this<FLoopbackNetwork>
{
public:
	explicit FLoopbackNetwork(const FLoopbackSettings& InSettings = FLoopbackSettings());

	FLoopbackSettings Settings;
	// Whoever pumps the worlds moves this clock on; delays are measured on it.
	void AdvanceTime(double Seconds) { Time += Seconds; }
	double GetTime() const { return Time; }
	// Total packets and bytes the medium carried (delivered or lost).
	int64 GetPacketsSent() const { return PacketsSent; }
	int64 GetBytesSent() const { return BytesSent; }
	int64 GetPacketsLost() const { return PacketsLost; }

	std::unique_ptr<FLoopbackTransport> CreateTransport();

private:
	friend class FLoopbackTransport;
	struct FPacket
	{
		double DeliverAt = 0.0;
		TArray<uint8> Data;
		bool bDisconnect = false;
	};
	// One direction of one connection.
	struct FPipe
	{
		std::deque<FPacket> Reliable;
		std::deque<FPacket> Unreliable;
		double LastReliableAt = 0.0;
	};
	struct FLink
	{
		FLoopbackTransport* Ends[2] = {nullptr, nullptr}; // [0] server, [1] client
		int32 PeerIds[2] = {INDEX_NONE, INDEX_NONE};      // the id each end knows the other by
		FPipe Pipes[2];                                    // [i]: towards end i
		bool bOpen = true;
	};

	void Send(FLink& Link, int32 ToEnd, const uint8* Data, int64 Num, bool bReliable);
	void SendDisconnect(FLink& Link, int32 ToEnd);

	TMap<int32, FLoopbackTransport*> Listeners;
	TArray<std::shared_ptr<FLink>> Links;
	FRandomStream Random;
	double Time = 0.0;
	int64 PacketsSent = 0;
	int64 BytesSent = 0;
	int64 PacketsLost = 0;
};

class FLoopbackTransport : public INetTransport
{
public:
	explicit FLoopbackTransport(std::shared_ptr<FLoopbackNetwork> InNetwork);
	~FLoopbackTransport() override;

	bool Listen(int32 Port, int32 MaxPeers, FString& OutError) override;
	bool Connect(const FString& Host, int32 Port, FString& OutError) override;
	void Send(int32 PeerId, const uint8* Data, int64 Num, bool bReliable) override;
	void Poll(TArray<FNetTransportEvent>& OutEvents) override;
	void Flush() override {}
	void Disconnect(int32 PeerId, bool bAfterPendingSends) override;
	FString GetPeerAddress(int32 PeerId) const override;
	int32 GetListenPort() const override { return ListenPort; }
	void Shutdown() override;

	// Tests: a packet that arrives from the peer as if it had sent it (bytes of any shape).
	void InjectReceived(int32 PeerId, TArray<uint8> Data);
	// Tests: the peer vanishes without a word (a pulled cable); only the far end's time-out notices.
	void DropSilently(int32 PeerId);
	// Tests: every packet handed to Send, as sent (reliable flag and bytes).
	bool bRecordSent = false;
	TArray<std::pair<bool, TArray<uint8>>> SentRecord;

private:
	friend class FLoopbackNetwork;
	struct FPeer
	{
		std::shared_ptr<FLoopbackNetwork::FLink> Link;
		int32 MyEnd = 0;
		bool bAnnounced = false;
	};
	std::shared_ptr<FLoopbackNetwork> Network;
	TMap<int32, FPeer> Peers;
	TArray<FNetTransportEvent> Injected;
	int32 NextPeerId = 1;
	int32 ListenPort = 0;
	int32 MaxPeers = 0;
	bool bListening = false;
};
