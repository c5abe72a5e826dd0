// The window a person plays in, on a client joined over loopback: a drawn frame read back from the
// graphics device shows each side's units where the camera projects them, in their side's colour, over
// ground that the fog darkens where the side does not see; SDL's own events reach the player's input.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Common/VornTestCameraRig.h"
#include "Common/VornTestDisplay.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Input/EnhancedPlayerInput.h"
#include "Engine/Launch/GameWindow.h"
#include "Engine/Render/Canvas.h"
#include "Engine/Render/CanvasDrawCall.h"
#include "Engine/Render/CanvasRasterizer.h"
#include "Engine/Render/Font.h"
#include "Engine/Render/Image.h"
#include "Engine/Render/ImageWriter.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornWorldView.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>


namespace
{
	constexpr int32 Width = 480;
	constexpr int32 Height = 320;

	double Brightness(FColor C)
	{
		return 0.2126 * C.R + 0.7152 * C.G + 0.0722 * C.B;
	}
}

class VornWindowFrame : public testing::Test
{
protected:
	void SetUp() override
	{
		FString WhyNot;
		if (!VornTestDisplay::Ensure(WhyNot)) GTEST_SKIP() << WhyNot;

		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		Settings.MapName = "L_TestArena";
		VornTest::WithoutPlayerUnits(Settings);
		Session = std::make_unique<FVornNetSession>(Settings);
		ASSERT_TRUE(Session->IsReady());
		ServerController()->GetVornPlayerState()->SetTeam(EVornTeam::West);
		ASSERT_TRUE(Session->TickUntil([&] {
			const AVornPlayerState* Mine = Controller()->GetVornPlayerState();
			return Mine && Mine->GetTeam() == EVornTeam::West;
		}, 2.f));

		// The person at the client: a local player looking through a viewport of the window's size.
		Local = NewObject<ULocalPlayer>();
		Viewport = NewObject<UGameViewportClient>();
		Local->SetViewportClient(Viewport);
		Viewport->SetViewportSize(Width, Height);
		Controller()->SetPlayer(Local);

		FSdlWindowSettings WindowSettings;
		WindowSettings.Title = "VornWorldViewTest";
		WindowSettings.Width = Width;
		WindowSettings.Height = Height;
		WindowSettings.bResizable = false;
		FString Error;
		ASSERT_TRUE(Window.Open(WindowSettings, Error)) << Error;
		int32 DrawableWidth = 0, DrawableHeight = 0;
		Window.GetWindow().GetDrawableSize(DrawableWidth, DrawableHeight);
		ASSERT_EQ(DrawableWidth, Width);
		ASSERT_EQ(DrawableHeight, Height);
	}

	void TearDown() override
	{
		Window.Close();
		Session.reset();
		for (UObject* Object : {static_cast<UObject*>(Local), static_cast<UObject*>(Viewport)})
			if (Object) Object->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
		UVornGameSettings::StaticClass()->ResetDefaultObject();
		VornTestDisplay::Release();
	}

	AVornPlayerController* Controller() const { return Cast<AVornPlayerController>(Session->GetClientController(0)); }
	AVornPlayerController* ServerController() const { return Cast<AVornPlayerController>(Session->GetServerController(0)); }
	UWorld* ClientWorld() const { return Session->GetClientWorld(0); }

	AVornUnitBase* Spawn(EVornTeam Team, const FVector& Location, float Yaw = 0.f, EVornUnitKind Kind = EVornUnitKind::LaneCreep)
	{
		AVornPlayerState* Owner = Team == EVornTeam::West ? ServerController()->GetVornPlayerState() : nullptr;
		AVornUnitBase* Unit = AVornGameMode::SpawnUnit(Session->GetServerWorld(), AVornUnitBase::StaticClass(),
			FTransform(FRotator(0, Yaw, 0), Location), Team, Owner, 1);
		Unit->UnitKind = Kind;
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}

