/*
 * Runs one side of the network session, server or client as chosen by InitListen or InitConnect.
 * Each Tick polls the transport, hands messages to their handlers, checks time-outs, does the work
 * of its role and finally sends what gathered in each connection's two output buffers. A handler
 * may close connections or shut the whole driver down, so loops work on copies of the connection
 * list and Transport is tested again after receiving. Two id maps mirror each other and are
 * emptied with every change of world.
 */
#include "Engine/Net/NetDriver.h"

#include "Engine/Assets/MapFile.h"
#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/Log.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/NetArchive.h"
#include "Engine/World/GameInstance.h"
#include "Engine/World/World.h"

DEFINE_LOG_CATEGORY(LogNet, Log, All)

VORN_IMPLEMENT_CLASS(UNetDriver)
VORN_IMPLEMENT_CLASS(UNetConnection)

namespace
{
	// The entries are weak, so being listed here doesn't keep a driver alive.
	TMap<const UWorld*, TWeakObjectPtr<UNetDriver>>& DriversByWorld()
	{
		static TMap<const UWorld*, TWeakObjectPtr<UNetDriver>> Map;
		return Map;
	}

	// A side that has sent nothing for this long sends a keep-alive.
	constexpr double KeepAliveInterval = 1.0;
}

// Connection ------------------------------------------------------------------------------------------

UNetConnection::UNetConnection() = default;
UNetConnection::~UNetConnection() = default;

void UNetConnection::Close()
{
	// Bytes waiting in the reliable buffer still go out first. Closing twice does nothing, as
	// CloseConnection returns for a closed connection.
	if (Driver) Driver->CloseConnection(this, "closed", true);
}

// Driver set-up ---------------------------------------------------------------------------------------

UNetDriver::UNetDriver()
{
	if (!IsTemplate()) Settings = FNetDriverSettings::Load();
}

UNetDriver::~UNetDriver()
{
	auto& Map = DriversByWorld();
	// Both tests are needed: a weak pointer to an object being destroyed may already read as null,
	// and then only the validity test finds this driver's entry.
	std::erase_if(Map, [this](const auto& Entry) { return Entry.second.Get() == this || !Entry.second.IsValid(); });
}

void UNetDriver::BeginDestroy()
{
	Shutdown();
	Super::BeginDestroy();
}

bool UNetDriver::InitListen(std::unique_ptr<INetTransport> InTransport, UWorld* InWorld, int32 Port, FString& OutError)
{
	if (!InTransport)
	{
		OutError = "no transport";
		return false;
	}
	bIsServer = true;
	// The transport takes more links than there are players, for example 16 + 4 = 20. With an
	// exact limit it would turn the surplus away itself, before any message could be exchanged.
	if (!InTransport->Listen(Port, Settings.MaxPlayers + Settings.ExtraConnectionSlots, OutError)) return false;
	// The transport is kept only once listening works; after a failure Tick and Shutdown find none
	// and return.
	Transport = std::move(InTransport);
	SetWorld(InWorld);
	VORN_LOG(LogNet, Log, "Net: listening on port %d for %s", Transport->GetListenPort(), InWorld ? InWorld->GetMapName().c_str() : "no world");
	return true;
}

bool UNetDriver::InitConnect(std::unique_ptr<INetTransport> InTransport, const FURL& URL, FString& OutError)
{
	if (!InTransport)
	{
		OutError = "no transport";
		return false;
	}
	bIsServer = false;
	ConnectURL = URL;
	const FString Host = URL.Host.empty() ? FString("127.0.0.1") : URL.Host;
	if (!InTransport->Connect(Host, URL.Port, OutError)) return false;
	Transport = std::move(InTransport);
	ServerConnection = NewObject<UNetConnection>(this, nullptr, FName("ServerConnection"));
	ServerConnection->Driver = this;
	ServerConnection->RemoteAddress = URL.GetHostPortString();
	// The time-out runs from the attempt, not from an answer. PeerId stays INDEX_NONE until the
	// Connected event, and nothing is sent to the server before that.
	ServerConnection->LastReceiveTime = ElapsedTime;
	VORN_LOG(LogNet, Log, "Net: connecting to %s", ServerConnection->RemoteAddress.c_str());
	return true;
}

