/*
 * Supplies the framework tests with actors that record what the engine calls on them, and with a
 * fixture that builds and clears away their worlds and players. The game mode, pawn and AI
 * controller append an entry to Calls in each hook and also run the base behaviour, so a test can
 * compare the order of events. What the fixture creates goes into Worlds or Objects, which
 * TearDown empties out of the engine.
 */
#include "Engine/Framework/FrameworkTestWorld.h"

#include "Engine/Render/Canvas.h"

VORN_IMPLEMENT_CLASS(AFrameworkTestGameMode)
VORN_IMPLEMENT_CLASS(AFrameworkTestHUD)
VORN_IMPLEMENT_CLASS(AFrameworkTestPawn)
VORN_IMPLEMENT_CLASS(AFrameworkTestAIController)

AFrameworkTestGameMode::AFrameworkTestGameMode()
{
	HUDClass = AFrameworkTestHUD::StaticClass();
	DefaultPawnClass = AFrameworkTestPawn::StaticClass();
}

void AFrameworkTestGameMode::PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage)
{
	Super::PreLogin(Options, Address, UniqueId, ErrorMessage);
	Calls.push_back("PreLogin");
	// A refusal by the base class wins; the test's own text is used when the base has raised no
	// error.
	if (ErrorMessage.empty()) ErrorMessage = PreLoginRefusal;
}

FString AFrameworkTestGameMode::InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& UniqueId, const FString& Options,
	const FString& Portal)
{
	Calls.push_back("InitNewPlayer");
	// The call is already logged, but a refusal returns before the base class sets up the player.
	if (!InitNewPlayerRefusal.empty()) return InitNewPlayerRefusal;
	return Super::InitNewPlayer(NewPlayerController, UniqueId, Options, Portal);
}

void AFrameworkTestGameMode::PostLogin(APlayerController* NewPlayer)
{
	Calls.push_back("PostLogin");
	Super::PostLogin(NewPlayer);
}

void AFrameworkTestGameMode::Logout(AController* Exiting)
{
	// Read before Super::Logout, so the entry names the state held on arrival. A null controller
	// or one without a state is logged as "Logout:<no state>".
	const APlayerState* State = Exiting ? Exiting->PlayerState.Get() : nullptr;
	Calls.push_back("Logout:" + (State ? State->GetPlayerName() : FString("<no state>")));
	Super::Logout(Exiting);
}

void AFrameworkTestHUD::DrawHUD()
{
	++Frames;
	// Noted on each frame, so a test can tell whether a canvas was present while the HUD drew.
	bHadCanvas = Canvas != nullptr;
	DrawRect(FLinearColor::Red, 10, 20, 30, 40);
	ProjectedOrigin = Project(FVector::ZeroVector);
}

AFrameworkTestPawn::AFrameworkTestPawn()
{
	// A bare scene component gives the pawn a transform without any collision shape.
	SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

void AFrameworkTestPawn::PossessedBy(AController* NewController)
{
	Super::PossessedBy(NewController);
	// Logged after the base call, so entries made during that call come first.
	Calls.push_back("PossessedBy:" + (NewController ? NewController->GetName() : FString("None")));
}

void AFrameworkTestPawn::UnPossessed()
{
	// Logged before the base call, while the controller being left can still be named. OnUnPossess
	// does the same with its pawn.
	Calls.push_back("UnPossessed:" + (GetController() ? GetController()->GetName() : FString("None")));
	Super::UnPossessed();
}

void AFrameworkTestAIController::OnPossess(APawn* InPawn)
{
	Super::OnPossess(InPawn);
	Calls.push_back("OnPossess:" + (InPawn ? InPawn->GetName() : FString("None")));
}

void AFrameworkTestAIController::OnUnPossess()
{
	Calls.push_back("OnUnPossess:" + (GetPawn() ? GetPawn()->GetName() : FString("None")));
	Super::OnUnPossess();
}

void FFrameworkTest::TearDown()
{
	// Worlds are destroyed first, then the loose player objects are marked, so the single
	// collection at the end covers both.
	for (UWorld* World : Worlds) World->DestroyWorld();
	for (UObject* Object : Objects) Object->MarkAsGarbage();
	FUObjectArray::CollectGarbage();
}

UWorld* FFrameworkTest::MakeWorld(ENetMode NetMode)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, nullptr, FName("FrameworkTestWorld"), NetMode);
	Worlds.push_back(World);
	return World;
}

ULocalPlayer* FFrameworkTest::MakeLocalPlayer()
{
	ULocalPlayer* Local = NewObject<ULocalPlayer>();
	UGameViewportClient* Viewport = NewObject<UGameViewportClient>();
	Local->SetViewportClient(Viewport);
	Objects.push_back(Local);
	Objects.push_back(Viewport);
	return Local;
}

UPlayer* FFrameworkTest::MakeRemotePlayer()
{
	UPlayer* Remote = NewObject<UPlayer>();
	Objects.push_back(Remote);
	return Remote;
}

APlayerStart* FFrameworkTest::AddStart(UWorld* World, const char* Tag, const FVector& Location, double Yaw)
{
	APlayerStart* Start = World->SpawnActor<APlayerStart>(Location, FRotator(0, Yaw, 0));
	// A failed spawn skips the tag and returns null to the caller.
	if (Start) Start->PlayerStartTag = FName(Tag);
	return Start;
}
