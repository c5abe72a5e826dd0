// Camera keys, wheel, middle-button drag, screen edges and the camera lock, turned into input of the
// possessed camera pawn, and the camera-cut director the controller keeps.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornCinematics.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"

AVornCameraPawn* AVornPlayerController::GetCameraPawn() const
{
	return Cast<AVornCameraPawn>(GetPawn());
}

UVornCinematics* AVornPlayerController::GetOrCreateCinematics()
{
	if (!Cinematics)
	{
		Cinematics = NewObject<UVornCinematics>(this);
		Cinematics->Init(this);
	}
	return Cinematics.Get();
}

UVornCinematics* AVornPlayerController::GetCinematics() const
{
	return Cinematics.Get();
}

bool AVornPlayerController::IsCinematicPlaying() const
{
	return Cinematics && Cinematics->IsPlaying();
}

void AVornPlayerController::OnCameraPan(const FVector2D& Value)
{
	AVornCameraPawn* Pawn = GetCameraPawn();
	if (!Pawn) return;
	// Touching the camera during a cut lets the director end it.
	if (IsCinematicPlaying()) Pawn->NoteManualInput();
	Pawn->AddPanInput(Value);
	bCameraLocked = false;
}

void AVornPlayerController::OnCameraZoom(float Value)
{
	// Over the open chat panel the wheel scrolls the history and the camera stays.
	if (ScrollChatUnderMouse(Value)) return;
	if (AVornCameraPawn* Pawn = GetCameraPawn()) Pawn->Zoom(Value);
}

void AVornPlayerController::OnCameraDragPressed()
{
	FVector2D Mouse;
	if (!GetMousePosition(Mouse)) return;
	LastDragMousePosition = Mouse;
	bCameraDragging = true;
	bCameraLocked = false;
}

void AVornPlayerController::OnCameraDragMoved()
{
	AVornCameraPawn* Pawn = GetCameraPawn();
	FVector2D Mouse;
	if (!bCameraDragging || !Pawn || !GetMousePosition(Mouse)) return;
	// The map follows the mouse: down moves the view forward, right moves it left.
	const FVector2D Drag(DragSensitivity * (Mouse.Y - LastDragMousePosition.Y), DragSensitivity * (LastDragMousePosition.X - Mouse.X));
	LastDragMousePosition = Mouse;
	Pawn->AddDragInput(Drag);
}

void AVornPlayerController::OnCameraDragReleased()
{
	bCameraDragging = false;
}

void AVornPlayerController::OnCameraLockKey()
{
	bCameraLocked = !bCameraLocked;
}

void AVornPlayerController::OnCenterCameraKey()
{
	if (AVornCameraPawn* Pawn = GetCameraPawn()) Pawn->NoteManualInput();
	CenterCameraOnCommander();
}

void AVornPlayerController::CenterCameraOnCommander()
{
	const AVornUnitBase* Commander = GetCommander();
	AVornCameraPawn* Pawn = GetCameraPawn();
	if (!Commander || !Pawn) return;
	const FVector Location = Commander->GetActorLocation();
	Pawn->JumpTo(Location.X, Location.Y);
}

void AVornPlayerController::CameraStep()
{
	AVornCameraPawn* Pawn = GetCameraPawn();
	if (bCameraLocked)
	{
		if (const AVornUnitBase* Commander = GetCommander(); Commander && Pawn)
			Pawn->JumpTo(Commander->GetActorLocation().X, Commander->GetActorLocation().Y);
		return;
	}
	if (bCameraDragging || IsCinematicPlaying() || !Pawn) return;
	FVector2D Mouse;
	int32 Width = 0, Height = 0;
	GetViewportSize(Width, Height);
	if (!GetMousePosition(Mouse) || Width <= 0 || Height <= 0) return;
	double Forward = 0.0, Right = 0.0;
	if (Mouse.X <= EdgeScrollMargin) Right -= 1.0;
	if (Mouse.X >= Width - EdgeScrollMargin) Right += 1.0;
	if (Mouse.Y <= EdgeScrollMargin) Forward += 1.0;
	if (Mouse.Y >= Height - EdgeScrollMargin) Forward -= 1.0;
	if (FMath::Abs(Forward) > 0.0001 || FMath::Abs(Right) > 0.0001) Pawn->AddPanInput(FVector2D(Forward, Right));
}
