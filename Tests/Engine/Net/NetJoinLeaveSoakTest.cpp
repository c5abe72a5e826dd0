// Players joining and leaving a server over UDP again and again: whatever a player brought into being
// (connection, controller, pawn, player state, replicated copies) goes with him, so a server that has
// seen hundreds of players holds exactly what it held after the first. A peer that connects and never
// logs in gives its slot back after the login timeout.
#include "Engine/Core/Log.h"
#include "Engine/Core/Name.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/ENetTransport.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/World.h"

#include "Common/VornGameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace
{
	// Resident memory of this process in KiB (VmRSS), 0 when unknown.
	int64 ResidentKiB()
	{
		std::ifstream Status("/proc/self/status");
		FString Line;
		while (std::getline(Status, Line))
			if (Line.starts_with("VmRSS:")) return std::atoll(Line.c_str() + 6);
		return 0;
	}

	class FUdpServer
	{
	public:
		explicit FUdpServer(const std::function<void(FNetDriverSettings&)>& Configure = {})
		{
			World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("SoakServerWorld"), NM_DedicatedServer);
			World->SetMapName("SoakMap");
			FString Error;
			if (AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, AGameModeBase::StaticClass(), "", Error))
				GameMode->StartPlay();
			else
				World->BeginPlay();
			Driver = NewObject<UNetDriver>(nullptr, nullptr, FName("SoakServerDriver"));
			if (Configure) Configure(Driver->Settings);
			// A port found free can be taken by another test's socket before the server binds it: a few are tried.
			for (int32 Try = 0; Try < 5 && !bListening; ++Try)
			{
				Port = FindFreeUdpPort();
				bListening = Port > 0 && Driver->InitListen(std::make_unique<FENetTransport>(), World, Port, Error);
			}
		}
		~FUdpServer()
		{
			Driver->Shutdown();
			Driver->MarkAsGarbage();
			World->DestroyWorld();
			FUObjectArray::CollectGarbage();
		}
		UWorld* World = nullptr;
		UNetDriver* Driver = nullptr;
		bool bListening = false;
		int32 Port = 0;
	};

	class FUdpPlayer
	{
	public:
		FUdpPlayer(int32 Port, int32 Index)
		{
			Driver = NewObject<UNetDriver>(nullptr, nullptr, FName(Printf("SoakClientDriver_%d", Index)));
			Driver->LoadMapFunction = [this](UNetDriver&, const FString& MapName) {
				if (UWorld* Old = World.Get()) Old->DestroyWorld();
				World = UNetDriver::CreateClientWorld(FString(), nullptr, FName("SoakClientWorld"));
				if (UWorld* New = World.Get()) New->SetMapName(MapName);
				return World.Get();
			};
			FURL URL;
			FString Error;
			FURL::Parse(Printf("127.0.0.1:%d?Name=Soak%d", Port, Index), URL, Error);
			bStarted = Driver->InitConnect(std::make_unique<FENetTransport>(), URL, Error);
		}
		~FUdpPlayer()
		{
			Driver->MarkAsGarbage();
			if (UWorld* W = World.Get()) W->DestroyWorld();
		}
		void Tick(float Delta)
		{
			if (UWorld* W = World.Get())
				W->Tick(Delta);
			else
				Driver->Tick(Delta);
		}
		UNetDriver* Driver = nullptr;
		TWeakObjectPtr<UWorld> World;
		bool bStarted = false;
	};

	bool PumpUntil(FUdpServer& Server, FUdpPlayer* Player, const std::function<bool()>& Done, double MaxSeconds = 5.0)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(MaxSeconds);
		while (!Done())
		{
			if (std::chrono::steady_clock::now() > Deadline) return false;
			Server.World->Tick(1.f / 60.f);
			if (Player) Player->Tick(1.f / 60.f);
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
		return true;
	}
}

