/*
 * Follows a player's connection from join to end: accepted, refused, leaving, timing out, sharing
 * the server's clock and travelling to another map. Each test builds an FVornNetSession, which
 * holds the server and its clients together, moves time on with Tick or TickUntil and then
 * compares the objects on both sides. Replicated state needs ticks to cross, so checks on it come
 * after a wait. The test game mode reports through static fields, which the fixture resets.
 */
#include "NetTestTypes.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/World/ActorIterator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
	// The game mode's record lives in static members, which outlast a session. Clearing it before
	// and after a test keeps a refusal text or a logout count from reaching the next one.
	class NetConnection : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ANetTestGameMode::PreLoginRefusal.clear();
			ANetTestGameMode::Logouts = 0;
			ANetTestGameMode::PreLoginOptions.clear();
		}
		void TearDown() override { SetUp(); }

		static FVornNetSessionSettings Settings(int32 NumClients = 1)
		{
			FVornNetSessionSettings S;
			S.NumClients = NumClients;
			S.GameModeClass = ANetTestGameMode::StaticClass();
			return S;
		}
	};
}

TEST_F(NetConnection, JoiningSpawnsAControllerOwnedByTheConnectionAndReplicatesTheGame)
{
	FVornNetSessionSettings S = Settings();
	S.ClientOptions = "?Name=Ana";
	FVornNetSession Session(S);
	ASSERT_TRUE(Session.IsReady());
	// One entry means the login check ran once for the one client, and the assertion keeps the
	// index below from reading an empty array.
	ASSERT_EQ(ANetTestGameMode::PreLoginOptions.size(), 1u);
	EXPECT_EQ(ANetTestGameMode::PreLoginOptions[0], "?Name=Ana");

	APlayerController* Server = Session.GetServerController(0);
	APlayerController* Client = Session.GetClientController(0);
	ASSERT_TRUE(Server && Client);
	EXPECT_EQ(Server->GetNetConnection(), Session.GetServerConnection(0));
	EXPECT_EQ(Server->GetRemoteRole(), ROLE_AutonomousProxy);
	EXPECT_EQ(Client->GetLocalRole(), ROLE_AutonomousProxy);
	EXPECT_TRUE(Client->IsLocalController());

	// The game state and the player's state arrive, with the name the options gave.
	AGameStateBase* ClientState = AGameStateBase::FindForWorld(Session.GetClientWorld(0));
	ASSERT_TRUE(ClientState);
	EXPECT_TRUE(Session.GetClientWorld(0)->HasBegunPlay());
	ASSERT_TRUE(Session.TickUntil([&] { return Client->PlayerState.Get() != nullptr; }, 1.f));
	EXPECT_EQ(Client->PlayerState->GetPlayerName(), "Ana");
	EXPECT_EQ(ClientState->PlayerArray.size(), 1u);
}

TEST_F(NetConnection, ARefusedJoinDeliversTheTextAndClosesTheConnection)
{
	ANetTestGameMode::PreLoginRefusal = "Sala cheia";
	FTestLogSink Log;
	FVornNetSessionSettings S = Settings();
	// This join is meant to fail, so the session must not wait for it to complete.
	S.bWaitForJoin = false;
	FVornNetSession Session(S);
	UNetDriver* Client = Session.GetClientDriver(0);
	ASSERT_TRUE(Session.TickUntil([&] { return Client->GetClientState() == ENetConnectionState::Closed; }, 2.f));
	EXPECT_EQ(Client->GetRefusalReason(), "Sala cheia");
	EXPECT_TRUE(Log.Contains("the server refused the join: Sala cheia"));
	EXPECT_FALSE(Session.GetClientWorld(0));
	Session.Tick(0.1f);
	EXPECT_TRUE(Session.GetServerDriver()->GetClientConnections().empty());
	EXPECT_TRUE(Session.GetServerWorld()->GetActorsOfClass<APlayerController>().empty());
	// He was turned away before login, so there is nobody to log out.
	EXPECT_EQ(ANetTestGameMode::Logouts, 0);
}

TEST_F(NetConnection, AFullServerRefusesTheNextPlayer)
{
	FVornNetSessionSettings S = Settings();
	S.GameOptions = "?MaxPlayers=1";
	FVornNetSession Session(S);
	ASSERT_TRUE(Session.IsReady());
	// The first client took the one place MaxPlayers allows, so this second one has to be refused.
	const int32 Late = Session.AddClient();
	UNetDriver* Client = Session.GetClientDriver(Late);
	ASSERT_TRUE(Session.TickUntil([&] { return Client->GetClientState() == ENetConnectionState::Closed; }, 2.f));
	EXPECT_EQ(Client->GetRefusalReason(), "Server full.");
	EXPECT_EQ(Session.GetServerDriver()->GetNumPlayers(), 1);
}

