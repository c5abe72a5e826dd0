/*
 * Links a player to its controller through a weak handle, which is cast back to the controller
 * type on reading.
 */
#include "Engine/Framework/Player.h"

#include "Engine/Framework/PlayerController.h"

VORN_IMPLEMENT_CLASS(UPlayer)

UPlayer::UPlayer() = default;

APlayerController* UPlayer::GetPlayerController() const
{
	return Cast<APlayerController>(PlayerController.Get());
}

void UPlayer::SetPlayerController(APlayerController* InPlayerController)
{
	PlayerController = InPlayerController;
}