	// Looks from above at Target through a camera rig of the client's own.
	void LookAt(const FVector& Target)
	{
		if (!Rig) Rig = ClientWorld()->SpawnActor<AVornTestCameraRig>(Target);
		Rig->SetActorLocation(Target);
		Controller()->SetViewTarget(Rig);
		Controller()->PlayerCameraManager->UpdateCamera(0.f);
	}

	// One frame of the window, read back before it is shown.
	FImage DrawAndRead()
	{
		Window.DrawFrame(ClientWorld(), Viewport);
		FImage Picture;
		EXPECT_TRUE(Window.GetWindow().ReadPixels(Picture));
		Window.GetWindow().Present();
		return Picture;
	}

	FVector2D Project(const FVector& World) const
	{
		FVector2D Screen;
		EXPECT_TRUE(Window.GetView().ProjectWorldToScreen(World, FVector2D(Width, Height), Screen));
		return Screen;
	}

	// Events as the desktop posts them to the window.
	static void Post(SDL_Event Event) { EXPECT_EQ(SDL_PushEvent(&Event), 1); }
	static void PostKey(Uint32 Type, SDL_Keycode Code)
	{
		SDL_Event Event{};
		Event.type = Type;
		Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		Event.key.keysym.sym = Code;
		Post(Event);
	}
	static void PostButton(Uint32 Type, uint8 Button, const FVector2D& At)
	{
		SDL_Event Event{};
		Event.type = Type;
		Event.button.button = Button;
		Event.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
		Event.button.clicks = 1;
		Event.button.x = int32(At.X);
		Event.button.y = int32(At.Y);
		Post(Event);
	}
	static void PostMotion(const FVector2D& At)
	{
		SDL_Event Event{};
		Event.type = SDL_MOUSEMOTION;
		Event.motion.x = int32(At.X);
		Event.motion.y = int32(At.Y);
		Post(Event);
	}
	void PostFocusLost()
	{
		SDL_Event Event{};
		Event.type = SDL_WINDOWEVENT;
		Event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
		Event.window.windowID = Window.GetWindow().GetId();
		Post(Event);
	}
	// One frame of input as the game runs it: the window's events, then the viewport hands them over.
	void InputFrame()
	{
		Window.GetWindow().PumpEvents(Viewport);
		Viewport->TickInput(ClientWorld(), Session->GetStep());
	}

	std::unique_ptr<FVornNetSession> Session;
	ULocalPlayer* Local = nullptr;
	UGameViewportClient* Viewport = nullptr;
	FGameWindow Window;
	AVornTestCameraRig* Rig = nullptr;
};

