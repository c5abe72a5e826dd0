/*
 * Runs a server with two clients inside a test and plays the match through one client's mouse and
 * keyboard. SetUp makes a temporary project folder, then the session, then a local player and
 * viewport for that client, and waits until team, HUD and pawn have arrived. The input helpers
 * queue a key or move the mouse and then run a Frame, which feeds the viewport before the session
 * ticks. Tests hold the server's units, and OnClient finds the matching client copy. TearDown ends
 * the session first and removes the folder last.
 */
#include "Korvandrel/Core/VornInputTestSession.h"

#include "Engine/World/ActorIterator.h"

#include <filesystem>
#include <stdexcept>

#include "Engine/Core/Config.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/WatcherPawn.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// Looks straight down from where it stands.
	class AVornInputTestCamera : public AActor
	{
		VORN_CLASS(AVornInputTestCamera, AActor)

	public:
		AVornInputTestCamera()
		{
			SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
			UCameraComponent* View = CreateDefaultSubobject<UCameraComponent>("Camera");
			// The view is a child of the root, so the spawn transform places the actor while the
			// downward pitch stays on the camera alone.
			View->SetupAttachment(GetRootComponent());
			View->SetRelativeRotation(FRotator(-90, 0, 0));
		}
	};
}
VORN_IMPLEMENT_CLASS(AVornInputTestCamera)

FVornScopedProjectDir::FVornScopedProjectDir() : SavedProjectDir(FPaths::ProjectDir())
{
	const std::filesystem::path Real(SavedProjectDir);
	if (!Folder.IsValid()) throw std::runtime_error("no temporary project folder could be made");
	// Taken before the loop, whose variable Folder hides the member of the same name.
	const std::filesystem::path& Temp = Folder.GetPath();
	for (const char* Folder : {"Content", "Config"})
	{
		// The folders are real and only their entries are links. A new file therefore lands in the
		// temporary folder, which it would not if the whole folder were a link.
		std::filesystem::create_directories(Temp / Folder);
		for (const std::filesystem::directory_entry& Entry : std::filesystem::directory_iterator(Real / Folder))
			std::filesystem::create_symlink(Entry.path(), Temp / Folder / Entry.path().filename());
	}
	Root = Temp.string();
	FPaths::SetProjectDir(Root);
	// Values cached from the real folder must go, so that the next read comes from the new one.
	FConfigCache::ResetForTests();
}

FVornScopedProjectDir::~FVornScopedProjectDir()
{
	// Values read from the temporary folder must not outlive it.
	FConfigCache::ResetForTests();
	FPaths::SetProjectDir(SavedProjectDir);
	// The folder goes with its links, never with what they point at.
}

void FVornInputTest::SetUp()
{
	// Comes first, so that what is read from the project folder further down comes from the
	// temporary one.
	ProjectDir = std::make_unique<FVornScopedProjectDir>();
	SavedVerbosity = LogVorn.GetVerbosity();
	LogVorn.SetVerbosity(ELogVerbosity::VeryVerbose);
	FLog::AddSink(&Log);
	FConfigCache::ResetForTests();
	VornInterfaceOptions::ForgetCachedOptions();
	FVornNetSessionSettings Settings;
	Settings.GameModeClass = AVornGameMode::StaticClass();
	Settings.NumClients = 2;
	Settings.MapName = "L_TestArena";
	VornTest::WithoutPlayerUnits(Settings);
	// Every player gets a pawn to look through, as the camera pawn of a match.
	Settings.AdjustGameMode = [Adjust = Settings.AdjustGameMode](AGameModeBase& GameMode) {
		// The earlier hook was copied into this lambda before being replaced. It runs first, so
		// the pawn class set below has the last word.
		if (Adjust) Adjust(GameMode);
		GameMode.DefaultPawnClass = ASpectatorPawn::StaticClass();
	};
	// Called after the defaults above and before the session is built, so its changes stand and
	// still take effect.
	AdjustSession(Settings);
	Session = std::make_unique<FVornNetSession>(Settings);
	ASSERT_TRUE(Session->IsReady());
	ServerPlayer(West)->SetTeam(EVornTeam::West);
	ServerPlayer(East)->SetTeam(EVornTeam::East);

	Local = NewObject<ULocalPlayer>();
	Viewport = NewObject<UGameViewportClient>();
	Local->SetViewportClient(Viewport);
	// Runs before the controller gets its local player, so the adjustments are in place by then.
	AdjustController(*ClientController());
	ClientController()->SetPlayer(Local);
	UWorld* World = Session->GetClientWorld(West);
	FActorSpawnParameters Parameters;
	Camera = World->SpawnActor<AVornInputTestCamera>(FTransform(FVector(CameraX, CameraY, CameraHeight)), Parameters);
	// Team, HUD and pawn reach the client over several frames. The camera is made the view only
	// after that, so the pawn's arrival can't come after the choice.
	ASSERT_TRUE(FramesUntil([&] {
		const AVornPlayerState* Mine = ClientController()->GetVornPlayerState();
		return Mine && Mine->GetTeam() == EVornTeam::West && ClientController()->GetVornHUD() && ClientController()->GetPawn();
	}));
	ClientController()->SetViewTarget(Camera);
	Frame();
}

