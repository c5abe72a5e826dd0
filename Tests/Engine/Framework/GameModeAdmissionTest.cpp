// The login sequence of the game mode: refusals at PreLogin and at InitNewPlayer, what a login makes,
// the start the new player's pawn gets, and what leaving takes with it.
#include "Engine/Framework/FrameworkTestWorld.h"

using FrameworkGameMode = FFrameworkTest;

// The refusal text set on the test game mode must come back in Error unchanged, together with a
// null controller. Calls holding only PreLogin shows that the sequence stopped at its first step,
// and the empty lookups show that no controller or player state stayed behind.
TEST_F(FrameworkGameMode, PreLoginRefusalStopsTheLoginWithItsText)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	GameMode->PreLoginRefusal = "Sala cheia.";

	FString Error;
	EXPECT_EQ(GameMode->LoginRemotePlayer(MakeRemotePlayer(), "10.0.0.7", "", "?Name=Bia", FUniqueNetIdRepl("bia"), Error), nullptr);
	EXPECT_EQ(Error, "Sala cheia.");
	EXPECT_EQ(GameMode->Calls, TArray<FString>{"PreLogin"});
	EXPECT_TRUE(World->GetActorsOfClass<APlayerController>().empty());
	EXPECT_TRUE(World->GetActorsOfClass<APlayerState>().empty());
	EXPECT_EQ(GameMode->GetNumPlayers(), 0);
}

// InitNewPlayer takes the new controller as an argument, so a refusal here comes when there is
// already something to undo. The controller and its player state must both be gone from the world
// afterwards.
TEST_F(FrameworkGameMode, InitNewPlayerRefusalLeavesNothingAndNoLogout)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	GameMode->InitNewPlayerRefusal = "Sessao ja conectada.";

	FString Error;
	EXPECT_EQ(GameMode->LoginRemotePlayer(MakeRemotePlayer(), "10.0.0.7", "", "", FUniqueNetIdRepl("bia"), Error), nullptr);
	EXPECT_EQ(Error, "Sessao ja conectada.");
	// Refused players never joined, so they are not announced as leaving.
	EXPECT_EQ(GameMode->Calls, (TArray<FString>{"PreLogin", "InitNewPlayer"}));
	EXPECT_TRUE(World->GetActorsOfClass<APlayerController>().empty());
	EXPECT_TRUE(World->GetActorsOfClass<APlayerState>().empty());
	// The game state keeps its own list beside the world's actors, so a state missing from the
	// world could still linger here.
	EXPECT_TRUE(GameMode->GetGameState()->PlayerArray.empty());
}

TEST_F(FrameworkGameMode, LoginMakesControllerAndPlayerStateAndRestartsThePlayer)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World, "?Bots=2");
	EXPECT_EQ(GameMode->OptionsString, "?Bots=2");
	ASSERT_TRUE(GameMode->GetGameState());
	EXPECT_EQ(AGameStateBase::FindForWorld(World), GameMode->GetGameState());
	EXPECT_EQ(GameMode->GetGameState()->AuthorityGameMode, GameMode);
	// Nothing in this test calls BeginPlay: StartGame calls StartPlay on the game mode, and that
	// begins play in the world.
	EXPECT_TRUE(World->HasBegunPlay());

	FString Error;
	UPlayer* Remote = MakeRemotePlayer();
	// The argument after the address is the portal, which can name a start by its tag, and the
	// options follow it. Both are text, so swapping them would compile without a warning.
	APlayerController* Controller = GameMode->LoginRemotePlayer(Remote, "10.0.0.7", "", "?Name=Bia?Team=East", FUniqueNetIdRepl("bia"), Error);
	ASSERT_TRUE(Controller) << Error;
	EXPECT_EQ(GameMode->Calls, (TArray<FString>{"PreLogin", "InitNewPlayer", "PostLogin"}));

	APlayerState* State = Controller->PlayerState.Get();
	ASSERT_TRUE(State);
	EXPECT_EQ(State->GetOwner(), Controller);
	EXPECT_EQ(State->GetPlayerController(), Controller);
	EXPECT_EQ(State->GetPlayerName(), "Bia");
	EXPECT_EQ(State->GetUniqueId().ToString(), "bia");
	// The server hands out the id, so the test fixes only its lower bound and not a value.
	EXPECT_GE(State->GetPlayerId(), 1);
	EXPECT_FALSE(State->IsABot());
	ASSERT_EQ(GameMode->GetGameState()->PlayerArray.size(), 1u);
	EXPECT_EQ(GameMode->GetGameState()->PlayerArray[0], State);

	EXPECT_EQ(Controller->GetPlayer(), Remote);
	EXPECT_EQ(Remote->GetPlayerController(), Controller);
	// The server holds this controller for a player on another machine: it is not local here, and
	// its remote role is the one for the machine that steers it.
	EXPECT_FALSE(Controller->IsLocalController());
	EXPECT_EQ(Controller->GetRemoteRole(), ROLE_AutonomousProxy);
	// The HUD belongs on the remote player's own machine.
	EXPECT_EQ(Controller->GetHUD(), nullptr);
	ASSERT_TRUE(Controller->PlayerCameraManager);

	// The test never calls RestartPlayer, so this pawn came from the login itself. The checks
	// below follow the links between controller, state and pawn from both ends, because a link set
	// on one side only would still pass half of them.
	AFrameworkTestPawn* Pawn = Controller->GetPawn<AFrameworkTestPawn>();
	ASSERT_TRUE(Pawn);
	EXPECT_EQ(Pawn->GetController(), Controller);
	EXPECT_EQ(Pawn->GetPlayerState(), State);
	EXPECT_EQ(State->GetPawn(), Pawn);
	EXPECT_EQ(Pawn->GetOwner(), Controller);
	EXPECT_EQ(GameMode->GetNumPlayers(), 1);
}

