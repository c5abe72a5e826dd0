// The top-down camera of the local player: pan, drag, zoom, the map clamp, the team view, the cut blend,
// the controller's camera keys and edge scrolling, and the shake.
#include <gtest/gtest.h>

#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/SpringArmComponent.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornCinematics.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

namespace
{
	// Drives the camera pawn of one local player through its own calls, the controller's key
	// handlers and, where a test needs an exact start, its fields. Pan and drag input is only
	// stored as pending; the next world tick turns it into movement, so most tests give input,
	// tick and compare the position. The controller owns the lock, the edge scrolling and the
	// mouse drag, and feeds the pawn. Cut blend and shake are laid over the camera component
	// during the tick. Frame is 1/64 s, which is exact in binary and keeps sums such as 3200 / 64
	// = 50 free of rounding.
	constexpr float Frame = 1.f / 64.f;
}

class VornCameraPawnTest : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Settings()->bFogOfWarEnabled = false;
		Player = AddPlayer("Ana", EVornTeam::West);
		Local = NewObject<ULocalPlayer>();
		Viewport = NewObject<UGameViewportClient>();
		Local->SetViewportClient(Viewport);
		Player->SetPlayer(Local);
		Pawn = World->SpawnActor<AVornCameraPawn>();
		Player->Possess(Pawn);
	}

	// The shake level is set through a static call and would outlive the test, so it goes back to
	// 2, the full strength. The world goes down before the local player and viewport, which its
	// controller was given.
	void TearDown() override
	{
		VornInterfaceOptions::SetCameraShakeLevel(2);
		FVornTestWorld::TearDown();
		Local->MarkAsGarbage();
		Viewport->MarkAsGarbage();
	}

	// Steps by Frame each time; tests that need another step length call World->Tick themselves.
	void Tick(int32 Frames = 1)
	{
		for (int32 Index = 0; Index < Frames; ++Index) World->Tick(Frame);
	}

	AVornPlayerController* Player = nullptr;
	AVornCameraPawn* Pawn = nullptr;
	ULocalPlayer* Local = nullptr;
	UGameViewportClient* Viewport = nullptr;
};

TEST_F(VornCameraPawnTest, PanMovesAtPanSpeedWhateverTheKeysAndTurnsWithTheTeam)
{
	struct Case
	{
		EVornTeam Team;
		FVector2D Pan;
		FVector Expected; // after one frame of 1/64 s: PanSpeed 3200 gives 50 units
	};
	// Pan X is forward and pan Y is sideways; in the West view they match world X and Y. The
	// diagonal is scaled back to length one, so each axis moves about 35.36 and not 50.
	const Case Cases[] = {
		{EVornTeam::West, {1.0, 0.0}, {50.0, 0.0, 0.0}},
		{EVornTeam::West, {0.0, 1.0}, {0.0, 50.0, 0.0}},
		// Two keys held: the same speed along the diagonal.
		{EVornTeam::West, {1.0, 1.0}, {50.0 / std::sqrt(2.0), 50.0 / std::sqrt(2.0), 0.0}},
		// The East view is turned half round: forward is towards negative X.
		{EVornTeam::East, {1.0, 0.0}, {-50.0, 0.0, 0.0}},
	};
	for (const Case& C : Cases)
	{
		Player->GetVornPlayerState()->SetTeam(C.Team);
		// This tick lets the pawn take up the team's yaw before any input arrives. The jump after
		// it clears the movement of the previous row.
		Tick();
		Pawn->JumpTo(0.0, 0.0);
		Pawn->AddPanInput(C.Pan);
		Tick();
		EXPECT_NEAR(Pawn->GetActorLocation().X, C.Expected.X, 1e-6);
		EXPECT_NEAR(Pawn->GetActorLocation().Y, C.Expected.Y, 1e-6);
		EXPECT_FLOAT_EQ(Pawn->ViewYaw, C.Team == EVornTeam::East ? 180.f : 0.f);
	}
	EXPECT_TRUE(Log.Contains("Camera: vista do time Leste, giro 180 graus"));
}

