// The game state's player list and the server clock on both kinds of machine.
#include "Engine/Framework/FrameworkTestWorld.h"

using FrameworkGameState = FFrameworkTest;

TEST_F(FrameworkGameState, ServerClockIsTheWorldClockOnTheServerAndOffsetOnClients)
{
	UWorld* Server = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(Server);
	AGameStateBase* ServerState = GameMode->GetGameState();
	ASSERT_TRUE(ServerState);
	EXPECT_TRUE(ServerState->HasBegunPlay());
	EXPECT_TRUE(ServerState->GetReplicatedHasBegunPlay());
	for (int32 Frame = 0; Frame < 30; ++Frame) Server->Tick(0.1f);
	EXPECT_NEAR(ServerState->GetServerWorldTimeSeconds(), 3.0, 1e-5);
	// The value sent to clients is refreshed every tenth of a second.
	EXPECT_NEAR(ServerState->GetReplicatedWorldTimeSeconds(), 3.0, 0.1 + 1e-5);

	// A client that joined later: its clock started at 0 when the server's read 3.
	UWorld* Client = MakeWorld(NM_Client);
	AGameStateBase* ClientState = Client->SpawnActor<AGameStateBase>();
	ClientState->SetRole(ROLE_SimulatedProxy);
	EXPECT_EQ(AGameStateBase::FindForWorld(Client), ClientState);
	EXPECT_FALSE(ClientState->HasBegunPlay());
	ClientState->SetReplicatedHasBegunPlay(true);
	ClientState->OnRep_ReplicatedHasBegunPlay();
	EXPECT_TRUE(Client->HasBegunPlay());
	Client->Tick(0.5f);
	ClientState->SetReplicatedWorldTimeSeconds(3.0);
	ClientState->OnRep_ReplicatedWorldTimeSeconds();
	EXPECT_NEAR(ClientState->GetServerWorldTimeSecondsDelta(), 2.5, 1e-5);
	Client->Tick(1.f);
	EXPECT_NEAR(ClientState->GetServerWorldTimeSeconds(), 4.0, 1e-5);
}

TEST_F(FrameworkGameState, PlayerListKeepsArrivalOrderAndSkipsInactiveStates)
{
	UWorld* World = MakeWorld();
	// States made before the game state are picked up when it arrives.
	APlayerState* Early = World->SpawnActor<APlayerState>();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	AGameStateBase* State = GameMode->GetGameState();
	APlayerState* Late = World->SpawnActor<APlayerState>();
	ASSERT_EQ(State->PlayerArray.size(), 2u);
	EXPECT_EQ(State->PlayerArray[0], Early);
	EXPECT_EQ(State->PlayerArray[1], Late);

	State->AddPlayerState(Early);
	EXPECT_EQ(State->PlayerArray.size(), 2u);
	FActorSpawnParameters Deferred;
	Deferred.bDeferConstruction = true;
	APlayerState* Kept = World->SpawnActor<APlayerState>(FTransform::Identity, Deferred);
	Kept->SetIsInactive(true);
	Kept->FinishSpawning(FTransform::Identity);
	EXPECT_EQ(State->PlayerArray.size(), 2u);

	Early->Destroy();
	ASSERT_EQ(State->PlayerArray.size(), 1u);
	EXPECT_EQ(State->PlayerArray[0], Late);
}
