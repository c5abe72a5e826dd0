// Possession from both sides: controllers taking and releasing pawns, pawns taken from one controller
// by another, automatic AI possession, and what a pawn's destruction does to its controller.
#include "Engine/Framework/FrameworkTestWorld.h"

using FrameworkPossession = FFrameworkTest;

namespace
{
	// Yaw is in degrees and goes into the middle slot of FRotator (pitch, yaw, roll). Callers that
	// leave it out get a pawn at the origin facing yaw 0.
	AFrameworkTestPawn* SpawnPawn(UWorld* World, const FVector& Location = FVector::ZeroVector, double Yaw = 0)
	{
		return World->SpawnActor<AFrameworkTestPawn>(Location, FRotator(0, Yaw, 0));
	}
}

TEST_F(FrameworkPossession, ControllerAndPawnSeeTheSamePossessionBothWays)
{
	UWorld* World = MakeWorld();
	World->BeginPlay();
	AFrameworkTestPawn* Pawn = SpawnPawn(World, FVector(100, 0, 0), 30);
	AFrameworkTestAIController* Controller = World->SpawnActor<AFrameworkTestAIController>();
	ASSERT_TRUE(Pawn && Controller);

	Controller->Possess(Pawn);
	EXPECT_EQ(Controller->GetPawn(), Pawn);
	EXPECT_EQ(Controller->GetPawn<AFrameworkTestPawn>(), Pawn);
	EXPECT_EQ(Pawn->GetController(), Controller);
	EXPECT_EQ(Pawn->GetController<AAIController>(), Controller);
	EXPECT_EQ(Pawn->GetOwner(), Controller);
	// Nothing here sets the control rotation, so the 30 can only come from the pawn's spawn yaw:
	// possessing turns the controller to the pawn's facing.
	EXPECT_NEAR(Controller->GetControlRotation().Yaw, 30, 1e-9);
	EXPECT_TRUE(Pawn->IsLocallyControlled());
	// Comparing the whole list, not just its last entry, also proves that one Possess notifies
	// each side exactly once.
	EXPECT_EQ(Pawn->Calls, TArray<FString>{"PossessedBy:" + Controller->GetName()});
	EXPECT_EQ(Controller->Calls, TArray<FString>{"OnPossess:" + Pawn->GetName()});

	Controller->UnPossess();
	EXPECT_EQ(Controller->GetPawn(), nullptr);
	EXPECT_EQ(Pawn->GetController(), nullptr);
	EXPECT_EQ(Pawn->GetOwner(), nullptr);
	EXPECT_EQ(Pawn->Calls.back(), "UnPossessed:" + Controller->GetName());
	EXPECT_EQ(Controller->Calls.back(), "OnUnPossess:" + Pawn->GetName());
	// Releasing with nothing possessed changes nothing.
	Controller->UnPossess();
	// The two entries are the PossessedBy and the UnPossessed from above. A second release that
	// still notified the pawn would make it three.
	EXPECT_EQ(Pawn->Calls.size(), 2u);
	EXPECT_EQ(Controller->GetPawn(), nullptr);
}

TEST_F(FrameworkPossession, TakingAPawnReleasesItsOldControllerAndTheOldPawn)
{
	UWorld* World = MakeWorld();
	World->BeginPlay();
	AFrameworkTestPawn* First = SpawnPawn(World);
	AFrameworkTestPawn* Second = SpawnPawn(World);
	AFrameworkTestAIController* A = World->SpawnActor<AFrameworkTestAIController>();
	AFrameworkTestAIController* B = World->SpawnActor<AFrameworkTestAIController>();

	A->Possess(First);
	// A never lets go itself, so this one call has to clear A's side as well as set B's.
	B->Possess(First);
	EXPECT_EQ(A->GetPawn(), nullptr);
	EXPECT_EQ(B->GetPawn(), First);
	EXPECT_EQ(First->GetController(), B);

	B->Possess(Second);
	EXPECT_EQ(First->GetController(), nullptr);
	EXPECT_EQ(Second->GetController(), B);
	// The order matters: the pawn hears that A has left before it hears that B has arrived, so it
	// never has two controllers at once. The fourth entry comes from B moving on to Second, which
	// drops First without an explicit UnPossess.
	EXPECT_EQ(First->Calls, (TArray<FString>{"PossessedBy:" + A->GetName(), "UnPossessed:" + A->GetName(), "PossessedBy:" + B->GetName(),
								"UnPossessed:" + B->GetName()}));
}