TEST_F(VornCameraPawnTest, DragMovesAtOnceAndTheMapClampHolds)
{
	Tick();
	Pawn->JumpTo(100.0, 100.0);
	// A drag is a distance, not a speed: neither frame time nor pan speed scales it, so -22 takes
	// Y from 100 to 78 in one tick.
	Pawn->AddDragInput({0.0, -22.0});
	EXPECT_GE(Pawn->LastManualInputTime, 0.0);
	Tick();
	EXPECT_NEAR(Pawn->GetActorLocation().Y, 78.0, 1e-9);
	EXPECT_NEAR(Pawn->GetActorLocation().X, 100.0, 1e-9);

	// No map info: half extent 8000, so the view stops at 9000.
	Pawn->AddDragInput({50000.0, -50000.0});
	// The limit is the half extent plus 1000, applied to each axis separately, so an overshoot on
	// both ends in the corner.
	Tick();
	EXPECT_DOUBLE_EQ(Pawn->GetActorLocation().X, 9000.0);
	EXPECT_DOUBLE_EQ(Pawn->GetActorLocation().Y, -9000.0);
	// PanBy moves without waiting for a tick and obeys the same clamp: 9000 - 30000 is cut to
	// -9000.
	Pawn->PanBy({-30000.0, 0.0});
	EXPECT_DOUBLE_EQ(Pawn->GetActorLocation().X, -9000.0);
}

TEST_F(VornCameraPawnTest, ZoomClampsAndTheArmEasesTowardsIt)
{
	// 1800 is the nearest distance allowed, so zooming in from here changes nothing. Zooming out
	// adds 150 a notch up to 3400: the tenth notch gives 3300, and the eleventh is cut from 3450.
	Pawn->DesiredArmLength = 1800.f;
	Pawn->Zoom(1.f);
	EXPECT_FLOAT_EQ(Pawn->GetDesiredArmLength(), 1800.f);
	for (int32 Notch = 1; Notch <= 11; ++Notch)
	{
		Pawn->Zoom(-1.f);
		EXPECT_FLOAT_EQ(Pawn->GetDesiredArmLength(), FMath::Min(1800.f + 150.f * Notch, 3400.f)) << Notch;
	}
	Pawn->Zoom(-1.f);
	EXPECT_FLOAT_EQ(Pawn->GetDesiredArmLength(), 3400.f);

	// The wanted length changes at once but the arm closes only part of the gap each tick. In 1/60
	// s it covers a fifth: 600 x 0.2 = 120, from 2000 to 2120.
	Pawn->SpringArm->TargetArmLength = 2000.f;
	Pawn->DesiredArmLength = 2600.f;
	World->Tick(1.f / 60.f);
	EXPECT_NEAR(Pawn->SpringArm->TargetArmLength, 2120.f, 1e-3);
	// Within half a unit of the target the arm counts as arrived and is left where it is.
	Pawn->SpringArm->TargetArmLength = 2599.5f;
	Tick();
	EXPECT_FLOAT_EQ(Pawn->SpringArm->TargetArmLength, 2599.5f);

	struct Case { float Pitch; float Expected; };
	// Pitch is held between -89 and -1, so the view always looks down but never quite vertically.
	for (const Case& C : {Case{10.f, -1.f}, Case{-120.f, -89.f}, Case{-55.f, -55.f}})
	{
		Pawn->SetDebugView(1000.f, C.Pitch, 50.f);
		EXPECT_FLOAT_EQ(Pawn->CameraPitch, C.Expected);
	}
	// The debug distance of 1000 is below the usual minimum of 1800, so the minimum has to come
	// down with it.
	EXPECT_FLOAT_EQ(Pawn->MinArmLength, 1000.f);
}

TEST_F(VornCameraPawnTest, CutBlendIsHalfWayAfterHalfTheBlendTime)
{
	Tick();
	Pawn->bCineActive = true;
	Pawn->bCineHasShot = true;
	Pawn->CineBlendTime = 1.4f;
	Pawn->CineLocation = FVector(500.0, 0.0, 800.0);
	Pawn->CineLookAt = FVector(0.0, 0.0, 0.0);
	Pawn->CineFieldOfView = 55.f;
	// Two steps of 0.35 s make 0.7 of the 1.4 s blend. Half way between the usual field of view of
	// 45 and the shot's 55 is 50.
	World->Tick(0.35f);
	World->Tick(0.35f);
	EXPECT_NEAR(Pawn->GetCineBlend(), 0.5f, 1e-5);
	EXPECT_NEAR(Pawn->GetCamera()->FieldOfView, 50.f, 1e-3);
	EXPECT_TRUE(Pawn->GetCamera()->PostProcessSettings.bOverride_MotionBlurAmount);

	Pawn->bCineActive = false;
	Pawn->CineBlendTime = 0.1f;
	// Twice the blend time, so the blend back must stop at zero. The camera then has to give up
	// everything the cut changed: field of view, motion blur override and its offset from the arm.
	World->Tick(0.2f);
	EXPECT_FLOAT_EQ(Pawn->GetCineBlend(), 0.f);
	EXPECT_FLOAT_EQ(Pawn->GetCamera()->FieldOfView, 45.f);
	EXPECT_FALSE(Pawn->GetCamera()->PostProcessSettings.bOverride_MotionBlurAmount);
	EXPECT_EQ(Pawn->GetCamera()->GetRelativeTransform().GetLocation(), FVector::ZeroVector);
}

