/*
 * Checks where remote calls run: on the server, on the owning client, on relevant clients, or at
 * once when there is no network. Each networked test builds its own session, calls a function on
 * the server's actor or on a client's copy, ticks, and then reads the arrays in which the actor
 * records its calls. Both ends are inspected, since a call running in the wrong place is as much a
 * failure as one that never arrives. Delivery needs a tick after the call.
 */
#include "NetTestTypes.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/PlayerController.h"

#include <gtest/gtest.h>

namespace
{
	FVornNetSessionSettings TwoClients(ENetMode Mode = NM_DedicatedServer)
	{
		FVornNetSessionSettings Settings;
		Settings.NumClients = 2;
		Settings.ServerNetMode = Mode;
		return Settings;
	}

	// An actor owned by client 0's controller, with copies on both clients.
	ANetTestActor* SpawnOwnedByFirstClient(FVornNetSession& Session)
	{
		ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector::ZeroVector, Session.GetServerController(0));
		// Waits for both clients, so that callers can look up either copy straight away.
		Session.TickUntil([&] { return Session.FindClientActor(0, Actor) && Session.FindClientActor(1, Actor); }, 2.f);
		return Actor;
	}
}

TEST(NetRemoteCall, ServerCallsRunOnTheServerOnlyFromTheOwningClient)
{
	FVornNetSession Session(TwoClients());
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwnedByFirstClient(Session);
	auto* Owner = Session.FindClientActor<ANetTestActor>(0, Actor);
	auto* Other = Session.FindClientActor<ANetTestActor>(1, Actor);
	ASSERT_TRUE(Owner && Other);

	Owner->ServerPush(1);
	Session.Tick(0.05f);
	EXPECT_EQ(Actor->ServerValues, (TArray<int32>{1}));
	// The body ran on the server alone; calling it on the owner's copy only sends it.
	EXPECT_TRUE(Owner->ServerValues.empty());

	// Another client's copy does not send at all.
	FTestLogSink Log;
	// The log sink is made before this call, so it catches the message that the refusal writes.
	Other->ServerPush(2);
	Session.Tick(0.05f);
	EXPECT_EQ(Actor->ServerValues.size(), 1u);
	EXPECT_TRUE(Log.Contains("this client does not own it"));

	// The same bytes arriving over another client's connection are dropped by the server.
	FLoopbackTransport* OwnerTransport = Session.GetClientTransport(0);
	// Recording covers one call and one frame, which keeps the captured packets down to those
	// around ServerPush(3).
	OwnerTransport->bRecordSent = true;
	Owner->ServerPush(3);
	Session.Tick(1.f / 60.f);
	OwnerTransport->bRecordSent = false;
	ASSERT_FALSE(OwnerTransport->SentRecord.empty());
	Session.Tick(0.05f);
	// The genuine call must have run before the replay, so that a second 3 could only come from
	// the injected packets.
	ASSERT_EQ(Actor->ServerValues, (TArray<int32>{1, 3}));
	FLogCategory* NetCategory = FLog::FindCategory("LogNet");
	const ELogVerbosity OldVerbosity = NetCategory->GetVerbosity();
	// The drop is logged at Verbose, so the category is opened up for the replay and put back
	// afterwards for later tests.
	NetCategory->SetVerbosity(ELogVerbosity::Verbose);
	const int32 OtherPeer = Session.GetServerConnection(1)->GetPeerId();
	// Using client 1's peer id makes the server treat client 0's bytes as coming from the wrong
	// connection.
	for (const auto& [bReliable, Bytes] : OwnerTransport->SentRecord) Session.GetServerTransport()->InjectReceived(OtherPeer, Bytes);
	Session.Tick(0.05f);
	NetCategory->SetVerbosity(OldVerbosity);
	EXPECT_EQ(Actor->ServerValues, (TArray<int32>{1, 3}));
	EXPECT_TRUE(Log.Contains("which does not own it, dropped", ELogVerbosity::Verbose));
	// A call from a client that is not the owner costs only that call; the connection stays up.
	EXPECT_TRUE(Session.GetServerConnection(1)->IsOpen());
}