TEST_F(FrameworkPossession, PossessionNeedsAuthorityAndALivePawn)
{
	UWorld* World = MakeWorld(NM_Client);
	World->BeginPlay();
	AFrameworkTestPawn* Pawn = SpawnPawn(World);
	AFrameworkTestAIController* Controller = World->SpawnActor<AFrameworkTestAIController>();
	// With its role lowered the controller has no authority, and Possess must leave both sides
	// untouched even though the pawn is alive.
	Controller->SetRole(ROLE_SimulatedProxy);
	Controller->Possess(Pawn);
	EXPECT_EQ(Controller->GetPawn(), nullptr);
	EXPECT_EQ(Pawn->GetController(), nullptr);

	// Authority comes back first, so that the destroyed pawn is the only reason left for the
	// refusal below.
	Controller->SetRole(ROLE_Authority);
	Pawn->Destroy();
	Controller->Possess(Pawn);
	EXPECT_EQ(Controller->GetPawn(), nullptr);
}

TEST_F(FrameworkPossession, PlayerControllerPossessionSetsViewAndPlayerState)
{
	UWorld* World = MakeWorld();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	FString Error;
	// The login also spawns and possesses a pawn, so the player already holds one when the test
	// begins its own possession.
	APlayerController* Player = GameMode->SpawnLocalPlayerController(MakeLocalPlayer(), "", &Error);
	ASSERT_TRUE(Player);
	APawn* Spawned = Player->GetPawn();
	ASSERT_TRUE(Spawned);
	EXPECT_EQ(Player->GetViewTarget(), Spawned);

	AFrameworkTestPawn* Other = SpawnPawn(World, FVector(500, 0, 0));
	// Spawned is not released first. The player state has to leave it and move to Other, or two
	// pawns would claim the same player.
	Player->Possess(Other);
	EXPECT_EQ(Spawned->GetController(), nullptr);
	EXPECT_EQ(Spawned->GetPlayerState(), nullptr);
	EXPECT_EQ(Other->GetPlayerState(), Player->PlayerState);
	EXPECT_EQ(Player->PlayerState->GetPawn(), Other);
	EXPECT_EQ(Player->GetViewTarget(), Other);
	EXPECT_TRUE(Other->IsPlayerControlled());

	Player->UnPossess();
	// Without a pawn the view target becomes the controller itself rather than null.
	EXPECT_EQ(Player->GetViewTarget(), Player);
	EXPECT_EQ(Player->PlayerState->GetPawn(), nullptr);
}