// ---- The controller's camera keys ----------------------------------------------------------------------------

TEST_F(VornCameraPawnTest, LockFollowsTheCommanderUntilAPanAndCentringKeepsTheLock)
{
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(1200.0, -300.0, 0.0), Player->GetVornPlayerState());
	Player->GetVornPlayerState()->SetCommander(Commander);
	// The key sets the lock; the pawn reaches the commander on the next tick.
	Player->OnCameraLockKey();
	Tick();
	EXPECT_TRUE(Player->IsCameraLocked());
	EXPECT_DOUBLE_EQ(Pawn->GetActorLocation().X, 1200.0);

	Player->OnCenterCameraKey();
	EXPECT_TRUE(Player->IsCameraLocked());
	// A pan breaks the lock and still counts as movement: from the commander's Y of -300, one
	// frame adds 50 and gives -250.
	Player->OnCameraPan({0.0, 1.0});
	EXPECT_FALSE(Player->IsCameraLocked());
	Tick();
	EXPECT_NEAR(Pawn->GetActorLocation().Y, -250.0, 1e-6);

	Pawn->JumpTo(0.0, 0.0);
	// Without a lock, centring jumps to the commander at once, with no tick, and does not switch
	// the lock on.
	Player->OnCenterCameraKey();
	EXPECT_DOUBLE_EQ(Pawn->GetActorLocation().X, 1200.0);
	EXPECT_FALSE(Player->IsCameraLocked());
}

TEST_F(VornCameraPawnTest, EdgeScrollingWithinTheMarginAndDragFollowsTheMouse)
{
	Viewport->SetViewportSize(800, 600);
	struct Case { FVector2D Mouse; FVector2D Pan; };
	// The margin is 15 pixels and its inner edge does not scroll: on a width of 800, X 14 and 786
	// pan while 15 and 785 do not. The top edge means forward. A corner gives both axes at full
	// value; the pawn evens out the speed later.
	const Case Cases[] = {
		{{14.0, 300.0}, {0.0, -1.0}},
		{{15.0, 300.0}, {0.0, 0.0}},
		{{786.0, 300.0}, {0.0, 1.0}},
		{{785.0, 300.0}, {0.0, 0.0}},
		{{400.0, 0.0}, {1.0, 0.0}},
		{{0.0, 599.0}, {-1.0, -1.0}},
	};
	for (const Case& C : Cases)
	{
		Viewport->SetMousePosition(C.Mouse);
		// No tick runs in this loop to use up the pending pan, so it is cleared by hand before
		// each step.
		Pawn->PendingPan = FVector2D::ZeroVector;
		Player->CameraStep();
		EXPECT_EQ(Pawn->GetPendingPan(), C.Pan) << C.Mouse.ToString();
	}

	// Locked, the edges do nothing.
	Player->bCameraLocked = true;
	// The mouse still rests in the bottom left corner from the last row, so only the lock keeps
	// the pan at zero.
	Pawn->PendingPan = FVector2D::ZeroVector;
	Player->CameraStep();
	EXPECT_EQ(Pawn->GetPendingPan(), FVector2D::ZeroVector);

	Viewport->SetMousePosition({300.0, 300.0});
	// Pressing marks where the drag starts and releases the lock. Ten pixels to the right then
	// give -22, or 2.2 units a pixel, against the mouse so that the ground seems to follow it.
	// After the release a move adds nothing.
	Player->OnCameraDragPressed();
	EXPECT_FALSE(Player->IsCameraLocked());
	Viewport->SetMousePosition({310.0, 300.0});
	Player->OnCameraDragMoved();
	EXPECT_NEAR(Pawn->GetPendingDrag().X, 0.0, 1e-9);
	EXPECT_NEAR(Pawn->GetPendingDrag().Y, -22.0, 1e-5);
	Player->OnCameraDragReleased();
	Player->OnCameraDragMoved();
	EXPECT_NEAR(Pawn->GetPendingDrag().Y, -22.0, 1e-5);

	Pawn->DesiredArmLength = 2600.f;
	Player->OnCameraZoom(1.f);
	EXPECT_FLOAT_EQ(Pawn->GetDesiredArmLength(), 2450.f);
}

