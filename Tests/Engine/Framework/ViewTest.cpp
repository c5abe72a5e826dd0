// Screen projection through the player's camera and viewport, the camera manager's view targets, a
// camera on a spring arm, the mouse read through the viewport, and the post-process settings a camera and a
// volume share.
#include "Engine/Assets/PostProcessVolume.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/FrameworkTestWorld.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Framework/SpringArmComponent.h"

// A top-down camera: an arm pitched down that turns with the pawn in yaw only.
class AFrameworkTestCameraPawn : public APawn
{
	VORN_CLASS(AFrameworkTestCameraPawn, APawn)

public:
	AFrameworkTestCameraPawn()
	{
		USceneComponent* Root = CreateDefaultSubobject<USceneComponent>("Root");
		SetRootComponent(Root);
		USpringArmComponent* SpringArm = CreateDefaultSubobject<USpringArmComponent>("SpringArm");
		SpringArm->SetupAttachment(Root);
		SpringArm->SetRelativeRotation(FRotator(-40, 0, 0));
		SpringArm->TargetArmLength = 2600;
		SpringArm->bDoCollisionTest = false;
		SpringArm->bInheritPitch = false;
		SpringArm->bInheritRoll = false;
		UCameraComponent* Camera = CreateDefaultSubobject<UCameraComponent>("Camera");
		Camera->SetupAttachment(SpringArm, USpringArmComponent::SocketName);
		Camera->FieldOfView = 45;
		bUseControllerRotationYaw = false;
	}
};
VORN_IMPLEMENT_CLASS(AFrameworkTestCameraPawn)

using FrameworkView = FFrameworkTest;

TEST(FrameworkProjection, ProjectionAndDeprojectionAgree)
{
	FMinimalViewInfo View;
	View.Location = FVector(100, -50, 300);
	View.Rotation = FRotator(-30, 60, 0);
	View.FOV = 70;
	const FVector2D Size(1600, 900);

	FVector2D Centre;
	ASSERT_TRUE(View.ProjectWorldToScreen(View.Location + View.Rotation.Vector() * 500, Size, Centre));
	EXPECT_NEAR(Centre.X, 800, 1e-6);
	EXPECT_NEAR(Centre.Y, 450, 1e-6);
	// Up and to the right of the view lands up and to the right on screen.
	FVector2D UpRight;
	const FVector Right = View.Rotation.RotateVector(FVector(0, 1, 0));
	const FVector Up = View.Rotation.RotateVector(FVector(0, 0, 1));
	ASSERT_TRUE(View.ProjectWorldToScreen(View.Location + View.Rotation.Vector() * 500 + Right * 50 + Up * 50, Size, UpRight));
	EXPECT_GT(UpRight.X, 800);
	EXPECT_LT(UpRight.Y, 450);
	// The horizontal field of view reaches the screen's edge.
	FVector2D Edge;
	ASSERT_TRUE(View.ProjectWorldToScreen(View.Location + View.Rotation.Vector() * 100 + Right * (100 * FMath::Tan(FMath::DegreesToRadians(35.0))), Size, Edge));
	EXPECT_NEAR(Edge.X, 1600, 1e-6);
	FVector2D Behind;
	EXPECT_FALSE(View.ProjectWorldToScreen(View.Location - View.Rotation.Vector() * 10, Size, Behind));

	for (const FVector2D& Screen : {FVector2D(0, 0), FVector2D(1234, 321), FVector2D(1600, 900)})
	{
		FVector Origin, Direction;
		ASSERT_TRUE(View.DeprojectScreenToWorld(Screen, Size, Origin, Direction));
		EXPECT_NEAR(Direction.Size(), 1.0, 1e-9);
		FVector2D Back;
		ASSERT_TRUE(View.ProjectWorldToScreen(Origin + Direction * 2000, Size, Back));
		EXPECT_NEAR(Back.X, Screen.X, 1e-6);
		EXPECT_NEAR(Back.Y, Screen.Y, 1e-6);
	}

	// The canvas matrix gives the same screen point.
	const FMatrix ViewProjection = View.CalculateViewProjectionMatrix(Size);
	double W = 0;
	const FVector World = View.Location + View.Rotation.Vector() * 500 + Right * 50 + Up * 50;
	const FVector Clip = ViewProjection.TransformPositionW(World, W);
	EXPECT_NEAR(Size.X * 0.5 * (1 + Clip.X / W), UpRight.X, 1e-6);
	EXPECT_NEAR(Size.Y * 0.5 * (1 - Clip.Y / W), UpRight.Y, 1e-6);
}

