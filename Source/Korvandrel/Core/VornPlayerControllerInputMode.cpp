// How the match takes the mouse on the player's own machine.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Framework/InputMode.h"
#include "Korvandrel/Units/VornUnitBase.h"

void AVornPlayerController::SetMatchInputMode()
{
	if (!IsLocalController()) return;
	// A drag (the camera, a selection box) keeps the mouse in the window until the button comes up; the
	// cursor stays in sight, since its shape tells what a click there would do.
	FInputModeGameAndUI Mode;
	Mode.SetLockMouseToViewportBehavior(EMouseLockMode::LockOnCapture);
	Mode.SetHideCursorDuringCapture(false);
	SetInputMode(Mode);
}