void FVornInputTest::TearDown()
{
	Session.reset();
	// SetUp can end at the ASSERT on the session, before the local player and the viewport are
	// made.
	if (Local) Local->MarkAsGarbage();
	if (Viewport) Viewport->MarkAsGarbage();
	FLog::RemoveSink(&Log);
	LogVorn.SetVerbosity(SavedVerbosity);
	// Tests may change the settings' default object, which the whole process shares.
	UVornGameSettings::StaticClass()->ResetDefaultObject();
	VornInterfaceOptions::ForgetCachedOptions();
	ProjectDir.reset();
}

AVornPlayerController* FVornInputTest::ServerController(int32 Client) const
{
	return Cast<AVornPlayerController>(Session->GetServerController(Client));
}

AVornPlayerController* FVornInputTest::ClientController(int32 Client) const
{
	return Cast<AVornPlayerController>(Session->GetClientController(Client));
}

AVornPlayerState* FVornInputTest::ServerPlayer(int32 Client) const
{
	// Needs a client whose server controller exists; the result of the cast is used without a
	// check.
	return ServerController(Client)->GetVornPlayerState();
}

AVornUnitBase* FVornInputTest::OnClient(const AVornUnitBase* Server, int32 Client) const
{
	// Gives null until the unit has reached that client, which is what Spawn waits for.
	return Session->FindClientActor<AVornUnitBase>(Client, Server);
}

AVornUnitBase* FVornInputTest::Spawn(int32 Owner, EVornUnitKind Kind, double X, double Y, UClass* Class)
{
	AVornPlayerState* Player = ServerPlayer(Owner);
	AVornUnitBase* Unit = AVornGameMode::SpawnUnit(Session->GetServerWorld(), Class ? Class : AVornUnitBase::StaticClass(), FTransform(FVector(X, Y, 100)),
		Player->GetTeam(), Player, 1);
	// Set before any frame runs, so the kind is already there when the unit is first sent to the
	// clients.
	Unit->UnitKind = Kind;
	// Keeps the unit replicated wherever it stands, so the wait below does not depend on its
	// distance.
	Unit->bAlwaysRelevant = true;
	// With automatic attacks off and an order to hold its own spot, the unit acts only on what the
	// test tells it.
	Unit->GetOrderComponent()->bAutoAttack = false;
	FVornOrder Hold;
	Hold.Type = EVornOrderType::HoldPosition;
	Hold.TargetLocation = FVector(X, Y, 0);
	Unit->GetOrderComponent()->IssueOrder(Hold, false);
	EXPECT_TRUE(FramesUntil([&] { return OnClient(Unit) != nullptr; }));
	Frames(2);
	return Unit;
}

AVornUnitBase* FVornInputTest::SpawnCommander(double X, double Y)
{
	AVornUnitBase* Commander = Spawn(West, EVornUnitKind::Commander, X, Y);
	ServerPlayer(West)->SetCommander(Commander);
	// The server sets the commander at once but the client learns of it later, and there it is the
	// client's copy, hence the comparison through OnClient.
	EXPECT_TRUE(FramesUntil([&] { return ClientController()->GetCommander() == OnClient(Commander); }));
	return Commander;
}