TEST_F(FrameworkGameMode, PlayersWithoutANameGetTheDefaultNameAndIdAndLongNamesAreCut)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	FString Error;
	APlayerController* First = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "a", "", "", FUniqueNetIdRepl(), Error);
	// 21 characters, the last three two bytes long: the cut counts characters.
	APlayerController* Second = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "b", "", "?Name=JoaoJoaoJoaoJoaoJo\xC3\xA3\xC3\xA3\xC3\xA3", FUniqueNetIdRepl(), Error);
	ASSERT_TRUE(First && Second);
	// The default name is built from the player's id, so id 5 would give Player5. Different ids
	// therefore keep two unnamed players apart.
	EXPECT_EQ(First->PlayerState->GetPlayerName(), "Player" + std::to_string(First->PlayerState->GetPlayerId()));
	// Twenty characters are kept: the 18 plain letters and two of the three accented ones, 22
	// bytes in all. A cut at 20 bytes would have kept only one accented letter.
	EXPECT_EQ(Second->PlayerState->GetPlayerName(), "JoaoJoaoJoaoJoaoJo\xC3\xA3\xC3\xA3");
	EXPECT_NE(First->PlayerState->GetPlayerId(), Second->PlayerState->GetPlayerId());
}

TEST_F(FrameworkGameMode, PostLoginRestartsThePlayerAtTheStartWhoseTagMatches)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	// The two starts differ in place and in yaw, so location and rotation can each tell which one
	// was used. They are added before the login because the login picks one.
	AddStart(World, "West", FVector(-8000, -8000, 0), 45);
	AddStart(World, "East", FVector(8000, 8000, 0), -135);
	AFrameworkTestGameMode* GameMode = StartGame(World);

	FString Error;
	// East is passed as the portal here, not in the options, and is matched against the tags of
	// the starts.
	APlayerController* Controller = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "a", "East", "", FUniqueNetIdRepl(), Error);
	ASSERT_TRUE(Controller && Controller->GetPawn());
	EXPECT_EQ(Controller->GetPawn()->GetActorLocation(), FVector(8000, 8000, 0));
	EXPECT_NEAR(Controller->GetPawn()->GetActorRotation().Yaw, -135, 1e-6);
	// The control rotation has to turn along with the pawn, so that the player also looks the way
	// the start faces.
	EXPECT_NEAR(Controller->GetControlRotation().Yaw, -135, 1e-6);
	ASSERT_TRUE(Controller->StartSpot.IsValid());
	EXPECT_EQ(Cast<APlayerStart>(Controller->StartSpot.Get())->PlayerStartTag, FName("East"));

	// A later restart uses the spot the player started at.
	APawn* First = Controller->GetPawn();
	// The controller lets go of its pawn before the pawn is destroyed, so RestartPlayer finds a
	// controller without one and has to make a new one.
	Controller->UnPossess();
	First->Destroy();
	// This call names no portal. East can only come from the StartSpot kept at login, and ending
	// up at West would show that the spot was ignored.
	GameMode->RestartPlayer(Controller);
	ASSERT_TRUE(Controller->GetPawn());
	// First is used only as an address here, since the pawn it points to has been destroyed.
	EXPECT_NE(Controller->GetPawn(), First);
	EXPECT_EQ(Controller->GetPawn()->GetActorLocation(), FVector(8000, 8000, 0));
}

TEST_F(FrameworkGameMode, LocalPlayerLogsInWithoutNetworkAndGetsAHUD)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	ULocalPlayer* Local = MakeLocalPlayer();

	FString Error;
	APlayerController* Controller = GameMode->SpawnLocalPlayerController(Local, "?Name=Host", &Error);
	ASSERT_TRUE(Controller) << Error;
	// Nobody connects, so there is no PreLogin.
	EXPECT_EQ(GameMode->Calls, (TArray<FString>{"InitNewPlayer", "PostLogin"}));
	EXPECT_TRUE(Controller->IsLocalController());
	EXPECT_EQ(Controller->GetLocalPlayer(), Local);
	// The lookup takes a world, so the local player answers for the controller it has in that
	// world.
	EXPECT_EQ(Local->GetPlayerController(World), Controller);
	EXPECT_TRUE(Cast<AFrameworkTestHUD>(Controller->GetHUD()));
	EXPECT_EQ(Controller->GetHUD()->GetOwningPlayerController(), Controller);
	EXPECT_TRUE(Controller->InputComponent);
	EXPECT_TRUE(Controller->GetPawn()->IsLocallyControlled());
	EXPECT_EQ(Controller->PlayerState->GetPlayerName(), "Host");
}