TEST_F(VornWindowFrame, FrameShowsEachSideWhereTheCameraPutsItAndTheFogDarkensUnseenGround)
{
	AVornUnitBase* West = Spawn(EVornTeam::West, FVector(-900, 0, 0), 0.f);
	AVornUnitBase* East = Spawn(EVornTeam::East, FVector(-500, 250, 0), 180.f);
	UVornVisionSubsystem* Vision = nullptr;
	AVornUnitBase* ClientWest = nullptr;
	AVornUnitBase* ClientEast = nullptr;
	ASSERT_TRUE(Session->TickUntil([&] {
		ClientWest = Session->FindClientActor<AVornUnitBase>(0, West);
		ClientEast = Session->FindClientActor<AVornUnitBase>(0, East);
		Vision = UVornVisionSubsystem::Get(ClientWorld());
		return ClientWest && ClientEast && Vision && Vision->GetFogTexture();
	}, 3.f));
	Session->Tick(0.5f);

	LookAt(FVector(-300, 0, 0));
	const FImage Picture = DrawAndRead();
	ASSERT_TRUE(Picture.IsValid());
	FImageWriter::WritePng(FPaths::Combine(FPaths::SavedDir(), "VornWorldViewTest.png"), Picture);

	// Each unit's body, where the layer's projection puts its middle, in its side's colour.
	struct FCase
	{
		const char* Name;
		const AVornUnitBase* Unit;
		bool bBlue;
	};
	for (const FCase& Case : {FCase{"West", ClientWest, true}, FCase{"East", ClientEast, false}})
	{
		const FVector2D At = Project(Case.Unit->GetActorLocation());
		ASSERT_TRUE(Picture.IsInside(int32(At.X), int32(At.Y))) << Case.Name;
		const FColor Pixel = Picture.GetPixel(int32(At.X), int32(At.Y));
		if (Case.bBlue)
			EXPECT_GT(int32(Pixel.B), int32(Pixel.R) + 60) << Case.Name << " at " << At.X << "," << At.Y;
		else
			EXPECT_GT(int32(Pixel.R), int32(Pixel.B) + 60) << Case.Name << " at " << At.X << "," << At.Y;
	}

	// Bare ground of one kind: beside the West unit, which sees it, and the farthest spot on screen that
	// West has never seen.
	const ALandscape* Ground = ALandscape::FindLandscape(ClientWorld());
	ASSERT_NE(Ground, nullptr);
	const FVector Seen(-900, -500, 0);
	ASSERT_TRUE(Vision->IsVisibleToTeam(Seen, EVornTeam::West));
	FVector Unseen;
	bool bFound = false;
	for (double X = 1900; X > -900 && !bFound; X -= 100)
		for (double Y : {-600.0, 0.0, 600.0})
		{
			const FVector Candidate(X, Y, 0);
			FVector2D At;
			if (bFound || Vision->IsExploredByTeam(Candidate, EVornTeam::West) || Ground->GetPhysicalMaterialAt(X, Y) != Ground->GetPhysicalMaterialAt(Seen.X, Seen.Y))
				continue;
			if (!Window.GetView().ProjectWorldToScreen(Candidate, FVector2D(Width, Height), At) || !Picture.IsInside(int32(At.X), int32(At.Y))) continue;
			Unseen = Candidate;
			bFound = true;
		}
	ASSERT_TRUE(bFound) << "no unexplored ground in view";
	const FVector2D SeenAt = Project(Seen), UnseenAt = Project(Unseen);
	const double SeenBrightness = Brightness(Picture.GetPixel(int32(SeenAt.X), int32(SeenAt.Y)));
	const double UnseenBrightness = Brightness(Picture.GetPixel(int32(UnseenAt.X), int32(UnseenAt.Y)));
	EXPECT_LT(UnseenBrightness, SeenBrightness * 0.8) << "seen " << SeenBrightness << ", unseen " << UnseenBrightness;

	// What the HUD draws on the viewport's canvas lies over the world.
	Viewport->Draw(ClientWorld());
	UCanvas* Canvas = Viewport->GetCanvas();
	ASSERT_NE(Canvas, nullptr);
	Canvas->DrawColor = FColor(255, 0, 255, 255);
	Canvas->DrawTile(nullptr, 10, 10, 40, 20, 0, 0, 1, 1, SE_BLEND_Opaque);
	const FImage WithHud = DrawAndRead();
	EXPECT_EQ(WithHud.GetPixel(30, 20), FColor(255, 0, 255, 255));
	const FVector2D WestAt = Project(ClientWest->GetActorLocation());
	EXPECT_EQ(WithHud.GetPixel(int32(WestAt.X), int32(WestAt.Y)), Picture.GetPixel(int32(WestAt.X), int32(WestAt.Y))) << "the world around it unchanged";
}