void UNetDriver::Shutdown()
{
	if (!Transport) return;
	if (bIsServer)
	{
		// CloseConnection erases from ClientConnections, so the loop needs its own copy.
		const TArray<UNetConnection*> Connections = ClientConnections;
		for (UNetConnection* Connection : Connections) CloseConnection(Connection, "the server shuts down", true);
	}
	else if (ServerConnection && ServerConnection->IsOpen())
	{
		TArray<uint8> Bye;
		FMemoryWriter Writer(Bye);
		uint8 Type = static_cast<uint8>(VornNetProtocol::EMessage::Bye);
		Writer << Type;
		// Bye is sent directly and not through ReliableOut, because no SendPackets will follow.
		SendBuffer(ServerConnection, Bye, true);
		Transport->Flush();
		Transport->Disconnect(ServerConnection->PeerId, true);
		// Setting the state here bypasses CloseConnection, so a client that leaves by itself gets
		// no OnConnectionLost call.
		ServerConnection->State = ENetConnectionState::Closed;
	}
	Transport->Flush();
	Transport->Shutdown();
	Transport.reset();
	// This also takes the driver out of the world map and forgets all ids.
	SetWorld(nullptr);
}

UWorld* UNetDriver::GetWorld() const
{
	return World.Get();
}

void UNetDriver::SetWorld(UWorld* InWorld)
{
	UWorld* Old = World.Get();
	// Setting the same world again must not reach the clearing below, which would drop ids and
	// channels still in use.
	if (Old == InWorld) return;
	auto& Map = DriversByWorld();
	if (Old)
	{
		auto It = Map.find(Old);
		// Another driver may have registered for this world since; its entry has to stay.
		if (It != Map.end() && It->second.Get() == this) Map.erase(It);
	}
	std::erase_if(Map, [](const auto& Entry) { return !Entry.second.IsValid(); });
	World = InWorld;
	if (InWorld) Map[InWorld] = this;

	// Nothing of the old world is named any more.
	ObjectToGUID.clear();
	GUIDToObject.clear();
	ServerActors.clear();
	ServerActorOrder.clear();
	ServerActorInfoOrder.clear();
	// The links outlive the change of world. Only channels and queued calls go, as they refer to
	// ids that were just cleared.
	for (UNetConnection* Connection : ClientConnections)
	{
		Connection->Channels.clear();
		Connection->QueuedCalls.clear();
	}
	if (!bIsServer) ClientResetActors(Old && !Old->IsTearingDown());
}

UNetDriver* UNetDriver::FindForWorld(const UWorld* InWorld)
{
	if (!InWorld) return nullptr;
	auto& Map = DriversByWorld();
	auto It = Map.find(InWorld);
	if (It == Map.end()) return nullptr;
	UNetDriver* Driver = It->second.Get();
	// The map's key is a bare address that a later world could reuse. Comparing with the driver's
	// own weak pointer rejects such a stale match.
	return Driver && Driver->World.Get() == InWorld ? Driver : nullptr;
}

// Frame -----------------------------------------------------------------------------------------------

void UNetDriver::Tick(float DeltaSeconds)
{
	if (!Transport) return;
	// A negative step counts as zero, so ElapsedTime doesn't run backwards and the time-outs
	// measured on it hold.
	const float Delta = std::max(0.f, DeltaSeconds);
	ElapsedTime += Delta;
	ReceivePackets();
	if (!Transport) return;
	// Time-outs come after receiving. If one frame takes longer than the time-out, packets that
	// waited meanwhile refresh LastReceiveTime first, and the connection survives the hitch.
	CheckTimeouts();
	if (bIsServer)
	{
		ServerReplicateActors(Delta);
		const TArray<UNetConnection*> Connections = ClientConnections;
		for (UNetConnection* Connection : Connections) FlushQueuedCalls(Connection);
	}
	else
	{
		ClientTickSmoothing(Delta);
		ClientTickTimeSync();
		ClientApplyServerTime();
	}
	// Sending comes last, so what this frame wrote leaves in the same frame, joined into at most
	// one reliable and one unreliable packet per connection.
	SendPackets();
}

