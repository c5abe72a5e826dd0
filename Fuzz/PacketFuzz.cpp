// Packets of any shape fed to both ends of a server and client session over the loopback transport, so
// that every reader on the way (messages, fields, subobjects, references, remote-call arguments) sees
// them as they would arrive from a hostile peer.
//
// An input is a run of records: a flags byte (bit 0: towards the client, else towards the server; bit 1:
// one frame passes after it), a little-endian 16-bit length, then that many bytes of packet (fewer when
// the input ends first).
//
// Each input gets a fresh session in the same state (a joined client and a few replicated actors), so a
// kept input replays alike on its own and in the test suite.
#include "FuzzTargets.h"

#include "Common/VornNetSession.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/NetTestTypes.h"
#include "Engine/Object/Object.h"

#include <filesystem>
#include <fstream>

namespace
{
	constexpr uint8_t ToClientFlag = 1;
	constexpr uint8_t TickFlag = 2;
	constexpr float Step = 1.f / 60.f;

	struct FPacketSession
	{
		std::unique_ptr<FVornNetSession> Session;
		TWeakObjectPtr<ANetTestActor> Owned;
		TWeakObjectPtr<ANetTestActor> Moving;

		FLoopbackTransport* ServerTransport() const { return Session->GetServerTransport(); }
		FLoopbackTransport* ClientTransport() const { return Session->GetClientTransport(0); }
		UNetConnection* ServerSide() const { return Session->GetServerConnection(0); }
		UNetConnection* ClientSide() const
		{
			UNetDriver* Driver = Session->GetClientDriver(0);
			return Driver ? Driver->GetServerConnection() : nullptr;
		}
	};

	// The joined session every input starts from; bRecord records the traffic from the first hello on.
	FPacketSession StartSession(bool bRecord)
	{
		FVornNetSessionSettings Settings;
		Settings.bWaitForJoin = false;
		Settings.RelevantTimeout = 0.f;
		// Malformed packets are the point: the connection stays open for the rest of the input.
		Settings.AdjustSettings = [](FNetDriverSettings& S) { S.MaxFaultsPerConnection = 1000000; };
		FPacketSession Result;
		Result.Session = std::make_unique<FVornNetSession>(Settings);
		FVornNetSession& Session = *Result.Session;
		Result.ServerTransport()->bRecordSent = bRecord;
		Result.ClientTransport()->bRecordSent = bRecord;
		if (!Session.TickUntil([&] { return Session.GetClientController(0) != nullptr; }, 5.f)) return Result;

		ANetTestActor* Owned = Session.SpawnServerActor<ANetTestActor>(FVector(100, 0, 0), Session.GetServerController(0));
		ANetTestActor* Moving = Session.SpawnServerActor<ANetTestActor>(FVector(0, 100, 0));
		Owned->Target = Moving;
		Owned->Numbers = {1, 2, 3};
		Owned->Record = {7, "texto", {FName("Nome")}};
		Owned->Label = "inicio";
		Moving->SetReplicateMovement(true);
		Result.Owned = Owned;
		Result.Moving = Moving;
		Session.TickUntil([&] { return Session.FindClientActor(0, Owned) && Session.FindClientActor(0, Moving); }, 2.f);
		return Result;
	}

	// Traffic with every message kind after the join: field changes, movement, references, calls both
	// ways, an actor opened and one closed.
	void PlayTraffic(FPacketSession& Fixture)
	{
		FVornNetSession& Session = *Fixture.Session;
		ANetTestActor* Owned = Fixture.Owned.Get();
		ANetTestActor* Moving = Fixture.Moving.Get();
		if (!Owned || !Moving) return;
		for (int32 Round = 0; Round < 3; ++Round)
		{
			Owned->Health = 50 + Round;
			Owned->Pulse = Round;
			Owned->OwnerSecret = Round;
			Owned->Component->Ammo = Round;
			Owned->Subobject->Charge = Round * 0.5f;
			Owned->Numbers.push_back(Round);
			Moving->SetActorLocation(FVector(Round * 20.0, 5, 0));
			Owned->ClientTell("ola");
			Owned->MulticastPing(Round);
			Owned->MulticastPingUnreliable(Round);
			if (auto* Copy = Session.FindClientActor<ANetTestActor>(0, Owned))
			{
				Copy->ServerPush(Round);
				Copy->ServerPushUnreliable(Round);
				Copy->ServerSendAll(TArray<ANetTestActor*>{Copy, nullptr}, FNetTestRecord{Round, "x", {FName("Outro")}}, Round % 2 == 0);
				if (auto* Component = Cast<UNetTestComponent>(Session.FindClientObject(0, Owned->Component.Get()))) Component->ServerReload(1);
			}
			Session.Tick(0.1f);
		}
		ANetTestActor* Passing = Session.SpawnServerActor<ANetTestActor>(FVector(0, 0, 50));
		Passing->Target = Owned;
		Session.Tick(0.1f);
		Passing->Destroy();
		Session.Tick(0.1f);
	}

