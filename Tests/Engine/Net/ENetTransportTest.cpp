// The ENet transport over real UDP sockets on this machine: what it remembers of a peer goes with it.
#include "Engine/Net/ENetTransport.h"

#include "Common/VornGameProcess.h"

#include <gtest/gtest.h>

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