// Events as the desktop posts them go through the window into the player's input: a held arrow key, the
// mouse over the ground, a right click there. The controller's command handler turns the click, through
// the same view the window drew, into an order that takes the selected commander there on the server.
TEST_F(VornWindowFrame, DesktopEventsReachThePlayerAndARightClickOrdersTheCommanderToTheGround)
{
	AVornUnitBase* Commander = Spawn(EVornTeam::West, FVector(-700, -300, 0), 0.f, EVornUnitKind::Commander);
	AVornUnitBase* Mine = nullptr;
	ASSERT_TRUE(Session->TickUntil([&] { return (Mine = Session->FindClientActor<AVornUnitBase>(0, Commander)) != nullptr; }, 2.f));
	Controller()->SelectUnits({Mine}, false);
	LookAt(FVector(-300, 0, 0));
	Window.Tick(ClientWorld(), Viewport);

	const FVector Ground(-250, 350, 0);
	const FVector2D At = Project(Ground);
	UEnhancedPlayerInput* Input = Controller()->GetInputSubsystem()->GetPlayerInput();
	ASSERT_NE(Input, nullptr);

	PostKey(SDL_KEYDOWN, SDLK_RIGHT);
	PostMotion(At);
	PostButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, At);
	InputFrame();
	EXPECT_TRUE(Input->IsPressed(EKeys::Right));
	EXPECT_TRUE(Input->WasJustPressed(EKeys::RightMouseButton));
	FVector2D Mouse;
	ASSERT_TRUE(Controller()->GetMousePosition(Mouse));
	EXPECT_EQ(Mouse, FVector2D(int32(At.X), int32(At.Y)));

	// The cursor lies over the ground the window drew there, and the command key's handler has ordered the
	// selection to it.
	FHitResult Hit;
	ASSERT_TRUE(Controller()->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
	EXPECT_NEAR(Hit.Location.X, Ground.X, 25.0);
	EXPECT_NEAR(Hit.Location.Y, Ground.Y, 25.0);
	EXPECT_TRUE(Session->TickUntil([&] {
		const FVornOrder Order = Commander->GetOrderComponent()->GetCurrentOrder();
		return Order.Type == EVornOrderType::Move && FVector::Dist2D(Order.TargetLocation, Ground) < 25.0;
	}, 2.f)) << "the server's commander goes where the click landed";

	PostKey(SDL_KEYUP, SDLK_RIGHT);
	PostButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, At);
	InputFrame();
	EXPECT_FALSE(Input->IsPressed(EKeys::Right));
	EXPECT_FALSE(Input->IsPressed(EKeys::RightMouseButton));

	// Losing the keyboard releases what is held.
	PostKey(SDL_KEYDOWN, SDLK_a);
	InputFrame();
	EXPECT_TRUE(Input->IsPressed(EKeys::A));
	PostFocusLost();
	InputFrame();
	EXPECT_FALSE(Viewport->HasFocus());
	EXPECT_FALSE(Input->IsPressed(EKeys::A));
}

// The person looks through the camera pawn: held arrow keys, a middle-button drag and the mouse resting
// on the screen's edge move it, and the window draws from where it went. Each is seen as a person sees
// it: the ground that was in the middle of the screen slides the other way.
TEST_F(VornWindowFrame, KeysADragAndTheScreenEdgePanTheCameraPawnTheWindowDrawsFrom)
{
	AVornCameraPawn* Pawn = nullptr;
	ASSERT_TRUE(Session->TickUntil([&] { return (Pawn = Controller()->GetCameraPawn()) != nullptr; }, 3.f));
	ASSERT_EQ(Controller()->GetViewTarget(), Pawn);
	const FVector2D Centre(Width / 2, Height / 2);
	// One frame as the game loop runs it: the window draws and takes its events, the viewport hands
	// them over, the worlds tick.
	auto GameFrame = [&] {
		Window.Tick(ClientWorld(), Viewport);
		Viewport->TickInput(ClientWorld(), Session->GetStep());
		Session->Tick(Session->GetStep());
	};
	GameFrame();

	struct FCase
	{
		const char* Name;
		std::function<void()> Begin, During, End;
		// +1: the ground slides right on the screen; -1: left.
		double Slide;
	};
	const FCase Cases[] = {
		{"right arrow", [] { PostKey(SDL_KEYDOWN, SDLK_RIGHT); }, [] {}, [] { PostKey(SDL_KEYUP, SDLK_RIGHT); }, -1.0},
		{"left arrow", [] { PostKey(SDL_KEYDOWN, SDLK_LEFT); }, [] {}, [] { PostKey(SDL_KEYUP, SDLK_LEFT); }, 1.0},
		// The map follows the mouse.
		{"middle-button drag to the right", [&] { PostButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, Centre); },
			[&, Step = 0]() mutable { PostMotion(Centre + FVector2D(12.0 * ++Step, 0)); },
			[&] { PostButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, Centre + FVector2D(120, 0)); }, 1.0},
		{"mouse on the left edge", [] { PostMotion(FVector2D(2, Height / 2)); }, [] {}, [&] { PostMotion(Centre); }, 1.0},
	};
	for (const FCase& Case : Cases)
	{
		const FVector Middle = Pawn->GetActorLocation();
		const int64 FramesBefore = Window.GetFramesDrawn();
		Case.Begin();
		GameFrame();
		for (int32 Frame = 0; Frame < 10; ++Frame)
		{
			Case.During();
			GameFrame();
		}
		Case.End();
		GameFrame();
		GameFrame();
		EXPECT_GT(FVector::Dist2D(Pawn->GetActorLocation(), Middle), 50.0) << Case.Name << ": the camera pawn moved";
		EXPECT_GT(Window.GetFramesDrawn(), FramesBefore) << Case.Name;
		FVector2D Now;
		ASSERT_TRUE(Window.GetView().ProjectWorldToScreen(Middle, FVector2D(Width, Height), Now)) << Case.Name;
		EXPECT_GT((Now.X - Centre.X) * Case.Slide, 20.0) << Case.Name << ": the old middle is now at " << Now.X << "," << Now.Y;
		EXPECT_NEAR(Now.Y, Centre.Y, 40.0) << Case.Name;
	}
}