TEST(NetRemoteCall, ArgumentsOfEveryKindArrive)
{
	FVornNetSession Session(TwoClients());
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwnedByFirstClient(Session);
	ANetTestActor* Second = SpawnOwnedByFirstClient(Session);
	auto* Owner = Session.FindClientActor<ANetTestActor>(0, Actor);
	const FNetTestRecord Record{9, "nove", {FName("West"), FName("East")}};
	// The array holds client 0's own copies and a null. On the server they must turn into the
	// matching server actors, in the same order, with the null kept.
	Owner->ServerSendAll(TArray<ANetTestActor*>{Owner, Session.FindClientActor<ANetTestActor>(0, Second), nullptr}, Record, true);
	Session.Tick(0.05f);
	ASSERT_EQ(Actor->Records.size(), 1u);
	EXPECT_EQ(Actor->Records[0], Record);
	EXPECT_EQ(Actor->ActorArguments, (TArray<ANetTestActor*>{Actor, Second, nullptr}));
	EXPECT_EQ(Actor->ServerValues, (TArray<int32>{-1}));

	// Calls on a replicated component go through its actor's ownership.
	auto* Component = Cast<UNetTestComponent>(Session.FindClientObject(0, Actor->Component.Get()));
	ASSERT_TRUE(Component);
	Component->ServerReload(5);
	Session.Tick(0.1f);
	EXPECT_EQ(Actor->Component->Ammo, 5);
	// The server's new Ammo comes back to the client through ordinary replication, so both sides
	// end at 5.
	EXPECT_EQ(Component->Ammo, 5);
}

TEST(NetRemoteCall, ClientCallsReachOnlyTheOwner)
{
	FVornNetSession Session(TwoClients());
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwnedByFirstClient(Session);
	Actor->ClientTell("ola");
	Session.Tick(0.05f);
	EXPECT_EQ(Session.FindClientActor<ANetTestActor>(0, Actor)->ClientTexts, (TArray<FString>{"ola"}));
	EXPECT_TRUE(Session.FindClientActor<ANetTestActor>(1, Actor)->ClientTexts.empty());
	EXPECT_TRUE(Actor->ClientTexts.empty());

	// Nobody owns this one: the call goes nowhere.
	ANetTestActor* Unowned = Session.SpawnServerActor<ANetTestActor>();
	Session.TickUntil([&] { return Session.FindClientActor(1, Unowned) != nullptr; }, 1.f);
	Unowned->ClientTell("ninguem");
	Session.Tick(0.05f);
	EXPECT_TRUE(Session.FindClientActor<ANetTestActor>(0, Unowned)->ClientTexts.empty());
	EXPECT_TRUE(Session.FindClientActor<ANetTestActor>(1, Unowned)->ClientTexts.empty());
	EXPECT_TRUE(Unowned->ClientTexts.empty());
}

TEST(NetRemoteCall, AClientCallOnANewActorArrivesAfterItsFirstUpdate)
{
	FVornNetSession Session(TwoClients());
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector::ZeroVector, Session.GetServerController(0));
	Actor->Health = 33;
	// Called before any tick, when no client has a copy yet. The call must not be lost, nor reach
	// the client ahead of the actor it belongs to.
	Actor->ClientTell("cedo");
	Session.Tick(0.05f);
	auto* Copy = Session.FindClientActor<ANetTestActor>(0, Actor);
	ASSERT_TRUE(Copy);
	EXPECT_EQ(Copy->ClientTexts, (TArray<FString>{"cedo"}));
	EXPECT_EQ(Copy->Health, 33);
}