TEST_F(FrameworkGameMode, LogoutSeesThePlayerStateThenTheStateAndARemotePawnGo)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	FString Error;
	APlayerController* Host = GameMode->SpawnLocalPlayerController(MakeLocalPlayer(), "?Name=Host", &Error);
	APlayerController* Guest = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "a", "", "?Name=Bia", FUniqueNetIdRepl(), Error);
	ASSERT_TRUE(Host && Guest);
	EXPECT_EQ(GameMode->GetNumPlayers(), 2);
	// Weak pointers are taken while the guest is still there, because after Destroy only they can
	// tell whether an object is gone; a raw pointer could not be asked.
	TWeakObjectPtr<APlayerState> GuestState = Guest->PlayerState.Get();
	TWeakObjectPtr<APawn> GuestPawn = Guest->GetPawn();
	TWeakObjectPtr<APlayerCameraManager> GuestCamera = Guest->PlayerCameraManager.Get();
	// The entries of the two logins are dropped so that the next check sees only what leaving
	// adds.
	GameMode->Calls.clear();

	// The connection is gone: the network layer forgets the player and destroys his controller.
	Guest->SetPlayer(nullptr);
	Guest->Destroy();
	// The entry carries the player's name, which is kept on the player state, so the state must
	// still be reachable while Logout runs.
	EXPECT_EQ(GameMode->Calls, TArray<FString>{"Logout:Bia"});
	EXPECT_FALSE(GuestState.IsValid());
	EXPECT_FALSE(GuestPawn.IsValid());
	EXPECT_FALSE(GuestCamera.IsValid());
	EXPECT_EQ(GameMode->GetGameState()->PlayerArray.size(), 1u);
	EXPECT_EQ(GameMode->GetNumPlayers(), 1);

	// The host's controller leaving (his player stays) releases his pawn without destroying it.
	TWeakObjectPtr<APawn> HostPawn = Host->GetPawn();
	TWeakObjectPtr<AHUD> HostHUD = Host->GetHUD();
	Host->Destroy();
	EXPECT_EQ(GameMode->Calls.back(), "Logout:Host");
	// This is the difference from the guest, whose pawn went with him: the host's pawn stays in
	// the world and only loses its controller.
	ASSERT_TRUE(HostPawn.IsValid());
	EXPECT_EQ(HostPawn->GetController(), nullptr);
	EXPECT_FALSE(HostHUD.IsValid());
	World->Tick(0.1f);
	EXPECT_TRUE(GameMode->GetGameState()->PlayerArray.empty());
	EXPECT_EQ(GameMode->GetNumPlayers(), 0);
}

TEST_F(FrameworkGameMode, SpectatorsAreNotPlayersAndGetNoPawn)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	FString Error;
	// A spectator goes through the same login and gets a controller and a player state. Only the
	// option sets him apart: he has no pawn and is counted by GetNumSpectators instead of
	// GetNumPlayers.
	APlayerController* Watcher = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "a", "", "?SpectatorOnly=1", FUniqueNetIdRepl(), Error);
	ASSERT_TRUE(Watcher);
	EXPECT_TRUE(Watcher->PlayerState->IsOnlyASpectator());
	EXPECT_EQ(Watcher->GetPawn(), nullptr);
	EXPECT_EQ(GameMode->GetNumPlayers(), 0);
	EXPECT_EQ(GameMode->GetNumSpectators(), 1);
}

TEST_F(FrameworkGameMode, OnlyServersHaveAGameModeAndPausingFollowsTheNetMode)
{
	FString Error;
	// A client world must be refused even though the class is a proper game mode, and the reason
	// must arrive in Error.
	EXPECT_EQ(AGameModeBase::SpawnGameMode(MakeWorld(NM_Client), AGameModeBase::StaticClass(), "", Error), nullptr);
	EXPECT_FALSE(Error.empty());
	// Here the world is fine, being standalone by default, and the class is at fault: AActor is
	// not a game mode.
	EXPECT_EQ(AGameModeBase::SpawnGameMode(MakeWorld(), AActor::StaticClass(), "", Error), nullptr);

	UWorld* Listen = MakeWorld(NM_ListenServer);
	AGameModeBase* ListenMode = StartGame<AGameModeBase>(Listen);
	// The same flag is cleared in both worlds, so the net mode alone makes the difference: the
	// listen server refuses to pause, while the standalone game pauses anyway.
	ListenMode->bPauseable = false;
	EXPECT_FALSE(ListenMode->SetPause(nullptr));
	EXPECT_FALSE(Listen->IsPaused());

	UWorld* Standalone = MakeWorld();
	AGameModeBase* StandaloneMode = StartGame<AGameModeBase>(Standalone);
	StandaloneMode->bPauseable = false;
	EXPECT_TRUE(StandaloneMode->SetPause(nullptr));
	EXPECT_TRUE(Standalone->IsPaused());
	StandaloneMode->ClearPause();
	EXPECT_FALSE(Standalone->IsPaused());
}
