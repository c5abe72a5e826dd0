// The ENet transport over real UDP sockets on this machine: what it remembers of a peer goes with it, and
// a flood of half-open handshakes keeps nobody out.
#include "Engine/Net/ENetTransport.h"

#include "Common/VornGameProcess.h"

#include "Engine/Core/Log.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
	// Polls both ends until Done says so or a few seconds pass; the server's events are kept.
	bool PollUntil(FENetTransport& Server, FENetTransport& Client, TArray<FNetTransportEvent>& ServerEvents, const std::function<bool()>& Done)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (std::chrono::steady_clock::now() < Deadline)
		{
			TArray<FNetTransportEvent> ClientEvents;
			Server.Poll(ServerEvents);
			Client.Poll(ClientEvents);
			Server.Flush();
			Client.Flush();
			if (Done()) return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return false;
	}

	bool Has(const TArray<FNetTransportEvent>& Events, FNetTransportEvent::EType Type)
	{
		for (const FNetTransportEvent& Event : Events)
			if (Event.Type == Type) return true;
		return false;
	}
}

// A server forgets the address of every peer that left, whether the peer said goodbye or the server
// closed it; otherwise it keeps one for every address it ever saw.
TEST(NetENetTransport, APeerThatLeftLeavesNoAddressBehind)
{
	const int32 Port = FindFreeUdpPort();
	ASSERT_GT(Port, 0);
	FENetTransport Server;
	FString Error;
	ASSERT_TRUE(Server.Listen(Port, 4, Error)) << Error;

	for (const bool bServerCloses : {false, true})
	{
		FENetTransport Client;
		ASSERT_TRUE(Client.Connect("127.0.0.1", Port, Error)) << Error;
		TArray<FNetTransportEvent> Events;
		ASSERT_TRUE(PollUntil(Server, Client, Events, [&] { return Has(Events, FNetTransportEvent::EType::Connected); }));
		const int32 Id = Events.back().PeerId;
		EXPECT_NE(Server.GetPeerAddress(Id).find("127.0.0.1"), FString::npos) << Server.GetPeerAddress(Id);

		Events.clear();
		if (bServerCloses)
		{
			Server.Disconnect(Id, false);
		}
		else
		{
			Client.Shutdown();
			ASSERT_TRUE(PollUntil(Server, Client, Events, [&] { return Has(Events, FNetTransportEvent::EType::Disconnected); }));
		}
		EXPECT_EQ(Server.GetPeerAddress(Id), "?") << (bServerCloses ? "closed by the server" : "left by itself");
	}
	Server.Shutdown();
}

namespace
{
	// Raw UDP sockets on one address, each sending one ENet CONNECT and never answering the server's
	// reply: half-open handshakes, as a flood of 200 small datagrams makes them.
	class FHalfOpenFlood
	{
	public:
		FHalfOpenFlood(const char* FromIp, int32 ServerPort, int32 Count)
		{
			sockaddr_in Server{};
			Server.sin_family = AF_INET;
			Server.sin_port = htons(static_cast<uint16_t>(ServerPort));
			::inet_pton(AF_INET, "127.0.0.1", &Server.sin_addr);
			for (int32 Index = 0; Index < Count; ++Index)
			{
				const int Fd = ::socket(AF_INET, SOCK_DGRAM, 0);
				if (Fd < 0) continue;
				Sockets.push_back(Fd);
				sockaddr_in From{};
				From.sin_family = AF_INET;
				::inet_pton(AF_INET, FromIp, &From.sin_addr);
				if (::bind(Fd, reinterpret_cast<sockaddr*>(&From), sizeof(From)) != 0) continue;
				struct
				{
					ENetProtocolHeader Header;
					ENetProtocolConnect Connect;
				} Packet{};
				Packet.Header.peerID = ENET_HOST_TO_NET_16(static_cast<enet_uint16>(int(ENET_PROTOCOL_MAXIMUM_PEER_ID) | int(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
				Packet.Header.sentTime = ENET_HOST_TO_NET_16(1);
				Packet.Connect.header.command = static_cast<enet_uint8>(int(ENET_PROTOCOL_COMMAND_CONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
				Packet.Connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
				Packet.Connect.outgoingPeerID = ENET_HOST_TO_NET_16(0);
				Packet.Connect.mtu = ENET_HOST_TO_NET_32(1400);
				Packet.Connect.windowSize = ENET_HOST_TO_NET_32(32768);
				Packet.Connect.channelCount = ENET_HOST_TO_NET_32(2);
				Packet.Connect.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
				Packet.Connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(2);
				Packet.Connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
				Packet.Connect.connectID = ENET_HOST_TO_NET_32(static_cast<uint32_t>(0x5eed0000 + Index));
				if (::sendto(Fd, &Packet, sizeof(Packet), 0, reinterpret_cast<sockaddr*>(&Server), sizeof(Server)) == sizeof(Packet)) ++NumSent;
			}
		}
		~FHalfOpenFlood()
		{
			for (const int Fd : Sockets) ::close(Fd);
		}
		int32 NumSent = 0;

	private:
		TArray<int> Sockets;
	};
}

// 200 half-open CONNECT packets from one address take a few slots, not the server: a real client from
// elsewhere gets in during the flood, the refusals are logged a bounded number of times, and the flood's
// handshakes expire so that the address may try again soon after.
TEST(NetENetTransport, ARealClientGetsInDuringAFloodOfHalfOpenHandshakes)
{
	const int32 Port = FindFreeUdpPort();
	ASSERT_GT(Port, 0);
	FENetTransportSettings Settings;
	Settings.HandshakeTimeoutSeconds = 0.5;
	FENetTransport Server(Settings);
	FString Error;
	ASSERT_TRUE(Server.Listen(Port, 16, Error)) << Error;
	FTestLogSink Log;

	FHalfOpenFlood Flood("127.0.0.2", Port, 200);
	ASSERT_EQ(Flood.NumSent, 200);
	TArray<FNetTransportEvent> Events;
	for (int32 Round = 0; Round < 20; ++Round)
	{
		Server.Poll(Events);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_EQ(Server.GetNumRefusedConnects(), 200 - Settings.MaxPeersPerAddress);
	EXPECT_TRUE(Events.empty());

	FENetTransport Player;
	ASSERT_TRUE(Player.Connect("127.0.0.1", Port, Error)) << Error;
	EXPECT_TRUE(PollUntil(Server, Player, Events, [&] { return Has(Events, FNetTransportEvent::EType::Connected); }))
		<< "the flood kept a player out";

	// The flood's handshakes expire and free the flooding address's slots for new attempts.
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
	while (Server.GetNumExpiredHandshakes() < Settings.MaxPeersPerAddress && std::chrono::steady_clock::now() < Deadline)
	{
		Server.Poll(Events);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	EXPECT_EQ(Server.GetNumExpiredHandshakes(), Settings.MaxPeersPerAddress);
	const int64 RefusedBefore = Server.GetNumRefusedConnects();
	FHalfOpenFlood Again("127.0.0.2", Port, Settings.MaxPeersPerAddress + 1);
	for (int32 Round = 0; Round < 20; ++Round)
	{
		Server.Poll(Events);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	EXPECT_EQ(Server.GetNumRefusedConnects(), RefusedBefore + 1);

	EXPECT_EQ(Log.Count("connection attempts refused"), 1) << "refusals are reported at a bounded rate";
	EXPECT_TRUE(Log.Contains("too many connections from that address", ELogVerbosity::Warning));
	Server.Shutdown();
}
