#include "Engine/Net/ENetTransport.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/Net/NetDriver.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
	constexpr size_t NumChannels = 2;
	constexpr enet_uint8 ReliableChannel = 0;
	constexpr enet_uint8 UnreliableChannel = 1;

	bool InitializeENet()
	{
		static std::once_flag Once;
		static bool bReady = false;
		std::call_once(Once, [] {
			bReady = enet_initialize() == 0;
			if (bReady) std::atexit(enet_deinitialize);
		});
		return bReady;
	}

	// Whether a transport holding Host (null while unused) can open one now; the reason when not.
	bool CanOpenHost(const ENetHost* Host, FString& OutError)
	{
		if (!InitializeENet())
		{
			OutError = "ENet could not be initialised";
			return false;
		}
		if (Host)
		{
			OutError = "the transport is already in use";
			return false;
		}
		return true;
	}

	FString AddressText(const ENetAddress& Address)
	{
		char Ip[64] = {};
		if (enet_address_get_host_ip(&Address, Ip, sizeof(Ip)) != 0) return Printf("?:%u", Address.port);
		return Printf("%s:%u", Ip, Address.port);
	}

	int32 PeerIdOf(const ENetPeer* Peer)
	{
		return static_cast<int32>(reinterpret_cast<intptr_t>(Peer->data));
	}

	double NowSeconds()
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
	}

	// ENet's intercept callback carries no user pointer: each listening host finds its transport here.
	std::mutex HostsMutex;
	TMap<const ENetHost*, FENetTransport*>& TransportsOfHosts()
	{
		static TMap<const ENetHost*, FENetTransport*> Map;
		return Map;
	}

	// Whether the datagram ENet just received opens a connection: sent to no peer yet, its first command a
	// CONNECT.
	bool IsConnectRequest(const ENetHost& Host)
	{
		const size_t Size = Host.receivedDataLength;
		if (!Host.receivedData || Size < sizeof(enet_uint16)) return false;
		enet_uint16 RawPeerId = 0;
		std::memcpy(&RawPeerId, Host.receivedData, sizeof(RawPeerId));
		const enet_uint16 HeaderWord = ENET_NET_TO_HOST_16(RawPeerId);
		const enet_uint16 Flags = HeaderWord & ENET_PROTOCOL_HEADER_FLAG_MASK;
		const enet_uint16 PeerId = HeaderWord & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
		if (PeerId != ENET_PROTOCOL_MAXIMUM_PEER_ID || (Flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)) return false;
		size_t HeaderSize = (Flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
		if (Host.checksum) HeaderSize += sizeof(enet_uint32);
		if (Size <= HeaderSize) return false;
		return (Host.receivedData[HeaderSize] & ENET_PROTOCOL_COMMAND_MASK) == ENET_PROTOCOL_COMMAND_CONNECT;
	}
}

FENetTransport::FENetTransport(const FENetTransportSettings& InSettings) : Settings(InSettings) {}

FENetTransport::~FENetTransport()
{
	Shutdown();
}

void FENetTransport::LimitHost(int32 MaxPeers)
{
	Host->maximumPacketSize = static_cast<size_t>(Settings.MaxPacketSize);
	Host->maximumWaitingData = static_cast<size_t>(Settings.MaxWaitingData);
	// ENet's own limit per address would also count peers that are only closing (a player who just left,
	// waiting for his goodbye to be acknowledged); AcceptDatagram applies MaxPeersPerAddress instead.
	Host->duplicatePeers = static_cast<size_t>(std::max(1, MaxPeers));
}

namespace
{
	// A peer that has left but whose slot ENet keeps until the goodbye is acknowledged or times out.
	bool IsClosing(const ENetPeer& Peer)
	{
		return Peer.state == ENET_PEER_STATE_DISCONNECT_LATER || Peer.state == ENET_PEER_STATE_DISCONNECTING ||
			   Peer.state == ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT;
	}
}