	void EndSession(FPacketSession& Fixture)
	{
		Fixture.Session.reset();
	}

	void AppendRecord(TArray<uint8>& Out, bool bToClient, bool bTick, const TArray<uint8>& Packet)
	{
		const size_t Size = std::min<size_t>(Packet.size(), 0xffff);
		Out.push_back(static_cast<uint8>((bToClient ? ToClientFlag : 0) | (bTick ? TickFlag : 0)));
		Out.push_back(static_cast<uint8>(Size & 0xff));
		Out.push_back(static_cast<uint8>(Size >> 8));
		Out.insert(Out.end(), Packet.begin(), Packet.begin() + static_cast<std::ptrdiff_t>(Size));
	}

	bool WriteFile(const std::filesystem::path& Path, const TArray<uint8>& Bytes)
	{
		std::ofstream File(Path, std::ios::binary | std::ios::trunc);
		File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
		return static_cast<bool>(File);
	}
}

int VornFuzz::Packets(const uint8_t* Data, size_t Size)
{
	FPacketSession Fixture = StartSession(false);
	size_t At = 0;
	while (At + 3 <= Size)
	{
		const uint8_t Flags = Data[At];
		const size_t Length = std::min<size_t>(Data[At + 1] | (size_t(Data[At + 2]) << 8), Size - At - 3);
		TArray<uint8> Packet(Data + At + 3, Data + At + 3 + Length);
		At += 3 + Length;
		// A record may have been a valid goodbye or refusal: the rest of the input has nobody to reach.
		UNetConnection* ServerSide = Fixture.ServerSide();
		UNetConnection* ClientSide = Fixture.ClientSide();
		if (!ServerSide || !ServerSide->IsOpen() || !ClientSide || !ClientSide->IsOpen()) break;
		if (Flags & ToClientFlag)
			Fixture.ClientTransport()->InjectReceived(ClientSide->GetPeerId(), std::move(Packet));
		else
			Fixture.ServerTransport()->InjectReceived(ServerSide->GetPeerId(), std::move(Packet));
		if (Flags & TickFlag) Fixture.Session->Tick(Step);
	}
	// What was injected last is handled, and what it set off is sent and received.
	Fixture.Session->Tick(3 * Step);
	EndSession(Fixture);
	return 0;
}

bool VornFuzz::WritePacketSeeds(const std::string& Folder)
{
	std::error_code Error;
	std::filesystem::create_directories(Folder, Error);
	FPacketSession Fixture = StartSession(true);
	if (!Fixture.Owned.IsValid()) return false;
	PlayTraffic(Fixture);
	const auto ToClient = Fixture.ServerTransport()->SentRecord;
	const auto ToServer = Fixture.ClientTransport()->SentRecord;
	EndSession(Fixture);

	// Each packet alone, and each direction's whole stream in order with a frame after every packet.
	bool bWritten = true;
	for (const auto& [Stream, bToClient, Prefix] :
		{std::tuple{&ToClient, true, "to-client"}, std::tuple{&ToServer, false, "to-server"}})
	{
		TArray<uint8> Whole;
		for (size_t Index = 0; Index < Stream->size(); ++Index)
		{
			TArray<uint8> One;
			AppendRecord(One, bToClient, true, (*Stream)[Index].second);
			AppendRecord(Whole, bToClient, true, (*Stream)[Index].second);
			bWritten &= WriteFile(std::filesystem::path(Folder) / Printf("%s-%03zu", Prefix, Index), One);
		}
		bWritten &= WriteFile(std::filesystem::path(Folder) / Printf("%s-all", Prefix), Whole);
	}
	return bWritten;
}