// A few hundred players join over UDP and leave, by a goodbye or by the transport closing under them:
// the live objects of the process come back to the same count each time. VORN_SOAK_JOINS sets the number
// of joins (scripts/join_leave_soak.sh runs thousands and reports the figures printed here). The name
// table does not grow either.
TEST(NetJoinLeaveSoak, PlayersWhoJoinAndLeaveOverUdpLeaveNothingBehind)
{
	const char* Override = std::getenv("VORN_SOAK_JOINS");
	const int32 Joins = Override ? std::max(10, std::atoi(Override)) : 200;
	constexpr int32 WarmUp = 5;
	FUdpServer Server;
	ASSERT_TRUE(Server.bListening);
	const int32 Port = Server.Port;

	int32 LiveAfterWarmUp = 0;
	uint32 NamesAfterWarmUp = 0;
	int64 ResidentAfterWarmUp = 0;
	const auto Start = std::chrono::steady_clock::now();
	for (int32 Index = 0; Index < Joins; ++Index)
	{
		SCOPED_TRACE(Index);
		{
			FUdpPlayer Player(Port, Index);
			ASSERT_TRUE(Player.bStarted);
			ASSERT_TRUE(PumpUntil(Server, &Player, [&] { return Player.Driver->GetLocalPlayerController() != nullptr; }));
			ASSERT_EQ(Server.Driver->GetNumPlayers(), 1);
			// The player has his pawn on the server: what a leak on leaving would keep.
			ASSERT_EQ(Server.World->GetActorsOfClass<APawn>().size(), 1u);
			if (Index % 2 == 0)
				Player.Driver->Shutdown(); // a goodbye
			else
				Player.Driver->GetTransport()->Shutdown(); // the transport closes: ENet's own disconnect
			ASSERT_TRUE(PumpUntil(Server, nullptr, [&] { return Server.Driver->GetClientConnections().empty(); }));
			Player.Driver->Shutdown();
		}
		// Deferred destruction runs at the end of a frame.
		Server.World->Tick(1.f / 60.f);
		FUObjectArray::CollectGarbage();
		if (Index + 1 == WarmUp)
		{
			LiveAfterWarmUp = FUObjectArray::NumLiveObjects();
			NamesAfterWarmUp = FName::GetNumNameEntries();
			ResidentAfterWarmUp = ResidentKiB();
		}
	}
	const int32 LiveAtEnd = FUObjectArray::NumLiveObjects();
	const uint32 NamesAtEnd = FName::GetNumNameEntries();
	const int64 ResidentAtEnd = ResidentKiB();
	const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
	std::printf("join-leave soak: %d joins in %.1f s; live objects %d after %d joins, %d at the end; names %u -> %u; resident %lld KiB -> %lld KiB\n",
		Joins, Seconds, LiveAfterWarmUp, WarmUp, LiveAtEnd, NamesAfterWarmUp, NamesAtEnd, static_cast<long long>(ResidentAfterWarmUp),
		static_cast<long long>(ResidentAtEnd));
	EXPECT_EQ(LiveAtEnd, LiveAfterWarmUp);
	// Generated object names share their class's entry in the name table: a join adds none for good.
	EXPECT_EQ(NamesAtEnd, NamesAfterWarmUp);
	EXPECT_TRUE(Server.World->GetActorsOfClass<APlayerController>().empty());
	EXPECT_TRUE(Server.World->GetActorsOfClass<APawn>().empty());
}

// A raw ENet client that finishes the transport's handshake and never sends the game's hello holds the
// server's only slot until the login timeout, not for the whole connection timeout: then the slot is free
// for a real player, who is not dropped by the login timeout once he has said hello.
TEST(NetJoinLeaveSoak, APeerThatNeverSaysHelloLosesItsSlotAfterTheLoginTimeout)
{
	FUdpServer Server([](FNetDriverSettings& Settings) {
		Settings.MaxPlayers = 1;
		Settings.ExtraConnectionSlots = 0;
		Settings.LoginTimeout = 1.f;
	});
	ASSERT_TRUE(Server.bListening);
	const int32 Port = Server.Port;
	ASSERT_EQ(Server.Driver->Settings.ConnectionTimeout, 30.f);
	FTestLogSink Log;

	FENetTransport Silent;
	FString Error;
	ASSERT_TRUE(Silent.Connect("127.0.0.1", Port, Error)) << Error;
	TArray<FNetTransportEvent> SilentEvents;
	const auto HasEvent = [&](FNetTransportEvent::EType Type) {
		return std::any_of(SilentEvents.begin(), SilentEvents.end(), [Type](const FNetTransportEvent& E) { return E.Type == Type; });
	};
	const auto PumpWithSilent = [&](const std::function<bool()>& Done) {
		return PumpUntil(Server, nullptr, [&] {
			Silent.Poll(SilentEvents);
			Silent.Flush();
			return Done();
		});
	};
	ASSERT_TRUE(PumpWithSilent([&] { return Server.Driver->GetClientConnections().size() == 1u; }));
	const double ConnectedAt = Server.Driver->GetElapsedTime();

	ASSERT_TRUE(PumpWithSilent([&] { return Server.Driver->GetClientConnections().empty(); }));
	const double HeldFor = Server.Driver->GetElapsedTime() - ConnectedAt;
	EXPECT_GE(HeldFor, 1.0);
	EXPECT_LT(HeldFor, 2.0);
	EXPECT_TRUE(Log.Contains("login timed out (no hello within 1 s)"));
	EXPECT_TRUE(PumpWithSilent([&] { return HasEvent(FNetTransportEvent::EType::Disconnected); })) << "the transport's slot stays taken";

	FUdpPlayer Player(Port, 0);
	ASSERT_TRUE(Player.bStarted);
	ASSERT_TRUE(PumpUntil(Server, &Player, [&] { return Player.Driver->GetLocalPlayerController() != nullptr; })) << "the freed slot took nobody";
	const double JoinedAt = Server.Driver->GetElapsedTime();
	ASSERT_TRUE(PumpUntil(Server, &Player, [&] { return Server.Driver->GetElapsedTime() - JoinedAt > 3.0; }));
	EXPECT_EQ(Server.Driver->GetNumPlayers(), 1);
	Player.Driver->Shutdown();
	Silent.Shutdown();
}
