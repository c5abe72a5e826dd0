/*
 * Carries packets between transports of one process through queues with delivery times. Send
 * copies the bytes into the link's pipe towards the other end, stamped on the network's clock; the
 * receiver's Poll takes out what is due and turns it into events. Both ends share one FLink, so
 * whichever side closes it stops the sends of both. Nothing arrives until the clock has been moved
 * on far enough and the receiving transport polls.
 */
#include "Engine/Net/LoopbackTransport.h"

#include "Engine/Core/StringFormat.h"

#include <algorithm>

FLoopbackNetwork::FLoopbackNetwork(const FLoopbackSettings& InSettings) : Settings(InSettings), Random(InSettings.Seed) {}

std::unique_ptr<FLoopbackTransport> FLoopbackNetwork::CreateTransport()
{
	// The network must itself be held by a shared_ptr, or shared_from_this throws; each transport
	// then keeps the network alive.
	return std::make_unique<FLoopbackTransport>(shared_from_this());
}

void FLoopbackNetwork::Send(FLink& Link, int32 ToEnd, const uint8* Data, int64 Num, bool bReliable)
{
	// Sends on a closed link vanish uncounted. Zero bytes are allowed and arrive as an empty
	// Received event.
	if (!Link.bOpen || Num < 0) return;
	++PacketsSent;
	BytesSent += Num;
	FPipe& Pipe = Link.Pipes[ToEnd];
	FPacket Packet;
	Packet.Data.assign(Data, Data + Num);
	Packet.DeliverAt = Time + Settings.Latency;
	// The random stream is drawn from only when loss is switched on, so the same seed and order of
	// sends lose the same packets.
	const bool bLost = Settings.PacketLoss > 0.0 && Random.FRand() < Settings.PacketLoss;
	if (!bReliable)
	{
		if (bLost)
		{
			++PacketsLost;
			return;
		}
		Pipe.Unreliable.push_back(std::move(Packet));
		return;
	}
	if (bLost)
	{
		++PacketsLost;
		Packet.DeliverAt += Settings.ResendDelay;
	}
	// A reliable packet never overtakes an earlier one.
	Packet.DeliverAt = std::max(Packet.DeliverAt, Pipe.LastReliableAt);
	// With latency 0.05 and resend delay 0.1, a packet lost at 1.0 is due at 1.15; one sent at
	// 1.02 would be due at 1.07 but is held to 1.15 too.
	Pipe.LastReliableAt = Packet.DeliverAt;
	Pipe.Reliable.push_back(std::move(Packet));
}

void FLoopbackNetwork::SendDisconnect(FLink& Link, int32 ToEnd)
{
	FPipe& Pipe = Link.Pipes[ToEnd];
	FPacket Packet;
	Packet.bDisconnect = true;
	// The marker queues behind all reliable data, so that data is read first. It skips the loss
	// roll and the counters.
	Packet.DeliverAt = std::max(Time + Settings.Latency, Pipe.LastReliableAt);
	Pipe.LastReliableAt = Packet.DeliverAt;
	Pipe.Reliable.push_back(std::move(Packet));
}

FLoopbackTransport::FLoopbackTransport(std::shared_ptr<FLoopbackNetwork> InNetwork) : Network(std::move(InNetwork)) {}

FLoopbackTransport::~FLoopbackTransport()
{
	Shutdown();
}

bool FLoopbackTransport::Listen(int32 Port, int32 InMaxPeers, FString& OutError)
{
	if (Network->Listeners.count(Port))
	{
		OutError = Printf("loopback port %d is already taken", Port);
		return false;
	}
	Network->Listeners[Port] = this;
	ListenPort = Port;
	MaxPeers = InMaxPeers;
	bListening = true;
	return true;
}

bool FLoopbackTransport::Connect(const FString& /*Host*/, int32 Port, FString& OutError)
{
	auto It = Network->Listeners.find(Port);
	auto Link = std::make_shared<FLoopbackNetwork::FLink>();
	Link->Ends[1] = this;
	const int32 MyId = NextPeerId++;
	Link->PeerIds[1] = MyId;
	// The peer is entered before the outcome is known, because a refusal is also reported through
	// Poll, as a Disconnected event, and not by the return value.
	Peers[MyId] = FPeer{Link, 1, false};
	Network->Links.push_back(Link);
	if (It == Network->Listeners.end())
	{
		// Nobody listens: the attempt fails the way a real one times out.
		Network->SendDisconnect(*Link, 1);
		// A closed link is not announced by Poll, so a failed attempt gives Disconnected without a
		// Connected before it.
		Link->bOpen = false;
		return true;
	}
	FLoopbackTransport* Server = It->second;
	if (static_cast<int32>(Server->Peers.size()) >= Server->MaxPeers)
	{
		Network->SendDisconnect(*Link, 1);
		Link->bOpen = false;
		return true;
	}
	(void)OutError;
	// Each transport numbers its peers itself: a client's first link is 1 to the client but may be
	// 3 to the server.
	const int32 ServerSideId = Server->NextPeerId++;
	Link->Ends[0] = Server;
	Link->PeerIds[0] = ServerSideId;
	Server->Peers[ServerSideId] = FPeer{Link, 0, false};
	return true;
}