TEST_F(FrameworkView, CameraOnASpringArmGivesThePlayersView)
{
	UWorld* World = MakeWorld();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	GameMode->DefaultPawnClass = AFrameworkTestCameraPawn::StaticClass();
	ULocalPlayer* Local = MakeLocalPlayer();
	FString Error;
	APlayerController* Player = GameMode->SpawnLocalPlayerController(Local, "", &Error);
	ASSERT_TRUE(Player && Cast<AFrameworkTestCameraPawn>(Player->GetPawn()));
	APawn* Pawn = Player->GetPawn();
	Pawn->SetActorLocationAndRotation(FVector(1000, 2000, 0), FRotator(0, 180, 0));
	World->Tick(1.f / 30.f);

	const FRotator Expected(-40, 180, 0);
	const FVector ExpectedLocation = FVector(1000, 2000, 0) - Expected.Vector() * 2600;
	EXPECT_TRUE(Player->PlayerCameraManager->GetCameraLocation().Equals(ExpectedLocation, 1e-6));
	EXPECT_TRUE(Player->PlayerCameraManager->GetCameraRotation().Equals(Expected, 1e-6));
	EXPECT_FLOAT_EQ(Player->PlayerCameraManager->GetFOVAngle(), 45.f);

	// The pawn's own location is in the middle of the screen; the mouse there finds it again.
	FVector2D Screen;
	ASSERT_TRUE(Player->ProjectWorldLocationToScreen(FVector(1000, 2000, 0), Screen));
	EXPECT_NEAR(Screen.X, 960, 1e-6);
	EXPECT_NEAR(Screen.Y, 540, 1e-6);
	FVector Origin, Direction;
	EXPECT_FALSE(Player->DeprojectMousePositionToWorld(Origin, Direction));
	Local->GetViewportClient()->SetMousePosition(FVector2D(960, 540));
	float X = 0, Y = 0;
	ASSERT_TRUE(Player->GetMousePosition(X, Y));
	EXPECT_EQ(X, 960.f);
	ASSERT_TRUE(Player->DeprojectMousePositionToWorld(Origin, Direction));
	const double Along = (FVector(1000, 2000, 0) - Origin).Size();
	EXPECT_TRUE((Origin + Direction * Along).Equals(FVector(1000, 2000, 0), 1e-3));
	Local->GetViewportClient()->ClearMousePosition();
	EXPECT_FALSE(Player->GetMousePosition(X, Y));

	int32 SizeX = 0, SizeY = 0;
	Player->GetViewportSize(SizeX, SizeY);
	EXPECT_EQ(SizeX, 1920);
	EXPECT_EQ(SizeY, 1080);
}

TEST_F(FrameworkView, ViewTargetFallsBackToThePawnThenTheController)
{
	UWorld* World = MakeWorld();
	AFrameworkTestGameMode* GameMode = StartGame(World);
	FString Error;
	APlayerController* Player = GameMode->SpawnLocalPlayerController(MakeLocalPlayer(), "", &Error);
	ASSERT_TRUE(Player);
	APlayerStart* Elsewhere = AddStart(World, "", FVector(300, 0, 0), 90);
	Player->SetViewTarget(Elsewhere);
	World->Tick(0.1f);
	EXPECT_EQ(Player->GetViewTarget(), Elsewhere);
	EXPECT_EQ(Player->PlayerCameraManager->GetCameraLocation(), FVector(300, 0, 0));
	EXPECT_NEAR(Player->PlayerCameraManager->GetCameraRotation().Yaw, 90, 1e-9);

	Elsewhere->Destroy();
	EXPECT_EQ(Player->GetViewTarget(), Player->GetPawn());
	APawn* Pawn = Player->GetPawn();
	Player->UnPossess();
	Pawn->Destroy();
	EXPECT_EQ(Player->GetViewTarget(), Player);
}

TEST_F(FrameworkView, RemotePlayersHaveNoScreen)
{
	UWorld* World = MakeWorld(NM_ListenServer);
	AFrameworkTestGameMode* GameMode = StartGame(World);
	FString Error;
	APlayerController* Guest = GameMode->LoginRemotePlayer(MakeRemotePlayer(), "a", "", "", FUniqueNetIdRepl(), Error);
	ASSERT_TRUE(Guest);
	float X = 0, Y = 0;
	EXPECT_FALSE(Guest->GetMousePosition(X, Y));
	FVector2D Screen;
	EXPECT_FALSE(Guest->ProjectWorldLocationToScreen(FVector::ZeroVector, Screen));
	EXPECT_EQ(Guest->GetInputSubsystem(), nullptr);
}

// A camera and a post-process volume hold one settings type (it once had a layout in each header, so that
// the two could not meet in one file and the program held two types of one name): what a volume lists, a
// camera's settings can take as they are.
TEST_F(FrameworkView, CamerasAndVolumesShareThePostProcessSettings)
{
	static_assert(std::is_same_v<decltype(APostProcessVolume::Settings), decltype(UCameraComponent::PostProcessSettings)>);
	UWorld* World = MakeWorld(NM_Standalone);
	APostProcessVolume* Volume = World->SpawnActor<APostProcessVolume>();
	UCameraComponent* Camera = NewObject<UCameraComponent>(Volume);
	ASSERT_TRUE(Volume && Camera);
	UObject* Material = NewObject<UObject>(Volume);
	Volume->SetBlendableWeight(Material, 0.25f);
	Camera->PostProcessSettings = Volume->Settings;
	ASSERT_EQ(Camera->PostProcessSettings.WeightedBlendables.Array.size(), 1u);
	EXPECT_EQ(Camera->PostProcessSettings.WeightedBlendables.Array[0].Object.Get(), Material);
	EXPECT_FLOAT_EQ(Camera->PostProcessSettings.WeightedBlendables.Array[0].Weight, 0.25f);
	EXPECT_FALSE(Camera->PostProcessSettings.bOverride_MotionBlurAmount);
}
