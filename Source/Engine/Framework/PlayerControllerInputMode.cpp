// The controller's input mode, handed to its local player's viewport.
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/PlayerController.h"

void APlayerController::SetInputMode(const FInputModeDataBase& InData)
{
	ULocalPlayer* Local = GetLocalPlayer();
	UGameViewportClient* Viewport = Local ? Local->GetViewportClient() : nullptr;
	FViewportMouseSettings Settings = Viewport ? Viewport->GetMouseSettings() : PendingMouseSettings.value_or(FViewportMouseSettings());
	InData.ApplyInputMode(Settings);
	if (Viewport)
	{
		Viewport->SetMouseSettings(Settings);
		PendingMouseSettings.reset();
	}
	else
	{
		PendingMouseSettings = Settings;
	}
}

void APlayerController::ApplyPendingInputMode()
{
	ULocalPlayer* Local = GetLocalPlayer();
	UGameViewportClient* Viewport = Local ? Local->GetViewportClient() : nullptr;
	if (!Viewport || !PendingMouseSettings) return;
	Viewport->SetMouseSettings(*PendingMouseSettings);
	PendingMouseSettings.reset();
}
