// The framework's calls to a remote player's machine (his HUD, his restarted pawn) and the pawn's player
// state, through the real join and replication path.
#include "Common/VornNetSession.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/World/SceneComponent.h"

#include <gtest/gtest.h>

namespace
{
	class ANetFrameworkHUD : public AHUD
	{
		VORN_CLASS(ANetFrameworkHUD, AHUD)
	};

	// Counts the restarts its copies see (input is set up on the owning machine's copy). It has a place in
	// the world, so other players see it too.
	class ANetFrameworkPawn : public APawn
	{
		VORN_CLASS(ANetFrameworkPawn, APawn)

	public:
		ANetFrameworkPawn() { SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root"))); }
		int32 ClientRestarts = 0;
		void PawnClientRestart() override
		{
			++ClientRestarts;
			Super::PawnClientRestart();
		}
	};

	class ANetFrameworkGameMode : public AGameModeBase
	{
		VORN_CLASS(ANetFrameworkGameMode, AGameModeBase)

	public:
		ANetFrameworkGameMode()
		{
			HUDClass = ANetFrameworkHUD::StaticClass();
			DefaultPawnClass = ANetFrameworkPawn::StaticClass();
		}
	};

	VORN_IMPLEMENT_CLASS(ANetFrameworkHUD)
	VORN_IMPLEMENT_CLASS(ANetFrameworkPawn)
	VORN_IMPLEMENT_CLASS(ANetFrameworkGameMode)

	FVornNetSessionSettings TwoClients()
	{
		FVornNetSessionSettings Settings;
		Settings.NumClients = 2;
		Settings.GameModeClass = ANetFrameworkGameMode::StaticClass();
		return Settings;
	}

	int32 CountHUDs(const UWorld* World)
	{
		int32 Count = 0;
		for (const AActor* Actor : World->GetActorListForIteration())
			if (Cast<AHUD>(Actor) && !Actor->IsActorBeingDestroyed()) ++Count;
		return Count;
	}

