// Remote calls: where a call goes when it is made, and what the receiving side accepts.
#include "Engine/Core/Log.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/NetArchive.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/World.h"

using VornNetProtocol::EMessage;

namespace
{
	// The first player controller up the owner chain.
	const APlayerController* FindOwningController(const AActor* Actor)
	{
		// The walk starts with the actor itself, so a call on a controller finds that same
		// controller.
		for (const AActor* A = Actor; A; A = A->GetOwner())
			if (const APlayerController* Controller = Cast<APlayerController>(A)) return Controller;
		return nullptr;
	}

	const char* KindName(ERemoteFunctionKind Kind)
	{
		switch (Kind)
		{
		case ERemoteFunctionKind::Server: return "server";
		case ERemoteFunctionKind::Client: return "client";
		default: return "multicast";
		}
	}
}

// The result says whether the call is to run on this machine. False covers both a call that was
// sent elsewhere and one that was dropped; a multicast on a server can be sent and still return
// true.
bool UNetDriver::ProcessRemoteCall(UObject* Object, AActor* Actor, const FRemoteFunction& Function, VornNet::FWriteArguments Write,
	const void* Context)
{
	if (!Actor || Actor->IsActorBeingDestroyed()) return false;
	// The layout is type, actor id, subobject name, function name, argument size and arguments,
	// which HandleRemoteCall reads in the same order after the type. An empty subobject name
	// stands for the actor itself.
	auto BuildMessage = [&](FNetworkGUID ActorGUID) {
		auto Message = std::make_shared<TArray<uint8>>();
		FNetWriter Writer(*Message, this);
		uint8 Type = static_cast<uint8>(EMessage::RemoteCall);
		Writer << Type;
		VornNetWire::WriteGUID(Writer, ActorGUID);
		FName Sub = Object == Actor ? NAME_None : Object->GetFName();
		FName Name = Function.Name;
		Writer << Sub << Name;
		// The arguments are written apart because their size has to come before them; the receiver
		// needs it to step over a call it drops.
		TArray<uint8> Arguments;
		FNetWriter ArgumentWriter(Arguments, this);
		Write(ArgumentWriter, Context);
		VornNetWire::WritePacked(Writer, static_cast<uint32>(Arguments.size()));
		Writer.Serialize(Arguments.data(), static_cast<int64>(Arguments.size()));
		return Message;
	};

	if (!bIsServer)
	{
		// A client sends nothing but server calls. A client or multicast call made here simply
		// runs here.
		if (Function.Kind != ERemoteFunctionKind::Server) return true;
		// An actor of this machine's own (not a copy) is its own server.
		if (Actor->HasAuthority()) return true;
		const FNetworkGUID GUID = GetGUIDForObject(Actor);
		if (GetOwningConnection(Actor) != ServerConnection || !ServerConnection || ServerConnection->State != ENetConnectionState::InGame ||
			!GUID.IsValid())
		{
			VORN_LOG(LogNet, Warning, "Net: %s on %s not sent: this client does not own it", Function.Name.ToString().c_str(), Actor->GetName().c_str());
			return false;
		}
		auto Message = BuildMessage(GUID);
		// Unlike the server's calls this one needs no queue, as no channel has to be opened before
		// it.
		TArray<uint8>& Out = Function.bReliable ? ServerConnection->ReliableOut : ServerConnection->UnreliableOut;
		Out.insert(Out.end(), Message->begin(), Message->end());
		return false;
	}

	UWorld* W = World.Get();
	const bool bDedicated = W && W->IsDedicatedServer();
	switch (Function.Kind)
	{
	case ERemoteFunctionKind::Server: return true;
	case ERemoteFunctionKind::Client:
	{
		UNetConnection* Connection = GetOwningConnection(Actor);
		// A player still logging in (Welcomed) gets his calls too: the game mode sends the HUD and the
		// first restart from PostLogin, and the queue is flushed once the login is through.
		const bool bJoined = Connection &&
			(Connection->State == ENetConnectionState::InGame || Connection->State == ENetConnectionState::Welcomed);
		if (bJoined && Actor->GetIsReplicated())
		{
			QueueCall(Connection, AssignGUID(Actor), Function.bReliable, BuildMessage(AssignGUID(Actor)));
			return false;
		}
		// When no joined client can take the call, it still runs here if the owner is a player of
		// this machine.
		const APlayerController* Controller = FindOwningController(Actor);
		if (Controller && Controller->IsLocalController()) return true;
		VORN_LOG(LogNet, Verbose, "Net: %s on %s goes nowhere: no player owns it", Function.Name.ToString().c_str(), Actor->GetName().c_str());
		return false;
	}
	case ERemoteFunctionKind::NetMulticast:
	{
		if (Actor->GetIsReplicated() && !ClientConnections.empty())
		{
			const FNetworkGUID GUID = AssignGUID(Actor);
			// The bytes do not depend on the receiver, so one message is built and shared by all
			// the queues.
			std::shared_ptr<const TArray<uint8>> Message = BuildMessage(GUID);
			for (UNetConnection* Connection : ClientConnections)
				if (Connection->State == ENetConnectionState::InGame) QueueCall(Connection, GUID, Function.bReliable, Message);
		}
		// Any server but a dedicated one runs the call itself as well, even when there was no
		// client to send it to.
		return !bDedicated;
	}
	}
	return false;
}

// The server's calls wait here until FlushQueuedCalls, which first makes sure that the client has
// been sent the actor. The shared pointer lets a multicast sit in several queues without copies of
// its bytes.
void UNetDriver::QueueCall(UNetConnection* Connection, FNetworkGUID ActorGUID, bool bReliable, std::shared_ptr<const TArray<uint8>> Message)
{
	Connection->QueuedCalls.push_back({ActorGUID, bReliable, std::move(Message)});
}

