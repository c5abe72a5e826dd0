// The cursor's trace: a line from the player's camera through a point of the screen.
#include "Engine/Assets/Landscape.h"
#include "Engine/Assets/MapLoader.h"
#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Collision/HitResult.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/FrameworkTestWorld.h"

// A camera looking straight down from where the pawn stands.
class ACollisionCursorCamera : public APawn
{
	VORN_CLASS(ACollisionCursorCamera, APawn)

public:
	ACollisionCursorCamera()
	{
		SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
		UCameraComponent* Camera = CreateDefaultSubobject<UCameraComponent>("Camera");
		Camera->SetupAttachment(GetRootComponent());
		Camera->SetRelativeRotation(FRotator(-90, 0, 0));
	}
};
VORN_IMPLEMENT_CLASS(ACollisionCursorCamera)

// A unit standing on the ground that the cursor's channel can see.
class ACollisionCursorUnit : public AActor
{
	VORN_CLASS(ACollisionCursorUnit, AActor)

public:
	ACollisionCursorUnit()
	{
		UCapsuleComponent* Capsule = CreateDefaultSubobject<UCapsuleComponent>("Capsule");
		Capsule->InitCapsuleSize(40.f, 90.f);
		Capsule->SetCollisionProfileName(FName("Pawn"));
		Capsule->SetCollisionResponseToChannel(ECC_Visibility, ECR_Block);
		SetRootComponent(Capsule);
	}
};
VORN_IMPLEMENT_CLASS(ACollisionCursorUnit)

using CollisionCursor = FFrameworkTest;

TEST_F(CollisionCursor, ScreenPointTraceFindsTheGroundAndTheUnitUnderIt)
{
	UWorld* World = MakeWorld();
	ASSERT_TRUE(FMapLoader::LoadMap(World, "L_TestArena"));
	AFrameworkTestGameMode* GameMode = StartGame(World);
	GameMode->DefaultPawnClass = ACollisionCursorCamera::StaticClass();
	ULocalPlayer* Local = MakeLocalPlayer();
	FString Error;
	APlayerController* Player = GameMode->SpawnLocalPlayerController(Local, "", &Error);
	ASSERT_TRUE(Player && Player->GetPawn()) << Error;
	Player->GetPawn()->SetActorLocation(FVector(1000, -1000, 2000));
	World->Tick(1.f / 30.f);

	FHitResult Hit;
	// No mouse over the viewport: nothing under the cursor.
	EXPECT_FALSE(Player->GetHitResultUnderCursorByChannel(ECC_Visibility, false, Hit));
	Local->GetViewportClient()->SetMousePosition(FVector2D(960, 540));
	ASSERT_TRUE(Player->GetHitResultUnderCursorByChannel(ECC_Visibility, false, Hit));
	EXPECT_EQ(Hit.GetActor(), ALandscape::FindLandscape(World));
	EXPECT_TRUE(Hit.ImpactPoint.Equals(FVector(1000, -1000, 0), 1e-3));

	// A unit under the cursor is met first; ignored, the ground behind it is.
	ACollisionCursorUnit* Unit = World->SpawnActor<ACollisionCursorUnit>(FVector(1000, -1000, 92));
	ASSERT_TRUE(Player->GetHitResultAtScreenPosition(FVector2D(960, 540), ECC_Visibility, false, Hit));
	EXPECT_EQ(Hit.GetActor(), Unit);
	EXPECT_NEAR(Hit.ImpactPoint.Z, 182, 1e-3);
	FCollisionQueryParams Params(FName("VornCursorTrace"));
	Params.AddIgnoredActor(Unit);
	ASSERT_TRUE(Player->GetHitResultAtScreenPosition(FVector2D(960, 540), ECC_Visibility, Params, Hit));
	EXPECT_EQ(Hit.GetActor(), ALandscape::FindLandscape(World));

	// Off to the side of the screen, the ground further out; beyond the map, nothing.
	ASSERT_TRUE(Player->GetHitResultAtScreenPosition(FVector2D(1400, 540), ECC_Visibility, false, Hit));
	EXPECT_GT(FVector::Dist2D(Hit.ImpactPoint, FVector(1000, -1000, 0)), 100.0);
	EXPECT_NEAR(Hit.ImpactPoint.Z, 0, 1e-6);
	Player->GetPawn()->SetActorLocation(FVector(9000, 9000, 2000));
	World->Tick(1.f / 30.f);
	EXPECT_FALSE(Player->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
}