	// The client's controller has restarted its copy of the server pawn.
	bool HasRestarted(const FVornNetSession& Session, int32 Client, const APawn* ServerPawn)
	{
		const APawn* Pawn = Session.FindClientActor<APawn>(Client, ServerPawn);
		const APlayerController* Controller = Session.GetClientController(Client);
		return Pawn && Controller && Controller->GetPawn() == Pawn && Pawn->GetPlayerState();
	}
}

TEST(NetFramework, RemotePlayersGetTheGameModesHUDAndTheirOwnPawnAtJoin)
{
	FVornNetSession Session(TwoClients());
	ASSERT_TRUE(Session.IsReady());
	for (int32 Client = 0; Client < 2; ++Client)
	{
		APlayerController* Server = Session.GetServerController(Client);
		ASSERT_TRUE(Server);
		ASSERT_TRUE(Server->GetPawn());
		EXPECT_TRUE(Session.TickUntil([&] { return HasRestarted(Session, Client, Server->GetPawn()); }, 2.f)) << "client " << Client;
	}
	Session.Tick(0.2f);
	// A dedicated server draws nothing.
	EXPECT_EQ(CountHUDs(Session.GetServerWorld()), 0);

	for (int32 Client = 0; Client < 2; ++Client)
	{
		SCOPED_TRACE(Client);
		const int32 Other = 1 - Client;
		APlayerController* Controller = Session.GetClientController(Client);
		APlayerController* Server = Session.GetServerController(Client);
		ASSERT_TRUE(Controller && Server);

		// The game mode's HUD replaced the placeholder the client made while joining.
		ASSERT_TRUE(Controller->GetHUD());
		EXPECT_EQ(Controller->GetHUD()->GetClass(), ANetFrameworkHUD::StaticClass());
		EXPECT_EQ(Controller->GetHUD()->GetOwner(), Controller);
		EXPECT_EQ(CountHUDs(Session.GetClientWorld(Client)), 1);

		// His pawn is his: controlled from here, with his own player state, restarted once.
		auto* Pawn = Session.FindClientActor<ANetFrameworkPawn>(Client, Server->GetPawn());
		ASSERT_TRUE(Pawn);
		APlayerState* OwnState = Session.FindClientActor<APlayerState>(Client, Server->PlayerState.Get());
		ASSERT_TRUE(OwnState);
		EXPECT_EQ(Controller->GetPawn(), Pawn);
		EXPECT_EQ(Pawn->GetController(), Controller);
		EXPECT_TRUE(Pawn->IsLocallyControlled());
		EXPECT_EQ(Pawn->GetPlayerState(), OwnState);
		EXPECT_EQ(OwnState->GetPawn(), Pawn);
		EXPECT_EQ(Pawn->ClientRestarts, 1);
		EXPECT_TRUE(Pawn->GetInputComponent());

		// The other player's copy of this pawn knows whose it is, but not his controller.
		auto* Seen = Session.FindClientActor<ANetFrameworkPawn>(Other, Server->GetPawn());
		ASSERT_TRUE(Seen);
		EXPECT_EQ(Seen->GetPlayerState(), Session.FindClientActor<APlayerState>(Other, Server->PlayerState.Get()));
		EXPECT_FALSE(Seen->GetController());
		EXPECT_FALSE(Seen->IsLocallyControlled());
		EXPECT_EQ(Seen->ClientRestarts, 0);
	}
}

TEST(NetFramework, APawnPossessedDuringPlayIsRestartedAndTheOldOneLetGo)
{
	FVornNetSession Session(TwoClients());
	ASSERT_TRUE(Session.IsReady());
	APlayerController* Server = Session.GetServerController(0);
	ASSERT_TRUE(Server && Server->GetPawn());
	APawn* OldServerPawn = Server->GetPawn();
	ASSERT_TRUE(Session.TickUntil([&] { return HasRestarted(Session, 0, OldServerPawn); }, 2.f));

	auto* NewServerPawn = Session.SpawnServerActor<ANetFrameworkPawn>(FVector(500, 0, 0));
	ASSERT_TRUE(NewServerPawn);
	Server->UnPossess();
	Server->Possess(NewServerPawn);
	ASSERT_TRUE(Session.TickUntil([&] { return HasRestarted(Session, 0, NewServerPawn); }, 2.f));
	Session.Tick(0.2f);

	APlayerController* Controller = Session.GetClientController(0);
	auto* NewPawn = Session.FindClientActor<ANetFrameworkPawn>(0, NewServerPawn);
	auto* OldPawn = Session.FindClientActor<ANetFrameworkPawn>(0, OldServerPawn);
	APlayerState* OwnState = Session.FindClientActor<APlayerState>(0, Server->PlayerState.Get());
	ASSERT_TRUE(NewPawn && OldPawn && OwnState);
	EXPECT_EQ(Controller->GetPawn(), NewPawn);
	EXPECT_EQ(NewPawn->GetController(), Controller);
	EXPECT_EQ(NewPawn->ClientRestarts, 1);
	EXPECT_EQ(NewPawn->GetPlayerState(), OwnState);
	EXPECT_EQ(OwnState->GetPawn(), NewPawn);
	EXPECT_FALSE(OldPawn->GetPlayerState());
	// The HUD is not sent again for a new pawn.
	EXPECT_EQ(CountHUDs(Session.GetClientWorld(0)), 1);
	// The other player only sees whose the new pawn is.
	auto* Seen = Session.FindClientActor<ANetFrameworkPawn>(1, NewServerPawn);
	ASSERT_TRUE(Seen);
	EXPECT_EQ(Seen->GetPlayerState(), Session.FindClientActor<APlayerState>(1, Server->PlayerState.Get()));
	EXPECT_EQ(Seen->ClientRestarts, 0);
}