TEST(NetRemoteCall, MulticastsReachRelevantClientsAndRunOnTheServerUnlessDedicated)
{
	struct FCase
	{
		ENetMode Mode;
		bool bRunsOnServer;
	};
	for (const FCase& Case : {FCase{NM_DedicatedServer, false}, FCase{NM_ListenServer, true}})
	{
		SCOPED_TRACE(Case.Mode == NM_DedicatedServer ? "dedicated" : "listen");
		FVornNetSession Session(TwoClients(Case.Mode));
		ASSERT_TRUE(Session.IsReady());
		ANetTestActor* Actor = SpawnOwnedByFirstClient(Session);
		Actor->MulticastPing(4);
		Session.Tick(0.05f);
		EXPECT_EQ(Session.FindClientActor<ANetTestActor>(0, Actor)->MulticastValues, (TArray<int32>{4}));
		EXPECT_EQ(Session.FindClientActor<ANetTestActor>(1, Actor)->MulticastValues, (TArray<int32>{4}));
		// A listen server runs the multicast itself as well, giving one entry; a dedicated server
		// only sends it.
		EXPECT_EQ(Actor->MulticastValues.size(), Case.bRunsOnServer ? 1u : 0u);

		// A client the actor is not relevant to hears nothing, and a call made on a client stays there.
		Actor->bOnlyRelevantToOwner = true;
		// Without a lingering timeout, client 1's copy goes soon after the actor becomes relevant
		// to its owner only.
		Session.GetServerDriver()->Settings.RelevantTimeout = 0.f;
		Session.Tick(0.1f);
		ASSERT_FALSE(Session.FindClientActor(1, Actor));
		Actor->MulticastPing(5);
		auto* OwnerCopy = Session.FindClientActor<ANetTestActor>(0, Actor);
		OwnerCopy->MulticastPing(6);
		Session.Tick(0.05f);
		// The copy's own call with 6 runs at once, while the server's 5 arrives with the next
		// tick, although it was made first.
		EXPECT_EQ(OwnerCopy->MulticastValues, (TArray<int32>{4, 6, 5}));
		// The listen server has 4 and 5. The 6 made on the client's copy never reaches it.
		EXPECT_EQ(Actor->MulticastValues.size(), Case.bRunsOnServer ? 2u : 0u);
	}
}

TEST(NetRemoteCall, WithoutNetworkEveryCallRunsAtOnce)
{
	// This world is created without a session, so there is no connection to send a call over.
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("StandaloneRpcWorld"));
	World->BeginPlay();
	ANetTestActor* Actor = World->SpawnActor<ANetTestActor>();
	Actor->ServerPush(1);
	Actor->ClientTell("a");
	Actor->MulticastPing(2);
	// No tick lies between the calls and these checks, so each body must have run inside its call.
	EXPECT_EQ(Actor->ServerValues, (TArray<int32>{1}));
	EXPECT_EQ(Actor->ClientTexts, (TArray<FString>{"a"}));
	EXPECT_EQ(Actor->MulticastValues, (TArray<int32>{2}));
	World->DestroyWorld();
}

TEST(NetRemoteCall, ReliableCallsArriveInOrderThroughALossyNetwork)
{
	FVornNetSessionSettings Settings = TwoClients();
	Settings.Network.PacketLoss = 0.3;
	Settings.Network.Latency = 0.03;
	// A fixed seed keeps the simulated losses repeatable from run to run.
	Settings.Network.Seed = 77;
	FVornNetSession Session(Settings);
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = SpawnOwnedByFirstClient(Session);
	auto* Owner = Session.FindClientActor<ANetTestActor>(0, Actor);
	ASSERT_TRUE(Owner);
	TArray<int32> Expected;
	for (int32 Frame = 0; Frame < 60; ++Frame)
	{
		for (int32 i = 0; i < 3; ++i)
		{
			// Numbers the calls without gaps: frame 2 with i at 1 gives 7, and 60 frames give 0 to
			// 179. Comparing the whole array therefore exposes a lost, repeated or reordered call.
			const int32 Value = Frame * 3 + i;
			Owner->ServerPush(Value);
			Owner->ServerPushUnreliable(Value);
			Expected.push_back(Value);
		}
		Session.Tick(1.f / 60.f);
	}
	// Leaves time for lost reliable packets to be sent again after the last call.
	Session.Tick(2.f);
	EXPECT_EQ(Actor->ServerValues, Expected);
	// Unreliable calls lost with their packets; those that came still came in order here (one link).
	EXPECT_LT(Actor->UnreliableValues.size(), Expected.size());
	EXPECT_GT(Actor->UnreliableValues.size(), 0u);
	// Shows that packets were really dropped; without losses the ordering check would prove
	// little.
	EXPECT_GT(Session.GetNetwork().GetPacketsLost(), 0);
}