// The match's input mode reaches the window: the local controller's mode waits for its local player,
// and then a held button keeps the mouse in the window until the last button comes up, with the cursor
// in sight. A mode set later takes effect at once.
TEST_F(VornWindowFrame, AHeldButtonKeepsTheMouseInTheWindowAsTheInputModeSays)
{
	const FViewportMouseSettings& Settings = Viewport->GetMouseSettings();
	EXPECT_EQ(Settings.LockMode, EMouseLockMode::LockOnCapture);
	EXPECT_EQ(Settings.CaptureMode, EMouseCaptureMode::CaptureDuringMouseDown);
	EXPECT_FALSE(Settings.bHideCursorDuringCapture);

	const FVector2D At(Width / 2, Height / 2);
	struct FStep
	{
		Uint32 Type;
		uint8 Button;
		bool bLocked;
	};
	const FStep Steps[] = {
		{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, true},
		{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, true},
		{SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, true},
		{SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, false},
		{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, true},
		{SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, false},
	};
	EXPECT_FALSE(Window.GetWindow().IsMouseLocked());
	for (const FStep& Step : Steps)
	{
		PostButton(Step.Type, Step.Button, At);
		InputFrame();
		EXPECT_EQ(Window.GetWindow().IsMouseLocked(), Step.bLocked) << "after button " << int32(Step.Button) << (Step.Type == SDL_MOUSEBUTTONDOWN ? " down" : " up");
		EXPECT_FALSE(Window.GetWindow().IsCursorHidden());
	}
	// Another window taking the focus mid-drag lets the mouse go.
	PostButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, At);
	InputFrame();
	ASSERT_TRUE(Window.GetWindow().IsMouseLocked());
	PostFocusLost();
	InputFrame();
	EXPECT_FALSE(Window.GetWindow().IsMouseLocked());

	// A plain game-and-interface mode on the local controller: no lock, the cursor hidden while held.
	Controller()->SetInputMode(FInputModeGameAndUI());
	EXPECT_EQ(Viewport->GetMouseSettings().LockMode, EMouseLockMode::DoNotLock);
	PostButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, At);
	InputFrame();
	EXPECT_FALSE(Window.GetWindow().IsMouseLocked());
	EXPECT_TRUE(Window.GetWindow().IsCursorHidden());
	PostButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, At);
	InputFrame();
	EXPECT_FALSE(Window.GetWindow().IsCursorHidden());
}

