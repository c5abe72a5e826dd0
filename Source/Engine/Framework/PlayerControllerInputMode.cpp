// The controller's input mode, handed to its local player's viewport.
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/PlayerController.h"

void APlayerController::SetInputMode(const FInputModeDataBase& InData)
{
	UGameViewportClient* Viewport = GetViewportClient();
	// Starts from the settings in force, or from those still waiting, so fields that the new mode
	// leaves alone keep their values.
	FViewportMouseSettings Settings = Viewport ? Viewport->GetMouseSettings() : PendingMouseSettings.value_or(FViewportMouseSettings());
	InData.ApplyInputMode(Settings);
	if (Viewport)
	{
		Viewport->SetMouseSettings(Settings);
		// Otherwise a later ApplyPendingInputMode would put older settings over these.
		PendingMouseSettings.reset();
	}
	else
	{
		PendingMouseSettings = Settings;
	}
}

void APlayerController::ApplyPendingInputMode()
{
	UGameViewportClient* Viewport = GetViewportClient();
	// Without a viewport the waiting settings stay for a later call.
	if (!Viewport || !PendingMouseSettings) return;
	Viewport->SetMouseSettings(*PendingMouseSettings);
	PendingMouseSettings.reset();
}
