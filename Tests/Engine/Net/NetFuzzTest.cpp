// Packets of every kind, recorded from a real session, mutated at random and fed back to both ends.
#include "NetTestTypes.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Framework/PlayerController.h"

#include <gtest/gtest.h>

namespace
{
	FVornNetSessionSettings FuzzSettings()
	{
		FVornNetSessionSettings Settings;
		Settings.NumClients = 1;
		Settings.RelevantTimeout = 0.f;
		// Faults are the point here; a connection that is closed for them is replaced.
		Settings.AdjustSettings = [](FNetDriverSettings& S) { S.MaxFaultsPerConnection = 1000000; };
		return Settings;
	}

	// Traffic with every message kind: opens with subobjects, updates, references, closes, calls.
	void MakeTraffic(FVornNetSession& Session, int32 Client, int32 Round)
	{
		APlayerController* Controller = Session.GetServerController(Client);
		// A belongs to the client's controller and carries the calls in both directions; B has no
		// owner and is there to be referred to, moved and destroyed.
		ANetTestActor* A = Session.SpawnServerActor<ANetTestActor>(FVector(Round * 10.0, 0, 0), Controller);
		ANetTestActor* B = Session.SpawnServerActor<ANetTestActor>(FVector(0, Round * 10.0, 0));
		A->Target = B;
		A->Numbers = {Round, Round + 1, Round + 2};
		A->Record = {Round, "texto", {FName("Nome")}};
		A->Label = "inicio";
		B->SetReplicateMovement(true);
		// This tick sends both actors with their first values, so the changes after it travel as
		// updates.
		Session.Tick(0.05f);
		A->Health = 50 + Round;
		A->Component->Ammo = Round;
		A->Subobject->Charge = Round * 0.5f;
		// The fixed 5 makes B move in round 0 too, where it goes from (0, 0, 0) to (0, 5, 0).
		B->SetActorLocation(FVector(Round * 20.0, 5, 0));
		A->ClientTell("ola");
		A->MulticastPing(Round);
		A->MulticastPingUnreliable(Round);
		if (ANetTestActor* Copy = Session.FindClientActor<ANetTestActor>(Client, A))
		{
			Copy->ServerPush(Round);
			Copy->ServerPushUnreliable(Round);
			Copy->ServerSendAll(TArray<ANetTestActor*>{Copy, nullptr}, FNetTestRecord{Round, "x", {}}, true);
			if (auto* Component = Cast<UNetTestComponent>(Session.FindClientObject(Client, A->Component.Get()))) Component->ServerReload(1);
		}
		Session.Tick(0.05f);
		// B goes while A still refers to it. A stays, so each round leaves one more actor in the
		// session.
		B->Destroy();
		Session.Tick(0.05f);
	}

	// Applies one to four changes, each to the result of the one before. A cut can leave the array
	// empty, so the cases that need an existing byte check for that first, while an insertion
	// works on an empty array too. The ranges drawn include both ends, hence the - 1 on the size
	// where an index is meant.
	void Mutate(FRandomStream& Random, TArray<uint8>& Bytes)
	{
		const int32 Count = Random.RandRange(1, 4);
		for (int32 i = 0; i < Count; ++i)
		{
			switch (Random.RandRange(0, 5))
			{
			case 0: // flip a bit
				if (!Bytes.empty()) Bytes[Random.RandRange(0, static_cast<int32>(Bytes.size()) - 1)] ^= static_cast<uint8>(1 << Random.RandRange(0, 7));
				break;
			case 1: // a random byte
				if (!Bytes.empty()) Bytes[Random.RandRange(0, static_cast<int32>(Bytes.size()) - 1)] = static_cast<uint8>(Random.RandRange(0, 255));
				break;
			case 2: // cut short
				if (!Bytes.empty()) Bytes.resize(Random.RandRange(0, static_cast<int32>(Bytes.size()) - 1));
				break;
			case 3: // bytes inserted
			{
				const int32 At = Bytes.empty() ? 0 : Random.RandRange(0, static_cast<int32>(Bytes.size()));
				const int32 Num = Random.RandRange(1, 8);
				for (int32 n = 0; n < Num; ++n) Bytes.insert(Bytes.begin() + At, static_cast<uint8>(Random.RandRange(0, 255)));
				break;
			}
			case 4: // a huge length where one was
				if (!Bytes.empty())
				{
					const int32 At = Random.RandRange(0, static_cast<int32>(Bytes.size()) - 1);
					// The run stops at the end of the array: with 10 bytes and At 8, just bytes 8
					// and 9 are set.
					for (int32 n = 0; n < 4 && At + n < static_cast<int32>(Bytes.size()); ++n) Bytes[At + n] = 0xff;
				}
				break;
			default: // a chunk repeated
				if (Bytes.size() > 2)
				{
					const int32 From = Random.RandRange(0, static_cast<int32>(Bytes.size()) - 2);
					// From leaves at least two bytes from its position on, so the upper bound is 2
					// or more. With 3 bytes and From 1, Num is 1 or 2.
					const int32 Num = Random.RandRange(1, std::min<int32>(16, static_cast<int32>(Bytes.size()) - From));
					// Copied out first, since inserting an array's own range into it would read
					// through iterators the insertion invalidates.
					TArray<uint8> Chunk(Bytes.begin() + From, Bytes.begin() + From + Num);
					Bytes.insert(Bytes.begin() + Random.RandRange(0, static_cast<int32>(Bytes.size())), Chunk.begin(), Chunk.end());
				}
				break;
			}
		}
	}
}