// A frame like the one on screen is not drawn again, and any change a person would see is: the world
// (a unit moving on the server, the local selection), the view, and what the HUD draws on the canvas.
TEST_F(VornWindowFrame, OnlyAFrameThatLooksDifferentIsDrawnAgain)
{
	AVornUnitBase* West = Spawn(EVornTeam::West, FVector(-700, -200, 0), 0.f);
	AVornUnitBase* Mine = nullptr;
	ASSERT_TRUE(Session->TickUntil([&] { return (Mine = Session->FindClientActor<AVornUnitBase>(0, West)) != nullptr; }, 2.f));
	LookAt(FVector(-500, 0, 0));
	// The HUD's canvas of one frame: empty, or one tile in a colour.
	FColor HudColor(0, 0, 0, 0);
	auto Frame = [&] {
		Viewport->Draw(ClientWorld());
		if (HudColor.A > 0)
		{
			UCanvas* Canvas = Viewport->GetCanvas();
			Canvas->DrawColor = HudColor;
			Canvas->DrawTile(nullptr, 10, 10, 40, 20, 0, 0, 1, 1, SE_BLEND_Opaque);
		}
		return Window.DrawFrame(ClientWorld(), Viewport);
	};
	Frame();
	struct FCase
	{
		const char* Name;
		std::function<void()> Change;
		bool bDrawn;
	};
	const FCase Cases[] = {
		{"nothing", [] {}, false},
		{"the unit walks on the server", [&] {
			 West->SetActorLocation(FVector(-650, -150, West->GetActorLocation().Z));
			 Session->Tick(0.3f);
		 }, true},
		{"nothing again", [] {}, false},
		{"the unit is selected", [&] { Controller()->SelectUnits({Mine}, false); }, true},
		{"the camera moves", [&] { LookAt(FVector(-480, 0, 0)); }, true},
		{"the HUD draws a tile", [&] { HudColor = FColor(255, 0, 255, 255); }, true},
		{"the same tile", [] {}, false},
		{"the tile in another colour", [&] { HudColor = FColor(0, 255, 0, 255); }, true},
		{"the HUD draws nothing", [&] { HudColor = FColor(0, 0, 0, 0); }, true},
	};
	for (const FCase& Case : Cases)
	{
		Case.Change();
		EXPECT_EQ(Frame(), Case.bDrawn) << Case.Name;
	}
}

// The HUD's canvas goes to the graphics device as triangles and pictures of its texts: over the same
// world it looks as the software rasteriser draws it, shape for shape (tiles turned or not, lines,
// boxes, triangles, texts plain, shadowed, outlined and centred).
TEST_F(VornWindowFrame, TheCanvasOnTheDeviceLooksAsTheSoftwareRasteriserDrawsIt)
{
	LookAt(FVector(-300, 0, 0));
	const FImage World = DrawAndRead();
	ASSERT_TRUE(World.IsValid());

	Viewport->Draw(ClientWorld());
	UCanvas* Canvas = Viewport->GetCanvas();
	ASSERT_NE(Canvas, nullptr);
	Canvas->Reset();
	const UFont* Font = UFont::GetLargeFont();
	Canvas->DrawColor = FColor(40, 200, 90, 255);
	Canvas->DrawTile(nullptr, 12, 14, 90, 30, 0, 0, 1, 1, SE_BLEND_Opaque);
	Canvas->K2_DrawTexture(nullptr, FVector2D(130, 20), FVector2D(60, 40), FVector2D(0, 0), FVector2D(1, 1), FLinearColor(1, 0.2f, 0.1f, 0.6f),
		SE_BLEND_Translucent, 30.f);
	Canvas->K2_DrawLine(FVector2D(20, 80), FVector2D(200, 130), 3.f, FLinearColor(1, 1, 0, 1));
	Canvas->K2_DrawLine(FVector2D(20, 150), FVector2D(200, 150), 1.f, FLinearColor::White);
	Canvas->K2_DrawBox(FVector2D(240, 20), FVector2D(100, 60), 2.f, FLinearColor(0, 1, 1, 1));
	Canvas->K2_DrawPolygon(nullptr, FVector2D(400, 70), FVector2D(40, 30), 7, FLinearColor(0.3f, 0.3f, 1, 0.8f));
	Canvas->K2_DrawText(Font, "Ouro 1250", FVector2D(30.4, 180.6), FVector2D(1, 1), FLinearColor::White);
	Canvas->K2_DrawText(Font, "Sombra", FVector2D(30, 220), FVector2D(1.5, 1.5), FLinearColor(1, 0.8f, 0.2f, 1), FLinearColor::Black, FVector2D(2, 2));
	Canvas->K2_DrawText(Font, "Contorno", FVector2D(360, 200), FVector2D(1, 1), FLinearColor::White, FLinearColor::Transparent, FVector2D(1, 1),
		/*bCentreX=*/true, /*bCentreY=*/true, /*bOutlined=*/true, FLinearColor::Red);
	ASSERT_TRUE(Window.DrawFrame(ClientWorld(), Viewport));
	FImage OnDevice;
	ASSERT_TRUE(Window.GetWindow().ReadPixels(OnDevice));
	Window.GetWindow().Present();

	FCanvasRasterizer Software(World);
	for (const FCanvasDrawCall& Call : Canvas->GetDrawCalls()) Software.Draw(Call);
	FImage Expected;
	Software.Resolve(Expected);
	// Edges fall a pixel either way and the device blends in sRGB: count the pixels far apart, and the
	// pixels the canvas changed, which must be many.
	int32 Changed = 0, Apart = 0;
	for (int32 Y = 0; Y < Height; ++Y)
		for (int32 X = 0; X < Width; ++X)
		{
			const FColor A = OnDevice.GetPixel(X, Y), B = Expected.GetPixel(X, Y), W = World.GetPixel(X, Y);
			auto Distance = [](FColor P, FColor Q) { return std::max({std::abs(P.R - Q.R), std::abs(P.G - Q.G), std::abs(P.B - Q.B)}); };
			Changed += Distance(B, W) > 30 ? 1 : 0;
			Apart += Distance(A, B) > 60 ? 1 : 0;
		}
	EXPECT_GT(Changed, 8000);
	EXPECT_LT(Apart, Changed / 50) << "of " << Changed << " pixels the canvas changed";
}