void FVornInputTest::Frame()
{
	// Input goes in before the tick, so a key queued now is handled in this frame.
	Viewport->TickInput(Session->GetClientWorld(West), Session->GetStep());
	Session->Tick(Session->GetStep());
}

void FVornInputTest::Frames(int32 Count)
{
	for (int32 Index = 0; Index < Count; ++Index) Frame();
}

bool FVornInputTest::FramesUntil(const std::function<bool()>& Predicate, float MaxSeconds)
{
	// Time is counted in simulated steps, not real seconds. The condition is tried before the
	// first frame, so one that already holds costs none, and once more after the last.
	for (float Waited = 0.f; Waited < MaxSeconds; Waited += Session->GetStep())
	{
		if (Predicate()) return true;
		Frame();
	}
	return Predicate();
}

void FVornInputTest::Press(FKey Key)
{
	Local->GetInputSubsystem()->GetEventQueue().PushKeyDown(Key);
	Frame();
}

void FVornInputTest::Release(FKey Key)
{
	Local->GetInputSubsystem()->GetEventQueue().PushKeyUp(Key);
	Frame();
}

void FVornInputTest::Tap(FKey Key)
{
	// Press and Release each run a frame, so the key is down for a whole frame and both edges are
	// seen.
	Press(Key);
	Release(Key);
}

void FVornInputTest::With(FKey Modifier, const std::function<void()>& Body)
{
	Press(Modifier);
	// An ASSERT failing inside the body leaves only the body, so the modifier is still released.
	Body();
	Release(Modifier);
}

void FVornInputTest::MoveMouse(double X, double Y)
{
	Viewport->SetMousePosition(FVector2D(X, Y));
	Frame();
}

FVector2D FVornInputTest::ScreenOf(const FVector& World) const
{
	FVector2D Screen;
	// Works through the client's current view, so the point must be in front of the camera that
	// SetUp chose.
	EXPECT_TRUE(ClientController()->ProjectWorldLocationToScreen(World, Screen));
	return Screen;
}

void FVornInputTest::MoveMouseTo(const AVornUnitBase* ServerUnit)
{
	// The client's copy is used because the mouse picks on the client, where a moving unit can
	// stand elsewhere than on the server. The copy must already exist.
	const FVector2D Screen = ScreenOf(OnClient(ServerUnit)->GetActorLocation());
	MoveMouse(Screen.X, Screen.Y);
}

void FVornInputTest::MoveMouseToWorld(double X, double Y)
{
	// Aims at height 0, the ground of the test map.
	const FVector2D Screen = ScreenOf(FVector(X, Y, 0));
	MoveMouse(Screen.X, Screen.Y);
}

void FVornInputTest::ClickAt(double X, double Y)
{
	// X and Y are viewport positions here, while ClickWorld takes map coordinates.
	MoveMouse(X, Y);
	Tap(EKeys::LeftMouseButton);
}

void FVornInputTest::ClickWorld(double X, double Y)
{
	MoveMouseToWorld(X, Y);
	Tap(EKeys::LeftMouseButton);
}

void FVornInputTest::ClickUnit(const AVornUnitBase* ServerUnit)
{
	MoveMouseTo(ServerUnit);
	Tap(EKeys::LeftMouseButton);
}

void FVornInputTest::RightClickWorld(double X, double Y)
{
	MoveMouseToWorld(X, Y);
	Tap(EKeys::RightMouseButton);
}

TArray<AVornUnitBase*> FVornInputTest::Selection() const
{
	TArray<AVornUnitBase*> Units;
	// Keeps the client's selection order but returns server actors, so a result can be compared
	// directly with what Spawn returned. A selected unit without a match on the server is left
	// out.
	for (AVornUnitBase* Client : ClientController()->GetSelectedUnits())
	{
		// The server's actor with the same name.
		for (TActorIterator<AVornUnitBase> It(Session->GetServerWorld()); It; ++It)
			if (OnClient(*It) == Client) Units.push_back(*It);
	}
	return Units;
}