TEST_F(FrameworkPossession, AutomaticAIPossessionFollowsWhenThePawnArrived)
{
	// bSpawnDuringPlay decides whether the world has begun play before the pawn appears, which is
	// what separates a spawned pawn from a placed one.
	struct FCase
	{
		EAutoPossessAI Rule;
		bool bSpawnDuringPlay;
		bool bExpectController;
	};
	// For example, {Spawned, false, false} makes the pawn before BeginPlay, so it counts as placed
	// and the Spawned rule gives it no controller. The same rule with true finds a running world
	// and does.
	const FCase Cases[] = {
		{EAutoPossessAI::Disabled, false, false},
		{EAutoPossessAI::PlacedInWorld, false, true},
		{EAutoPossessAI::PlacedInWorld, true, false},
		{EAutoPossessAI::Spawned, false, false},
		{EAutoPossessAI::Spawned, true, true},
		{EAutoPossessAI::PlacedInWorldOrSpawned, false, true},
		{EAutoPossessAI::PlacedInWorldOrSpawned, true, true},
	};
	for (const FCase& Case : Cases)
	{
		// Each case gets its own world, because one that has begun play would turn every later
		// pawn into a spawned one.
		UWorld* World = MakeWorld();
		if (Case.bSpawnDuringPlay) World->BeginPlay();
		FActorSpawnParameters Deferred;
		// The rule and the controller class must be set before FinishSpawning, since the
		// controller is expected as soon as that call returns. No BeginPlay or tick follows it,
		// even in the placed cases.
		Deferred.bDeferConstruction = true;
		AFrameworkTestPawn* Pawn = World->SpawnActor<AFrameworkTestPawn>(FTransform::Identity, Deferred);
		Pawn->AutoPossessAI = Case.Rule;
		Pawn->AIControllerClass = AFrameworkTestAIController::StaticClass();
		Pawn->FinishSpawning(FTransform::Identity);
		// The message names the rule and the flag, as all cases share this one check.
		EXPECT_EQ(Pawn->GetController() != nullptr, Case.bExpectController) << int(Case.Rule) << " " << Case.bSpawnDuringPlay;
		if (AAIController* Controller = Pawn->GetController<AAIController>())
		{
			EXPECT_EQ(Controller->GetPawn(), Pawn);
		}
	}
}

TEST_F(FrameworkPossession, DestroyedPawnTakesItsAIControllerButNotAPlayer)
{
	UWorld* World = MakeWorld();
	World->BeginPlay();
	AFrameworkTestPawn* Unit = SpawnPawn(World);
	AFrameworkTestAIController* UnitAI = World->SpawnActor<AFrameworkTestAIController>();
	UnitAI->Possess(Unit);
	// The weak pointer can be asked after the destruction whether the controller still exists,
	// which the raw pointer cannot tell.
	TWeakObjectPtr<AFrameworkTestAIController> WeakUnitAI = UnitAI;
	Unit->Destroy();
	EXPECT_FALSE(WeakUnitAI.IsValid());

	// A controller with a player state (a bot) outlives its pawn.
	AFrameworkTestPawn* BotPawn = SpawnPawn(World);
	FActorSpawnParameters Deferred;
	// bWantsPlayerState has to be set before spawning finishes, because the player state is
	// already there when FinishSpawning returns.
	Deferred.bDeferConstruction = true;
	AFrameworkTestAIController* Bot = World->SpawnActor<AFrameworkTestAIController>(FTransform::Identity, Deferred);
	Bot->bWantsPlayerState = true;
	Bot->FinishSpawning(FTransform::Identity);
	ASSERT_TRUE(Bot->PlayerState);
	EXPECT_TRUE(Bot->PlayerState->IsABot());
	Bot->Possess(BotPawn);
	BotPawn->Destroy();
	EXPECT_TRUE(IsValid(Bot));
	EXPECT_EQ(Bot->GetPawn(), nullptr);
	// The pawn's destruction reaches the bot through the same OnUnPossess notification as an
	// ordinary release.
	EXPECT_EQ(Bot->Calls.back(), "OnUnPossess:" + BotPawn->GetName());
}

TEST_F(FrameworkPossession, AttachedControllerFollowsItsPawn)
{
	UWorld* World = MakeWorld();
	World->BeginPlay();
	AFrameworkTestPawn* Pawn = SpawnPawn(World, FVector(10, 20, 30));
	AAIController* Controller = World->SpawnActor<AAIController>();
	Controller->bAttachToPawn = true;
	Controller->Possess(Pawn);
	Pawn->SetActorLocation(FVector(400, 0, 0));
	// The world is not ticked between the move and this check, so the controller has to follow at
	// once and not on its next update.
	EXPECT_EQ(Controller->GetActorLocation(), FVector(400, 0, 0));
	Controller->UnPossess();
	Pawn->SetActorLocation(FVector(0, 0, 0));
	// Released, the controller keeps the place it had reached, (400, 0, 0), while the pawn goes
	// back to the origin without it.
	EXPECT_EQ(Controller->GetActorLocation(), FVector(400, 0, 0));
}