// Under SDL's software renderer the world is filled in spans by the window itself: the same frame looks
// as the graphics device draws it, the units in their colours and the fogged ground as dark.
TEST_F(VornWindowFrame, TheSoftwareRenderersFrameLooksAsTheDevicesFrame)
{
	const AVornUnitBase* West = Spawn(EVornTeam::West, FVector(-900, 0, 0), 0.f);
	const AVornUnitBase* East = Spawn(EVornTeam::East, FVector(-500, 250, 0), 180.f);
	ASSERT_TRUE(Session->TickUntil([&] {
		const UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(ClientWorld());
		return Vision && Vision->GetFogTexture() && Session->FindClientActor<AVornUnitBase>(0, West) && Session->FindClientActor<AVornUnitBase>(0, East);
	}, 3.f));
	Session->Tick(0.5f);
	LookAt(FVector(-300, 0, 0));
	const FImage OnDevice = DrawAndRead();
	ASSERT_TRUE(OnDevice.IsValid());

	FGameWindow Software;
	FSdlWindowSettings Settings;
	Settings.Title = "VornWorldViewTest software";
	Settings.Width = Width;
	Settings.Height = Height;
	Settings.bResizable = false;
	Settings.RenderDriver = "software";
	FString Error;
	ASSERT_TRUE(Software.Open(Settings, Error)) << Error;
	ASSERT_EQ(Software.GetWindow().GetRendererName(), "software");
	ASSERT_TRUE(Software.DrawFrame(ClientWorld(), Viewport, /*bEvenIfUnchanged=*/true));
	FImage InSpans;
	ASSERT_TRUE(Software.GetWindow().ReadPixels(InSpans));
	Software.Close();

	int32 Apart = 0;
	for (int32 Y = 0; Y < Height; ++Y)
		for (int32 X = 0; X < Width; ++X)
		{
			const FColor A = OnDevice.GetPixel(X, Y), B = InSpans.GetPixel(X, Y);
			Apart += std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)}) > 40 ? 1 : 0;
		}
	// Only edges may fall a pixel apart.
	EXPECT_LT(Apart, Width * Height / 50);
}