// ---- Shake ---------------------------------------------------------------------------------------------

TEST_F(VornCameraPawnTest, ExplosionShakeGrowsWithRadiusAndFadesWithDistance)
{
	Tick();
	struct Case
	{
		float Radius;
		double Distance;
		int32 Level;
		float Trauma;
	};
	// Strength follows the blast radius: nothing at 120, half at 225, full at 400. The two
	// distances are 0.25 and 0.85 of the arm length of 2600. Level 1 halves the result and level 0
	// removes it.
	const Case Cases[] = {
		{120.f, 0.0, 2, 0.f},
		{225.f, 0.0, 2, 0.5f},
		{400.f, 0.0, 2, 1.f},
		// The arm at 2600: full within 650, nothing from 2210 on.
		{400.f, 650.0, 2, 1.f},
		{400.f, 2210.0, 2, 0.f},
		{400.f, 0.0, 1, 0.5f},
		{400.f, 0.0, 0, 0.f},
	};
	for (const Case& C : Cases)
	{
		VornInterfaceOptions::SetCameraShakeLevel(C.Level);
		// Cleared so that a row reads its own explosion and not a remainder of the one before. The
		// call acts at once, so no tick is needed.
		Pawn->Trauma = 0.f;
		AVornCameraPawn::AddExplosionShake(World, Pawn->GetActorLocation() + FVector(C.Distance, 0.0, 0.0), C.Radius);
		EXPECT_NEAR(Pawn->Trauma, C.Trauma, 1e-5) << C.Radius << " at " << C.Distance << " level " << C.Level;
	}
}

TEST_F(VornCameraPawnTest, BombsKickTheViewAwayAndNoShakeShowsDuringACut)
{
	Tick();
	// The kick is in screen axes, X to the right and Y up, and points away from the bomb. One
	// ahead, at +X in the world, pushes the view down; one to the right, at +Y, pushes it left.
	AVornCameraPawn::AddBombShake(World, Pawn->GetActorLocation() + FVector(300.0, 0.0, 0.0), 1.f);
	EXPECT_NEAR(Pawn->HeavyShake, 0.7f, 1e-5);
	EXPECT_LT(Pawn->ShakeKick.Y, 0.0);
	EXPECT_NEAR(Pawn->ShakeKick.X, 0.0, 1e-12);
	Pawn->ShakeKick = FVector2D::ZeroVector;
	AVornCameraPawn::AddBombShake(World, Pawn->GetActorLocation() + FVector(0.0, 300.0, 0.0), 1.f);
	EXPECT_LT(Pawn->ShakeKick.X, 0.0);

	Tick();
	EXPECT_TRUE(Pawn->bShakeApplied);
	EXPECT_NE(Pawn->GetCamera()->GetRelativeTransform().GetLocation(), FVector::ZeroVector);

	// A full heavy shake is gone after a second; trauma decays during a cut too.
	Pawn->Trauma = 1.f;
	Pawn->bCineActive = true;
	Pawn->bCineHasShot = true;
	// One frame is enough to start the blend, and from then on no shake is applied. Trauma still
	// falls by 2.2 a second: 1 - 2.2 / 64 is about 0.966.
	Pawn->CineBlendTime = 0.05f;
	Tick();
	EXPECT_FALSE(Pawn->bShakeApplied);
	EXPECT_NEAR(Pawn->Trauma, 1.f - 2.2f * Frame, 1e-5);
	Pawn->bCineActive = false;
	// 64 frames make one second; trauma needs less than half of that. The camera must return to
	// exactly zero, with no offset left from shake or cut.
	Tick(64);
	EXPECT_FLOAT_EQ(Pawn->Trauma, 0.f);
	EXPECT_FLOAT_EQ(Pawn->HeavyShake, 0.f);
	EXPECT_EQ(Pawn->GetCamera()->GetRelativeTransform().GetLocation(), FVector::ZeroVector);
}