void UNetDriver::FlushQueuedCalls(UNetConnection* Connection)
{
	if (Connection->QueuedCalls.empty()) return;
	// The list is taken out of the connection first, so that a call queued meanwhile waits for the
	// next flush and does not change the list being walked.
	TArray<UNetConnection::FQueuedCall> Calls = std::move(Connection->QueuedCalls);
	Connection->QueuedCalls.clear();
	// The queue is already empty at this point: a flush before the connection is in game throws
	// its calls away, so it has to wait until the login is through.
	if (Connection->State != ENetConnectionState::InGame) return;
	TArray<uint8> Message;
	for (const UNetConnection::FQueuedCall& Call : Calls)
	{
		if (!Connection->HasOpenChannel(Call.ActorGUID))
		{
			// A call may come before the actor's first update: it opens the channel when the actor is
			// relevant to the connection, and is lost with the actor otherwise.
			AActor* Actor = GetObjectFromGUID<AActor>(Call.ActorGUID);
			auto InfoIt = ServerActors.find(Call.ActorGUID);
			if (!Actor || InfoIt == ServerActors.end() || !IsActorRelevantTo(Actor, Connection)) continue;
			FServerActorInfo& Info = InfoIt->second;
			// The actor may have moved since the last gathering. The state is taken anew, and the
			// cached encoding has to go with the old one.
			Info.Movement = Actor->GetReplicatedMovement().Quantize();
			Info.bEncodedThisFrame = false;
			OpenChannel(Connection, Actor, Call.ActorGUID);
			Message.clear();
			FActorChannel& Channel = *Connection->Channels[Call.ActorGUID];
			// The open message enters the reliable buffer ahead of the call, so a reliable call
			// finds its actor on the client. An unreliable one may still overtake it and is then
			// dropped there.
			if (WriteActor(Connection, Channel, Info, Actor, true, Message))
				Connection->ReliableOut.insert(Connection->ReliableOut.end(), Message.begin(), Message.end());
			if (Actor->NetDormancy == DORM_DormantAll || Actor->NetDormancy == DORM_Initial) Channel.bDormant = true;
		}
		TArray<uint8>& Out = Call.bReliable ? Connection->ReliableOut : Connection->UnreliableOut;
		Out.insert(Out.end(), Call.Message->begin(), Call.Message->end());
	}
}

bool UNetDriver::HandleRemoteCall(UNetConnection* Connection, FNetReader& Reader)
{
	// False refuses the message as one that is malformed or may not be sent; true is also returned
	// for a call that is merely dropped, because its target is missing or its owner has changed.
	const FNetworkGUID GUID = VornNetWire::ReadGUID(Reader);
	FName SubName;
	FName Name;
	Reader << SubName << Name;
	const uint32 Num = VornNetWire::ReadPacked(Reader);
	if (Reader.IsError() || Num > VornNetProtocol::MaxValueBytes || Num > Reader.Remaining()) return false;
	const uint8* Arguments = Reader.GetCurrent();
	// The arguments are passed over before the target is looked up, so that the reader stands at
	// the next message even when this call is dropped.
	Reader.Skip(Num);
	if (Reader.IsError()) return false;
	if (bIsServer && Connection->State != ENetConnectionState::InGame) return false;

	AActor* Actor = GetObjectFromGUID<AActor>(GUID);
	if (!Actor || Actor->IsActorBeingDestroyed())
	{
		// The actor may just have gone, or not have arrived yet (an unreliable call overtook it).
		VORN_LOG(LogNet, Verbose, "Net: call %s for unknown network id %u dropped", Name.ToString().c_str(), GUID.Value);
		return true;
	}
	UObject* Target = Actor;
	if (!SubName.IsNone())
	{
		Target = nullptr;
		for (UObject* Sub : Actor->GetSubobjects())
			if (Sub->GetFName() == SubName && IsValid(Sub)) Target = Sub;
		if (!Target)
		{
			VORN_LOG(LogNet, Verbose, "Net: call %s for missing part %s of %s dropped", Name.ToString().c_str(), SubName.ToString().c_str(),
				Actor->GetName().c_str());
			return true;
		}
	}
	const FRemoteFunction* Function = FRemoteFunctionRegistry::Find(Target->GetClass(), Name);
	if (!Function)
	{
		VORN_LOG(LogNet, Warning, "Net: unknown call %s on %s", Name.ToString().c_str(), Target->GetClass()->GetName().c_str());
		return false;
	}
	// Server calls are accepted only on the server, the other two kinds only on a client. A client
	// call that reaches the server compares true with false and is refused.
	if (bIsServer != (Function->Kind == ERemoteFunctionKind::Server))
	{
		VORN_LOG(LogNet, Warning, "Net: %s call %s may not arrive here", KindName(Function->Kind), Name.ToString().c_str());
		return false;
	}
	// Ownership may change while a call is on its way, so this drops the call without refusing the
	// message.
	if (bIsServer && GetOwningConnection(Actor) != Connection)
	{
		VORN_LOG(LogNet, Verbose, "Net: %s on %s from %s, which does not own it, dropped", Name.ToString().c_str(), Actor->GetName().c_str(),
			Connection->RemoteAddress.c_str());
		return true;
	}
	// A reader over just these bytes keeps Receive from running on into the next message.
	FNetReader ArgumentReader(Arguments, Num, this);
	if (!Function->Receive(Target, ArgumentReader))
	{
		VORN_LOG(LogNet, Warning, "Net: arguments of %s did not read; the call was dropped", Name.ToString().c_str());
		return false;
	}
	return true;
}