void FLoopbackTransport::Send(int32 PeerId, const uint8* Data, int64 Num, bool bReliable)
{
	if (bRecordSent) SentRecord.emplace_back(bReliable, TArray<uint8>(Data, Data + Num));
	auto It = Peers.find(PeerId);
	if (It == Peers.end()) return;
	FPeer& Peer = It->second;
	Network->Send(*Peer.Link, 1 - Peer.MyEnd, Data, Num, bReliable);
}

void FLoopbackTransport::Poll(TArray<FNetTransportEvent>& OutEvents)
{
	for (FNetTransportEvent& Event : Injected) OutEvents.push_back(std::move(Event));
	Injected.clear();

	TArray<int32> Gone;
	const double Now = Network->GetTime();
	// Sorted ids: the same order every run.
	TArray<int32> Ids;
	for (const auto& [Id, Peer] : Peers) Ids.push_back(Id);
	std::sort(Ids.begin(), Ids.end());
	for (int32 Id : Ids)
	{
		FPeer& Peer = Peers[Id];
		FLoopbackNetwork::FPipe& Pipe = Peer.Link->Pipes[Peer.MyEnd];
		const bool bHasFarEnd = Peer.Link->Ends[1 - Peer.MyEnd] != nullptr;
		if (!Peer.bAnnounced && (bHasFarEnd || Peer.MyEnd == 0) && Peer.Link->bOpen)
		{
			Peer.bAnnounced = true;
			OutEvents.push_back({FNetTransportEvent::EType::Connected, Id, {}});
		}
		bool bDisconnected = false;
		// The tolerance absorbs rounding of the summed clock: ten steps of 0.1 give slightly less
		// than 1.0 and would miss a packet due at 1.0.
		while (!Pipe.Reliable.empty() && Pipe.Reliable.front().DeliverAt <= Now + 1e-9)
		{
			FLoopbackNetwork::FPacket Packet = std::move(Pipe.Reliable.front());
			Pipe.Reliable.pop_front();
			if (Packet.bDisconnect)
			{
				bDisconnected = true;
				break;
			}
			OutEvents.push_back({FNetTransportEvent::EType::Received, Id, std::move(Packet.Data)});
		}
		while (!bDisconnected && !Pipe.Unreliable.empty() && Pipe.Unreliable.front().DeliverAt <= Now + 1e-9)
		{
			OutEvents.push_back({FNetTransportEvent::EType::Received, Id, std::move(Pipe.Unreliable.front().Data)});
			Pipe.Unreliable.pop_front();
		}
		if (bDisconnected)
		{
			OutEvents.push_back({FNetTransportEvent::EType::Disconnected, Id, {}});
			Gone.push_back(Id);
		}
	}
	for (int32 Id : Gone)
	{
		FPeer& Peer = Peers[Id];
		Peer.Link->Ends[Peer.MyEnd] = nullptr;
		Peer.Link->bOpen = false;
		Peers.erase(Id);
	}
}

void FLoopbackTransport::Disconnect(int32 PeerId, bool bAfterPendingSends)
{
	auto It = Peers.find(PeerId);
	if (It == Peers.end()) return;
	FPeer Peer = It->second;
	Peers.erase(It);
	FLoopbackNetwork::FLink& Link = *Peer.Link;
	const int32 FarEnd = 1 - Peer.MyEnd;
	// Clearing the queue leaves LastReliableAt as it was, so the disconnect marker still waits for
	// the time of the last dropped packet.
	if (!bAfterPendingSends) Link.Pipes[FarEnd].Reliable.clear();
	Link.Pipes[FarEnd].Unreliable.clear();
	if (Link.bOpen && Link.Ends[FarEnd]) Network->SendDisconnect(Link, FarEnd);
	Link.Ends[Peer.MyEnd] = nullptr;
	Link.bOpen = false;
}

void FLoopbackTransport::DropSilently(int32 PeerId)
{
	auto It = Peers.find(PeerId);
	if (It == Peers.end()) return;
	// No marker is queued, so the far end's Poll reports no disconnect. Packets already in its
	// pipe still arrive, while its own sends stop at the closed link.
	FLoopbackNetwork::FLink& Link = *It->second.Link;
	Link.Ends[It->second.MyEnd] = nullptr;
	Link.bOpen = false;
	Peers.erase(It);
}

FString FLoopbackTransport::GetPeerAddress(int32 PeerId) const
{
	return Printf("loopback:%d", PeerId);
}

void FLoopbackTransport::InjectReceived(int32 PeerId, TArray<uint8> Data)
{
	Injected.push_back({FNetTransportEvent::EType::Received, PeerId, std::move(Data)});
}

void FLoopbackTransport::Shutdown()
{
	TArray<int32> Ids;
	for (const auto& [Id, Peer] : Peers) Ids.push_back(Id);
	for (int32 Id : Ids) Disconnect(Id, true);
	if (bListening)
	{
		auto It = Network->Listeners.find(ListenPort);
		if (It != Network->Listeners.end() && It->second == this) Network->Listeners.erase(It);
		bListening = false;
	}
	// Links with one end left stay listed; the Shutdown of a later transport sweeps them once both
	// ends are null.
	std::erase_if(Network->Links, [](const std::shared_ptr<FLoopbackNetwork::FLink>& L) { return !L->Ends[0] && !L->Ends[1]; });
}