bool FENetTransport::AcceptDatagram()
{
	if (!IsConnectRequest(*Host)) return true;
	const ENetAddress& From = Host->receivedAddress;
	int32 FromSameAddress = 0;
	bool bHasFreeSlot = false;
	for (size_t Index = 0; Index < Host->peerCount; ++Index)
	{
		const ENetPeer& Peer = Host->peers[Index];
		if (Peer.state == ENET_PEER_STATE_DISCONNECTED)
		{
			bHasFreeSlot = true;
			continue;
		}
		if (Peer.address.host != From.host || IsClosing(Peer)) continue;
		// A repeated CONNECT of a handshake under way is ENet's to answer.
		if (Peer.address.port == From.port) return true;
		++FromSameAddress;
	}
	if (FromSameAddress >= Settings.MaxPeersPerAddress)
	{
		NoteRefusal(AddressText(From), "too many connections from that address");
		return false;
	}
	if (!bHasFreeSlot)
	{
		NoteRefusal(AddressText(From), "the server has no free slot");
		return false;
	}
	return true;
}

void FENetTransport::NoteRefusal(const FString& Address, const char* Why)
{
	++NumRefused;
	++RefusedSinceLog;
	const double Now = NowSeconds();
	if (Now - LastRefusalLogSeconds < Settings.RefusalLogIntervalSeconds) return;
	VORN_LOG(LogNet, Warning, "ENet: %lld connection attempts refused, the last from %s: %s (reported at most every %.0f s)",
		static_cast<long long>(RefusedSinceLog), Address.c_str(), Why, Settings.RefusalLogIntervalSeconds);
	LastRefusalLogSeconds = Now;
	RefusedSinceLog = 0;
}

void FENetTransport::ExpireHandshakes()
{
	// A server's peer waits in ACKNOWLEDGING_CONNECT until the client answers its reply; a sender of bare
	// CONNECT packets never does, and ENet alone would keep the slot for up to half a minute. A peer that
	// left keeps its slot until its goodbye is acknowledged, which a vanished client never does either.
	const double Now = NowSeconds();
	for (size_t Index = 0; Index < Host->peerCount; ++Index)
	{
		ENetPeer* Peer = &Host->peers[Index];
		const bool bOpening = Peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
		const bool bClosing = IsClosing(*Peer);
		if (!bOpening && !bClosing)
		{
			// Most frames have no handshake under way: no map lookup for every free slot.
			if (!Handshakes.empty()) Handshakes.erase(Peer);
			continue;
		}
		const FHandshake Current{Peer->connectID, bClosing, Now};
		auto [It, bNew] = Handshakes.try_emplace(Peer, Current);
		if (!bNew && (It->second.ConnectId != Current.ConnectId || It->second.bClosing != Current.bClosing)) It->second = Current;
		if (Now - It->second.StartSeconds < Settings.HandshakeTimeoutSeconds) continue;
		if (bOpening) ++NumExpired;
		Handshakes.erase(It);
		Peer->data = nullptr;
		enet_peer_reset(Peer);
	}
}

bool FENetTransport::Listen(int32 Port, int32 MaxPeers, FString& OutError)
{
	if (!CanOpenHost(Host, OutError)) return false;
	ENetAddress Address;
	Address.host = ENET_HOST_ANY;
	Address.port = static_cast<enet_uint16>(Port);
	Host = enet_host_create(&Address, static_cast<size_t>(MaxPeers), NumChannels, 0, 0);
	if (!Host)
	{
		OutError = Printf("UDP port %d could not be opened (in use?)", Port);
		return false;
	}
	LimitHost(MaxPeers);
	Host->intercept = [](ENetHost* Intercepted, ENetEvent*) -> int {
		std::lock_guard Lock(HostsMutex);
		const auto Found = TransportsOfHosts().find(Intercepted);
		return Found == TransportsOfHosts().end() || Found->second->AcceptDatagram() ? 0 : 1;
	};
	{
		std::lock_guard Lock(HostsMutex);
		TransportsOfHosts()[Host] = this;
	}
	ListenPort = Port;
	return true;
}