void UNetDriver::ReceivePackets()
{
	TArray<FNetTransportEvent> Events;
	Transport->Poll(Events);
	for (FNetTransportEvent& Event : Events)
	{
		// An earlier event's handler may have shut the driver down; the remaining events are then
		// dropped.
		if (!Transport) return;
		switch (Event.Type)
		{
		case FNetTransportEvent::EType::Connected: HandleConnected(Event.PeerId); break;
		case FNetTransportEvent::EType::Disconnected: HandleDisconnected(Event.PeerId); break;
		case FNetTransportEvent::EType::Received:
			// Packets from a peer that is unknown or closed earlier in this same batch are
			// ignored.
			if (UNetConnection* Connection = FindConnection(Event.PeerId)) HandlePacket(Connection, Event.Data);
			break;
		}
	}
}

UNetConnection* UNetDriver::FindConnection(int32 PeerId) const
{
	if (!bIsServer) return ServerConnection && ServerConnection->IsOpen() && ServerConnection->PeerId == PeerId ? ServerConnection : nullptr;
	for (UNetConnection* Connection : ClientConnections)
		if (Connection->PeerId == PeerId && Connection->IsOpen()) return Connection;
	return nullptr;
}

void UNetDriver::HandleConnected(int32 PeerId)
{
	if (!bIsServer)
	{
		if (!ServerConnection || !ServerConnection->IsOpen()) return;
		ServerConnection->PeerId = PeerId;
		ServerConnection->LastReceiveTime = ElapsedTime;
		ClientSendHello();
		return;
	}
	UNetConnection* Connection = NewObject<UNetConnection>(this, nullptr, FName(Printf("Connection_%d", PeerId)));
	Connection->Driver = this;
	Connection->PeerId = PeerId;
	Connection->RemoteAddress = Transport->GetPeerAddress(PeerId);
	Connection->LastReceiveTime = ElapsedTime;
	Connection->LastSendTime = ElapsedTime;
	// Connected at 5 with a login timeout of 10, the client must have left the Pending state by
	// 15, or CheckTimeouts closes it.
	Connection->LoginDeadline = ElapsedTime + Settings.LoginTimeout;
	ClientConnections.push_back(Connection);
	VORN_LOG(LogNet, Log, "Net: connection from %s", Connection->RemoteAddress.c_str());
}

void UNetDriver::HandleDisconnected(int32 PeerId)
{
	if (!bIsServer && ServerConnection && ServerConnection->IsOpen() && ServerConnection->State == ENetConnectionState::Pending &&
		ServerConnection->PeerId == INDEX_NONE)
	{
		// The server never answered the connection attempt.
		ServerConnection->PeerId = PeerId;
	}
	// The check above adopted the event's id for a failed attempt, so that FindConnection finds
	// the connection and the usual closing path reports the loss.
	if (UNetConnection* Connection = FindConnection(PeerId))
		CloseConnection(Connection, bIsServer ? "the client went away" : "the server closed the connection", false);
}

void UNetDriver::HandlePacket(UNetConnection* Connection, const TArray<uint8>& Data)
{
	Connection->BytesReceived += static_cast<int64>(Data.size());
	++Connection->PacketsReceived;
	BytesReceived += static_cast<int64>(Data.size());
	// Any packet counts as a sign of life, even one that turns out not to read.
	Connection->LastReceiveTime = ElapsedTime;
	FNetReader Reader(Data.data(), static_cast<int64>(Data.size()), this);
	// Messages lie end to end with no length between them, so each handler has to read exactly its
	// own bytes. After one failure the start of the next message is unknown and the rest of the
	// packet is dropped. A connection that is being refused has its further messages ignored.
	while (!Reader.AtEnd() && Connection->IsOpen() && !Connection->bCloseAfterFlush)
	{
		if (!HandleMessage(Connection, Reader))
		{
			RecordFault(Connection, "a message did not read");
			return;
		}
	}
}