TEST_F(NetConnection, LeavingOrTimingOutLogsThePlayerOut)
{
	FVornNetSessionSettings S = Settings(2);
	S.AdjustSettings = [](FNetDriverSettings& DriverSettings) { DriverSettings.ConnectionTimeout = 1.f; };
	FVornNetSession Session(S);
	ASSERT_TRUE(Session.IsReady());
	// Weak pointers, because these objects are destroyed during the test: IsValid then turns false
	// where a raw pointer would dangle.
	TWeakObjectPtr<APlayerController> First = Session.GetServerController(0);
	TWeakObjectPtr<APlayerController> Second = Session.GetServerController(1);
	// Each player's pawn leaves with him, whether he says goodbye or times out.
	ASSERT_TRUE(First->GetPawn() && Second->GetPawn());
	TWeakObjectPtr<APawn> FirstPawn = First->GetPawn();
	TWeakObjectPtr<APawn> SecondPawn = Second->GetPawn();

	Session.DisconnectClient(0);
	Session.Tick(0.1f);
	EXPECT_EQ(ANetTestGameMode::Logouts, 1);
	EXPECT_FALSE(First.IsValid());
	EXPECT_TRUE(!FirstPawn.IsValid() || FirstPawn->IsActorBeingDestroyed()) << "the pawn of a player who left stays";
	EXPECT_TRUE(Second.IsValid());
	EXPECT_TRUE(SecondPawn.IsValid());

	// Gone without a word: the server notices after its time-out.
	Session.DropClient(1);
	// Half a second of silence is under the 1 s time-out set above, so the player is still in. The
	// next tick brings it to 1.5 s and the server lets him go.
	Session.Tick(0.5f);
	EXPECT_TRUE(Second.IsValid());
	Session.Tick(1.f);
	EXPECT_FALSE(Second.IsValid());
	EXPECT_TRUE(!SecondPawn.IsValid() || SecondPawn->IsActorBeingDestroyed()) << "the pawn of a player who timed out stays";
	EXPECT_EQ(ANetTestGameMode::Logouts, 2);
	int32 Pawns = 0;
	for (APawn* Pawn : TActorRange<APawn>(Session.GetServerWorld())) Pawns += Pawn->IsActorBeingDestroyed() ? 0 : 1;
	EXPECT_EQ(Pawns, 0);
	EXPECT_TRUE(Session.GetServerDriver()->GetClientConnections().empty());
}

TEST_F(NetConnection, TheServerClockOnClientsFollowsTheServers)
{
	FVornNetSessionSettings S = Settings();
	S.Network.Latency = 0.04;
	S.bWaitForJoin = false;
	FVornNetSession Session(S);
	// The server's world ran for a while before the client came.
	Session.Tick(3.f);
	// Settings() already asked for one client at the start; this second one joins about 3 s later,
	// so its world's clock starts well behind the server's.
	const int32 Client = Session.AddClient();
	ASSERT_TRUE(Session.TickUntil([&] { return Session.GetClientController(Client) != nullptr; }, 2.f));
	Session.Tick(1.f);
	AGameStateBase* ServerState = AGameStateBase::FindForWorld(Session.GetServerWorld());
	AGameStateBase* ClientState = AGameStateBase::FindForWorld(Session.GetClientWorld(Client));
	ASSERT_TRUE(ServerState && ClientState);
	// The raw world clocks must lie far apart, or the comparison below could pass without the
	// client making up any difference.
	EXPECT_GT(ServerState->GetServerWorldTimeSeconds() - Session.GetClientWorld(Client)->GetTimeSeconds(), 2.5);
	// Frames quantize both ends to the step; half a step of error is the floor here.
	const double Tolerance = Session.GetStep() * 0.5 + 0.002;
	// Five samples 0.3 s apart cover 1.2 s, so a clock that matches once and then drifts is caught
	// too.
	for (int32 i = 0; i < 5; ++i)
	{
		EXPECT_NEAR(ClientState->GetServerWorldTimeSeconds(), ServerState->GetServerWorldTimeSeconds(), Tolerance);
		Session.Tick(0.3f);
	}
}

TEST_F(NetConnection, ServerTravelSendsClientsToTheNewMapAndLogsThemInThere)
{
	FVornNetSession Session(Settings());
	ASSERT_TRUE(Session.IsReady());
	// Kept just to compare addresses; the travel replaces this world, so it must not be
	// dereferenced afterwards.
	UWorld* OldClientWorld = Session.GetClientWorld(0);

	Session.ServerTravel("SecondMap");
	UWorld* NewWorld = Session.GetServerWorld();

	// The client may still have its old controller when the wait begins, so a controller alone
	// could end it too early; the world must have changed as well.
	ASSERT_TRUE(Session.TickUntil(
		[&] { return Session.GetClientWorld(0) != OldClientWorld && Session.GetClientController(0) != nullptr; }, 2.f));
	EXPECT_EQ(Session.GetClientWorld(0)->GetMapName(), "SecondMap");
	EXPECT_EQ(Session.GetClientDriver(0)->GetServerMapName(), "SecondMap");
	EXPECT_EQ(NewWorld->GetActorsOfClass<APlayerController>().size(), 1u);
	// Travel is not leaving: the player gets a controller in the new world and no logout is
	// counted for the old one.
	EXPECT_EQ(ANetTestGameMode::Logouts, 0);
}