// Records genuine packets, injects mutated copies of them at either end and replaces the client
// whenever its connection ends. A fresh join afterwards shows that the server still works.
TEST(NetFuzz, MutatedPacketsNeverCrashEitherEnd)
{
	FVornNetSession Session(FuzzSettings());
	ASSERT_TRUE(Session.IsReady());

	// Record a few rounds of real traffic in both directions.
	FLoopbackTransport* ServerTransport = Session.GetServerTransport();
	FLoopbackTransport* ClientTransport = Session.GetClientTransport(0);
	ServerTransport->bRecordSent = true;
	ClientTransport->bRecordSent = true;
	for (int32 Round = 0; Round < 4; ++Round) MakeTraffic(Session, 0, Round);
	ServerTransport->bRecordSent = false;
	ClientTransport->bRecordSent = false;
	// Copies, not references: the first client may be disconnected below, and its packets are
	// needed until the loop ends.
	const auto ToClient = ServerTransport->SentRecord;
	const auto ToServer = ClientTransport->SentRecord;
	ASSERT_GT(ToClient.size(), 10u);
	ASSERT_GT(ToServer.size(), 10u);

	// Thousands of warnings are recorded, not printed.
	const bool bStdErr = FLog::IsStdErrEnabled();
	FLog::SetStdErrEnabled(false);
	FTestLogSink Log;
	FRandomStream Random(20240611);
	int32 Target = 0;
	int32 Replacements = 0;
	for (int32 i = 0; i < 4000; ++i)
	{
		UNetDriver* Client = Session.GetClientDriver(Target);
		UNetConnection* ServerSide = Session.GetServerConnection(Target);
		if (!Client || Client->GetClientState() == ENetConnectionState::Closed || !ServerSide || !ServerSide->IsOpen())
		{
			// A mutation may have been a valid goodbye or refusal: carry on with a fresh client.
			Session.DisconnectClient(Target);
			Target = Session.AddClient();
			++Replacements;
			// Waits for the connection, not the login, so the next packets can also strike a
			// client that is still joining. The replacement uses up one of the 4000 turns.
			ASSERT_TRUE(Session.TickUntil([&] { return Session.GetServerConnection(Target) != nullptr; }, 3.f));
			continue;
		}
		const bool bToClient = Random.RandBool(0.5f);
		const auto& Source = bToClient ? ToClient : ToServer;
		// A copy, so mutations do not build up in the recording.
		TArray<uint8> Bytes = Source[Random.RandRange(0, static_cast<int32>(Source.size()) - 1)].second;
		Mutate(Random, Bytes);
		// Each end knows the other by a peer id, and the injected packet has to carry that id to
		// be taken as coming from it.
		if (bToClient)
			Session.GetClientTransport(Target)->InjectReceived(Client->GetServerConnection()->GetPeerId(), std::move(Bytes));
		else
			Session.GetServerTransport()->InjectReceived(ServerSide->GetPeerId(), std::move(Bytes));
		if (i % 8 == 0) Session.Tick(1.f / 60.f);
	}
	FLog::SetStdErrEnabled(bStdErr);
	EXPECT_LT(Replacements, 400);
	// Most mutations are caught by the readers (one line each), not taken for valid messages.
	EXPECT_GT(Log.Count("Net: packet from"), 2000);

	// The server still serves: a new client joins and sees the state of a new actor.
	const int32 Fresh = Session.AddClient();
	ASSERT_TRUE(Session.TickUntil([&] { return Session.GetClientController(Fresh) != nullptr; }, 3.f));
	ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>();
	Actor->Health = 123;
	ASSERT_TRUE(Session.TickUntil([&] { return Session.FindClientActor(Fresh, Actor) != nullptr; }, 2.f));
	EXPECT_EQ(Session.FindClientActor<ANetTestActor>(Fresh, Actor)->Health, 123);
}

// The limit is three faults: one bad packet is put up with, and two more close the connection and
// take the controller with it.
TEST(NetFuzz, RepeatedMalformedPacketsCloseTheConnection)
{
	FVornNetSessionSettings Settings;
	Settings.AdjustSettings = [](FNetDriverSettings& S) { S.MaxFaultsPerConnection = 3; };
	FVornNetSession Session(Settings);
	ASSERT_TRUE(Session.IsReady());
	FTestLogSink Log;
	UNetConnection* Connection = Session.GetServerConnection(0);
	const int32 Peer = Connection->GetPeerId();
	// The first is a single byte; the second begins with a real message type, so it gets past the
	// type before it fails.
	const TArray<TArray<uint8>> Garbage = {{0xff}, {static_cast<uint8>(VornNetProtocol::EMessage::RemoteCall), 0x80}};
	Session.GetServerTransport()->InjectReceived(Peer, Garbage[0]);
	Session.Tick(1.f / 60.f);
	EXPECT_TRUE(Connection->IsOpen());
	EXPECT_EQ(Log.Count("packet from"), 1);
	Session.GetServerTransport()->InjectReceived(Peer, Garbage[1]);
	Session.GetServerTransport()->InjectReceived(Peer, Garbage[0]);
	Session.Tick(1.f / 60.f);
	EXPECT_TRUE(Log.Contains("too many malformed packets"));
	// Asks the session instead of Connection, which may be gone after the close.
	EXPECT_FALSE(Session.GetServerController(0));
}