bool FENetTransport::Connect(const FString& HostName, int32 Port, FString& OutError)
{
	if (!CanOpenHost(Host, OutError)) return false;
	ENetAddress Address;
	if (enet_address_set_host(&Address, HostName.c_str()) != 0)
	{
		OutError = Printf("the address %s could not be resolved", HostName.c_str());
		return false;
	}
	Address.port = static_cast<enet_uint16>(Port);
	Host = enet_host_create(nullptr, 1, NumChannels, 0, 0);
	if (!Host)
	{
		OutError = "no UDP socket could be opened";
		return false;
	}
	LimitHost(1);
	ENetPeer* Peer = enet_host_connect(Host, &Address, NumChannels, 0);
	if (!Peer)
	{
		OutError = "ENet has no free peer to connect with";
		return false;
	}
	const int32 Id = NextPeerId++;
	Peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(Id));
	Peers[Id] = Peer;
	Addresses[Id] = AddressText(Address);
	return true;
}

void FENetTransport::Send(int32 PeerId, const uint8* Data, int64 Num, bool bReliable)
{
	auto It = Peers.find(PeerId);
	if (It == Peers.end() || !Host || Num < 0) return;
	ENetPacket* Packet = enet_packet_create(Data, static_cast<size_t>(Num), bReliable ? ENET_PACKET_FLAG_RELIABLE : 0);
	if (!Packet) return;
	// ENet takes the packet; a refused send leaves it to us.
	if (enet_peer_send(It->second, bReliable ? ReliableChannel : UnreliableChannel, Packet) != 0) enet_packet_destroy(Packet);
}

void FENetTransport::Poll(TArray<FNetTransportEvent>& OutEvents)
{
	if (!Host) return;
	if (ListenPort != 0) ExpireHandshakes();
	ENetEvent Event;
	while (Host && enet_host_service(Host, &Event, 0) > 0)
	{
		switch (Event.type)
		{
		case ENET_EVENT_TYPE_CONNECT:
		{
			int32 Id = PeerIdOf(Event.peer);
			if (Id == 0)
			{
				// A new client of this server.
				Id = NextPeerId++;
				Event.peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(Id));
				Peers[Id] = Event.peer;
				Addresses[Id] = AddressText(Event.peer->address);
			}
			OutEvents.push_back({FNetTransportEvent::EType::Connected, Id, {}});
			break;
		}
		case ENET_EVENT_TYPE_RECEIVE:
		{
			const int32 Id = PeerIdOf(Event.peer);
			if (Peers.count(Id))
			{
				FNetTransportEvent Received{FNetTransportEvent::EType::Received, Id, {}};
				Received.Data.assign(Event.packet->data, Event.packet->data + Event.packet->dataLength);
				OutEvents.push_back(std::move(Received));
			}
			enet_packet_destroy(Event.packet);
			break;
		}
		case ENET_EVENT_TYPE_DISCONNECT:
		{
			const int32 Id = PeerIdOf(Event.peer);
			Event.peer->data = nullptr;
			Addresses.erase(Id);
			if (Peers.erase(Id)) OutEvents.push_back({FNetTransportEvent::EType::Disconnected, Id, {}});
			break;
		}
		default: break;
		}
	}
}

void FENetTransport::Flush()
{
	if (Host) enet_host_flush(Host);
}

void FENetTransport::Disconnect(int32 PeerId, bool bAfterPendingSends)
{
	auto It = Peers.find(PeerId);
	if (It == Peers.end()) return;
	ENetPeer* Peer = It->second;
	Peers.erase(It);
	Addresses.erase(PeerId);
	// ENet keeps a slot's data when it is reused: the next peer there must not take this one's id.
	Peer->data = nullptr;
	// Closing at once frees the slot at once: a graceful close would hold it until the other side
	// acknowledges, which a client that already left never does.
	if (bAfterPendingSends)
		enet_peer_disconnect_later(Peer, 0);
	else
		enet_peer_disconnect_now(Peer, 0);
	if (Host) enet_host_flush(Host);
}

FString FENetTransport::GetPeerAddress(int32 PeerId) const
{
	auto It = Addresses.find(PeerId);
	return It == Addresses.end() ? FString("?") : It->second;
}

void FENetTransport::Shutdown()
{
	if (!Host) return;
	for (auto& [Id, Peer] : Peers) enet_peer_disconnect_now(Peer, 0);
	Peers.clear();
	Addresses.clear();
	enet_host_flush(Host);
	{
		std::lock_guard Lock(HostsMutex);
		TransportsOfHosts().erase(Host);
	}
	enet_host_destroy(Host);
	Host = nullptr;
	Handshakes.clear();
}