bool UNetDriver::HandleMessage(UNetConnection* Connection, FNetReader& Reader)
{
	using VornNetProtocol::EMessage;
	uint8 Type = 0;
	Reader << Type;
	if (Reader.IsError()) return false;
	const EMessage Message = static_cast<EMessage>(Type);
	// Remote calls and keep-alives run in both directions, so they are handled before the split by
	// role. A keep-alive is the type byte alone.
	if (Message == EMessage::RemoteCall) return HandleRemoteCall(Connection, Reader);
	if (Message == EMessage::KeepAlive) return true;
	if (bIsServer)
	{
		switch (Message)
		{
		case EMessage::Hello: return ServerHandleHello(Connection, Reader);
		case EMessage::Join: return ServerHandleJoin(Connection);
		case EMessage::Bye:
			// Returning true keeps a goodbye from counting as a fault; the closed state ends the
			// loop in HandlePacket.
			CloseConnection(Connection, "the client left", false);
			return true;
		case EMessage::TimeRequest: ServerHandleTimeRequest(Connection, Reader); return !Reader.IsError();
		// A message meant for the other direction lands here too and counts as a fault.
		default: return false;
		}
	}
	switch (Message)
	{
	case EMessage::Welcome: return ClientHandleWelcome(Reader, false);
	case EMessage::Travel: return ClientHandleWelcome(Reader, true);
	case EMessage::Refused: return ClientHandleRefused(Reader);
	case EMessage::TimeReply: return ClientHandleTimeReply(Reader);
	case EMessage::ActorOpen: return ClientHandleActorOpen(Reader);
	case EMessage::ActorUpdate: return ClientHandleActorUpdate(Reader);
	case EMessage::ActorClose: return ClientHandleActorClose(Reader);
	default: return false;
	}
}

void UNetDriver::RecordFault(UNetConnection* Connection, const char* What)
{
	++Connection->NumFaults;
	VORN_LOG(LogNet, Warning, "Net: packet from %s dropped (%s)", Connection->RemoteAddress.c_str(), What);
	// With a limit of 3, the third fault closes the connection. HandlePacket records at most one
	// per packet, as it stops at the first message that fails.
	if (Connection->NumFaults >= Settings.MaxFaultsPerConnection && Connection->IsOpen())
		CloseConnection(Connection, "too many malformed packets", false);
}

void UNetDriver::CloseConnection(UNetConnection* Connection, const char* Why, bool bSendPending)
{
	if (!Connection || !Connection->IsOpen()) return;
	VORN_LOG(LogNet, Log, "Net: connection %s closed: %s", Connection->RemoteAddress.c_str(), Why);
	if (bSendPending)
	{
		// Only reliable bytes are worth a last packet; the unreliable buffer is cleared unsent
		// below.
		SendBuffer(Connection, Connection->ReliableOut, true);
		if (Transport) Transport->Flush();
	}
	if (Transport && Connection->PeerId != INDEX_NONE) Transport->Disconnect(Connection->PeerId, bSendPending);
	// The state changes before the logout and the callback run, so a close requested from inside
	// them returns at the top.
	Connection->State = ENetConnectionState::Closed;
	Connection->Channels.clear();
	Connection->QueuedCalls.clear();
	Connection->ReliableOut.clear();
	Connection->UnreliableOut.clear();
	if (bIsServer)
	{
		ServerLogout(Connection);
		std::erase(ClientConnections, Connection);
		// Loops over a copied list may still hold this pointer; CheckTimeouts and SendPackets skip
		// it by its closed state.
		Connection->MarkAsGarbage();
		return;
	}
	if (!bConnectionLostNotified)
	{
		// The flag is set before the call, so the callback can't trigger itself again. The call is
		// the last step because it may shut the driver down.
		bConnectionLostNotified = true;
		if (OnConnectionLost) OnConnectionLost(*this);
	}
}

