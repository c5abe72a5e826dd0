// The HUD drawn by the viewport for local players, through the player's camera.
#include "Engine/Framework/FrameworkTestWorld.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Render/Canvas.h"

using FrameworkHUD = FFrameworkTest;

TEST_F(FrameworkHUD, DrawHUDReachesTheViewportCanvasForALocalPlayer)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	ULocalPlayer* Local = MakeLocalPlayer();
	UGameViewportClient* Viewport = Local->GetViewportClient();
	// The size is set before drawing because the canvas takes it over, as the SizeX and SizeY
	// checks below show.
	Viewport->SetViewportSize(1280, 720);
	FString Error;
	APlayerController* Host = GameMode->SpawnLocalPlayerController(Local, "", &Error);
	APlayerController* Guest = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "a", "", "", FUniqueNetIdRepl(), Error);
	ASSERT_TRUE(Host && Guest);
	AFrameworkTestHUD* HUD = Cast<AFrameworkTestHUD>(Host->GetHUD());
	ASSERT_TRUE(HUD);
	EXPECT_EQ(Guest->GetHUD(), nullptr);

	World->Tick(1.f / 30.f);
	Viewport->Draw(World);
	EXPECT_EQ(HUD->Frames, 1);
	EXPECT_TRUE(HUD->bHadCanvas);
	// The HUD has a canvas only while it draws: bHadCanvas was recorded inside DrawHUD, and the
	// pointer is null again once Draw returns.
	EXPECT_EQ(HUD->Canvas, nullptr);
	UCanvas* Canvas = Viewport->GetCanvas();
	ASSERT_TRUE(Canvas);
	EXPECT_EQ(Canvas->SizeX, 1280);
	EXPECT_EQ(Canvas->SizeY, 720);
	ASSERT_EQ(Canvas->GetDrawCalls().size(), 1u);
	// Call refers into the canvas's list, which the next Draw empties, so it must not be used
	// after that.
	const FCanvasDrawCall& Call = Canvas->GetDrawCalls()[0];
	EXPECT_EQ(Call.Kind, ECanvasDrawKind::Tile);
	EXPECT_EQ(Call.Position, FVector2D(10, 20));
	EXPECT_EQ(Call.Size, FVector2D(30, 40));

	// A hidden HUD draws nothing; the next frame starts from an empty canvas.
	HUD->bShowHUD = false;
	Viewport->Draw(World);
	// Frames stays at 1, so DrawHUD was not even called. The empty list shows that the rectangle
	// of the first frame was cleared as well.
	EXPECT_EQ(HUD->Frames, 1);
	EXPECT_TRUE(Canvas->GetDrawCalls().empty());
}

TEST_F(FrameworkHUD, ADedicatedServerHasNoHUDToDraw)
{
	UWorld* World = MakeWorld(NM_DedicatedServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	FString Error;
	APlayerController* Guest = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "a", "", "", FUniqueNetIdRepl(), Error);
	ASSERT_TRUE(Guest);
	EXPECT_FALSE(Guest->IsLocalController());
	EXPECT_EQ(Guest->GetHUD(), nullptr);
	// Looking through the world's actors is stricter than asking the controller, because it would
	// also find a HUD that was spawned but not linked.
	EXPECT_TRUE(World->GetActorsOfClass<AHUD>().empty());
}

TEST_F(FrameworkHUD, HUDProjectsThroughThePlayersCamera)
{
	UWorld* World = MakeWorld();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	ULocalPlayer* Local = MakeLocalPlayer();
	FString Error;
	APlayerController* Player = GameMode->SpawnLocalPlayerController(Local, "", &Error);
	ASSERT_TRUE(Player && Player->GetPawn());
	// The pawn's eyes look along +X from 1000 units behind the origin.
	Player->GetPawn()->SetActorLocation(FVector(-1000, 0, -Player->GetPawn()->BaseEyeHeight));
	Player->SetControlRotation(FRotator::ZeroRotator);
	// The tick gives the camera a frame to follow the moved pawn before its location is read and
	// the HUD is drawn.
	World->Tick(1.f / 30.f);
	EXPECT_EQ(Player->PlayerCameraManager->GetCameraLocation(), FVector(-1000, 0, 0));

	Local->GetViewportClient()->Draw(World);
	AFrameworkTestHUD* HUD = Cast<AFrameworkTestHUD>(Player->GetHUD());
	// The origin lies straight ahead of the camera, so it lands in the middle of the view. This
	// test sets no viewport size, and 960 by 540 is the middle of 1920 by 1080.
	EXPECT_NEAR(HUD->ProjectedOrigin.X, 960, 1e-6);
	EXPECT_NEAR(HUD->ProjectedOrigin.Y, 540, 1e-6);
	EXPECT_GT(HUD->ProjectedOrigin.Z, 0);
}
