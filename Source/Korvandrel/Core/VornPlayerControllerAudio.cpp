// The local player's sound settings applied when its controller starts playing.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Units/VornUnitBase.h"

void AVornPlayerController::ApplyAudioAtStart()
{
	if (!IsLocalController()) return;
	UVornLobbySubsystem* Lobby = UVornLobbySubsystem::Get(this);
	if (!Lobby) return;
	Lobby->ApplyMasterVolume(GetWorld());
	Lobby->bTitleScreenPassed = true;
}