void UNetDriver::CheckTimeouts()
{
	// On a client the list holds the one server connection, which may be null; hence the null test
	// in the loop.
	const TArray<UNetConnection*> Connections = bIsServer ? ClientConnections : TArray<UNetConnection*>{ServerConnection};
	for (UNetConnection* Connection : Connections)
	{
		if (!Connection || !Connection->IsOpen()) continue;
		if (ElapsedTime - Connection->LastReceiveTime > Settings.ConnectionTimeout)
		{
			CloseConnection(Connection, "timed out", false);
			continue;
		}
		// A peer that only finished the transport's handshake has no player yet: it gets a short while to
		// say hello, not the slot for the whole connection timeout.
		if (bIsServer && Connection->State == ENetConnectionState::Pending && !Connection->bCloseAfterFlush &&
			ElapsedTime > Connection->LoginDeadline)
		{
			CloseConnection(Connection, Printf("login timed out (no hello within %g s)", Settings.LoginTimeout).c_str(), false);
			continue;
		}
		// Joined links always carry something; this keeps quiet ones from timing out.
		if (ElapsedTime - Connection->LastSendTime >= KeepAliveInterval && Connection->PeerId != INDEX_NONE &&
			(bIsServer || Connection->State != ENetConnectionState::Pending))
		{
			uint8 Type = static_cast<uint8>(VornNetProtocol::EMessage::KeepAlive);
			// The byte simply joins whatever is already in the buffer. If the last send was at
			// 4.0, it is added at 5.0, and sending it restarts the interval.
			Connection->ReliableOut.push_back(Type);
		}
	}
}

void UNetDriver::SendPackets()
{
	if (!Transport) return;
	const TArray<UNetConnection*> Connections = bIsServer ? ClientConnections : TArray<UNetConnection*>{ServerConnection};
	TArray<UNetConnection*> ToClose;
	for (UNetConnection* Connection : Connections)
	{
		if (!Connection || !Connection->IsOpen() || Connection->PeerId == INDEX_NONE) continue;
		SendBuffer(Connection, Connection->ReliableOut, true);
		SendBuffer(Connection, Connection->UnreliableOut, false);
		if (Connection->bCloseAfterFlush) ToClose.push_back(Connection);
	}
	Transport->Flush();
	// Refused connections close only after their buffers were sent and flushed; closing with
	// pending sends kept lets the refusal text arrive before the disconnect.
	for (UNetConnection* Connection : ToClose) CloseConnection(Connection, "refused", true);
}

void UNetDriver::SendBuffer(UNetConnection* Connection, TArray<uint8>& Buffer, bool bReliable)
{
	// An early return leaves the buffer as it is, so bytes written before the peer id is known
	// wait for a later call. An empty buffer makes no packet and doesn't renew LastSendTime.
	if (Buffer.empty() || !Transport || Connection->PeerId == INDEX_NONE) return;
	Transport->Send(Connection->PeerId, Buffer.data(), static_cast<int64>(Buffer.size()), bReliable);
	Connection->BytesSent += static_cast<int64>(Buffer.size());
	++Connection->PacketsSent;
	BytesSent += static_cast<int64>(Buffer.size());
	Connection->LastSendTime = ElapsedTime;
	Buffer.clear();
}

int32 UNetDriver::GetNumPlayers() const
{
	int32 Count = 0;
	for (const UNetConnection* Connection : ClientConnections)
		if (Connection->State == ENetConnectionState::InGame) ++Count;
	return Count;
}

ENetConnectionState UNetDriver::GetClientState() const
{
	return ServerConnection ? ServerConnection->State : ENetConnectionState::Closed;
}

APlayerController* UNetDriver::GetLocalPlayerController() const
{
	return LocalController.Get();
}

// Network ids ----------------------------------------------------------------------------------------

FNetworkGUID UNetDriver::GetGUIDForObject(const UObject* Object) const
{
	if (!Object) return FNetworkGUID();
	auto It = ObjectToGUID.find(Object);
	// The key is an address, and a new object may sit where a dead one was. The weak pointer must
	// still give this very object, or the id belongs to the dead one.
	if (It == ObjectToGUID.end() || It->second.second.Get() != Object) return FNetworkGUID();
	return It->second.first;
}

UObject* UNetDriver::GetObjectFromGUID(FNetworkGUID GUID) const
{
	auto It = GUIDToObject.find(GUID);
	return It == GUIDToObject.end() ? nullptr : It->second.second.Get();
}

FNetworkGUID UNetDriver::AssignGUID(const UObject* Object)
{
	const FNetworkGUID Existing = GetGUIDForObject(Object);
	if (Existing.IsValid()) return Existing;
	// Ids travel shifted left by two inside references.
	if (NextGUID >= (1u << 29)) NextGUID = 1;
	// Counting restarts at 1 because 0 means null. The largest id, 2^29 - 1, shifted by two still
	// fits 32 bits. After a restart the loop below skips ids still registered: with 1 and 2 taken,
	// the next is 3.
	FNetworkGUID GUID(NextGUID++);
	while (GUIDToObject.count(GUID)) GUID = FNetworkGUID(NextGUID++);
	RegisterGUID(GUID, const_cast<UObject*>(Object));
	return GUID;
}

