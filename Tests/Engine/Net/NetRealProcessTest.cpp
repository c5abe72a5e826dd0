// A real dedicated server (the game executable) and clients in this process, over UDP on 127.0.0.1.
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/ENetTransport.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/World.h"

#include "Common/VornGameProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
	// A client of this process joining over UDP, pumped in real time.
	class FUdpClient
	{
	public:
		// Only starts the join. Without later calls to PumpUntil the connection makes no progress,
		// and World stays empty until the driver asks for a map.
		FUdpClient(int32 Port, const FString& Options)
		{
			Driver = NewObject<UNetDriver>(nullptr, nullptr, FName("UdpClientDriver"));
			// The callback keeps a pointer to this object, so the client must stay at one address
			// while the driver can call it. A previous world is destroyed before the new one takes
			// its place.
			Driver->LoadMapFunction = [this](UNetDriver&, const FString& MapName) {
				if (UWorld* Old = World.Get()) Old->DestroyWorld();
				World = UNetDriver::CreateClientWorld(MapName, nullptr, FName("UdpClientWorld"));
				return World.Get();
			};
			FURL URL;
			FString Error;
			FURL::Parse(Printf("127.0.0.1:%d%s", Port, Options.c_str()), URL, Error);
			bStarted = Driver->InitConnect(std::make_unique<FENetTransport>(), URL, Error);
		}
		~FUdpClient()
		{
			// The driver is shut down while its world still exists. Both are given up before the
			// collection at the end.
			Driver->Shutdown();
			Driver->MarkAsGarbage();
			if (UWorld* W = World.Get()) W->DestroyWorld();
			FUObjectArray::CollectGarbage();
		}
		// Tests the predicate before sleeping, so a condition that already holds returns at once.
		// The deadline is checked after each 5 ms sleep, and false means that time ran out.
		bool PumpUntil(const std::function<bool()>& Predicate, double MaxSeconds)
		{
			using FClock = std::chrono::steady_clock;
			const auto Start = FClock::now();
			auto Last = Start;
			while (!Predicate())
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
				const auto Now = FClock::now();
				if (std::chrono::duration<double>(Now - Start).count() > MaxSeconds) return false;
				const float Delta = std::chrono::duration<float>(Now - Last).count();
				Last = Now;
				// Before the server names a map there is no world, so the driver is ticked
				// directly. After that only the world is ticked, and the connection advances
				// through it.
				if (UWorld* W = World.Get())
					W->Tick(Delta);
				else
					Driver->Tick(Delta);
			}
			return true;
		}
		UNetDriver* Driver = nullptr;
		TWeakObjectPtr<UWorld> World;
		bool bStarted = false;
	};
}

TEST(NetRealProcess, ADedicatedServerProcessAdmitsAClientOverUdpAndRefusesOneTooMany)
{
	const FString Executable = VORN_GAME_EXECUTABLE;
	struct stat Info;
	if (::stat(Executable.c_str(), &Info) != 0) GTEST_SKIP() << "the game executable is not built: " << Executable;
	const int32 Port = FindFreeUdpPort();
	ASSERT_GT(Port, 0);
	// The port is part of the name, so servers on different ports do not write to the same log.
	const FString LogPath = Printf("/tmp/vorn_net_server_%d.log", Port);
	FVornGameLaunch Launch;
	// MaxPlayers=1 is what makes the second client below one too many.
	Launch.Args = {"L_TestArena?MaxPlayers=1", "-VornServer", Printf("-Port=%d", Port), "-fps=30"};
	Launch.OutputPath = LogPath;
	Launch.StopGraceSeconds = 5.0;
	FVornGameProcess Server(std::move(Launch));
	ASSERT_TRUE(Server.Start() && Server.IsRunning()) << Server.ReadOutput();

	{
		// The inner scope ends both clients before the log is read, because their destructors do
		// the leaving that the log must show.
		FUdpClient Client(Port, "?Name=Primeiro");
		ASSERT_TRUE(Client.bStarted);
		ASSERT_TRUE(Client.PumpUntil([&] { return Client.Driver->GetLocalPlayerController() != nullptr; }, 20.0)) << Server.ReadOutput();
		EXPECT_EQ(Client.Driver->GetServerMapName(), "L_TestArena");
		// The server's game state ticks its clock: the client sees the replicated value change.
		AGameStateBase* State = nullptr;
		// The predicate also stores what it finds, so State is set once the wait succeeds.
		ASSERT_TRUE(Client.PumpUntil([&] { return (State = AGameStateBase::FindForWorld(Client.World.Get())) != nullptr; }, 5.0));
		const double First = State->GetReplicatedWorldTimeSeconds();
		ASSERT_TRUE(Client.PumpUntil([&] { return State->GetReplicatedWorldTimeSeconds() > First + 0.2; }, 5.0)) << Server.ReadOutput();
		ASSERT_TRUE(Client.PumpUntil([&] { return Client.Driver->HasServerTimeOffset(); }, 5.0));
		EXPECT_NEAR(State->GetServerWorldTimeSeconds(), State->GetReplicatedWorldTimeSeconds(), 0.5);

		// The room holds one player: the next one hears why he cannot join.
		FUdpClient Late(Port, "?Name=Segundo");
		// Only Late is pumped during this wait; the first client's connection must still be open
		// afterwards.
		ASSERT_TRUE(Late.PumpUntil([&] { return Late.Driver->GetClientState() == ENetConnectionState::Closed; }, 10.0)) << Server.ReadOutput();
		EXPECT_EQ(Late.Driver->GetRefusalReason(), "Server full.");
		EXPECT_TRUE(Client.Driver->GetServerConnection()->IsOpen());
	}
	// The first client left politely; the server logs him out.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_TRUE(Server.IsRunning());
	const FString Log = Server.ReadOutput();
	// These checks match the server's log text, so rewording either message there breaks them.
	EXPECT_NE(Log.find(Printf("listening on port %d", Port)), FString::npos) << Log;
	EXPECT_NE(Log.find("the client left"), FString::npos) << Log;
	::unlink(LogPath.c_str());
}