void UNetDriver::RegisterGUID(FNetworkGUID GUID, UObject* Object)
{
	ObjectToGUID[Object] = {GUID, TWeakObjectPtr<UObject>(Object)};
	// The bare pointer is stored next to the weak one so that UnregisterGUID can find the reverse
	// entry after the object has died.
	GUIDToObject[GUID] = {Object, TWeakObjectPtr<UObject>(Object)};
}

void UNetDriver::UnregisterGUID(FNetworkGUID GUID)
{
	auto It = GUIDToObject.find(GUID);
	if (It == GUIDToObject.end()) return;
	auto O = ObjectToGUID.find(It->second.first);
	// The address may meanwhile be registered under a newer id; that entry must survive.
	if (O != ObjectToGUID.end() && O->second.first == GUID) ObjectToGUID.erase(O);
	GUIDToObject.erase(It);
}

FNetworkGUID UNetDriver::GetGUIDForReference(const AActor* Actor)
{
	if (!Actor) return FNetworkGUID();
	// A client doesn't hand out ids here: an actor without a registered one gives an invalid id,
	// and the writer then tries its name or sends null.
	if (!bIsServer) return GetGUIDForObject(Actor);
	if (!Actor->GetIsReplicated() || Actor->GetWorld() != World.Get() || Actor->IsActorBeingDestroyed()) return FNetworkGUID();
	return AssignGUID(Actor);
}

AActor* UNetDriver::FindActorByName(FName Name) const
{
	const UWorld* W = World.Get();
	if (!W || Name.IsNone()) return nullptr;
	// Replicated actors are passed over even if the name fits, matching the writer, which sends a
	// name only for actors that don't replicate.
	for (AActor* Actor : W->GetActorListForIteration())
		if (Actor && !Actor->IsActorBeingDestroyed() && Actor->GetFName() == Name && !Actor->GetIsReplicated()) return Actor;
	return nullptr;
}

UNetConnection* UNetDriver::GetOwningConnection(const AActor* Actor) const
{
	if (!Actor) return nullptr;
	UNetConnection* Connection = Actor->GetNetConnection();
	// A connection of another driver, or a closed one, doesn't count as the owner.
	if (Connection && Connection->GetDriver() == this && Connection->IsOpen()) return Connection;
	if (bIsServer) return nullptr;
	// A client's own player controller has the local player, not the connection, as its player.
	const APlayerController* Local = LocalController.Get();
	return Local && Actor->IsOwnedBy(Local) && ServerConnection && ServerConnection->IsOpen() ? ServerConnection : nullptr;
}

// Client worlds ----------------------------------------------------------------------------------------

UWorld* UNetDriver::CreateClientWorld(const FString& MapName, UObject* GameInstance, FName WorldName)
{
	UWorld* NewWorld = UWorld::CreateWorld(EWorldType::Game, Cast<UGameInstance>(GameInstance), WorldName, NM_Client);
	if (!NewWorld) return nullptr;
	NewWorld->SetMapName(MapName);
	FMapFile Map;
	// A map that is missing or doesn't load is no failure: the caller still gets a world, empty
	// and with the requested name.
	if (!MapName.empty() && FMapFile::DoesMapExist(MapName) && Map.Load(MapName))
	{
		NewWorld->SetMapName(Map.GetMapName());
		FMapLoader::SpawnMapContents(NewWorld, Map);
		// The server sends its own copies of these.
		TArray<AActor*> Placed;
		// The actors are gathered in a separate array first, so destroying them doesn't disturb
		// the list being walked. Left in place, they would stand beside the server's copies as
		// duplicates.
		NewWorld->GetActorsOfClass(AActor::StaticClass(), Placed);
		for (AActor* Actor : Placed)
			if (Actor->GetIsReplicated()) NewWorld->DestroyActor(Actor, true);
	}
	return NewWorld;
}
