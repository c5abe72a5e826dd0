/*
 * Links a local player to its controller, viewport client and input subsystem. The game instance
 * is not stored: it is found among the player's outers, and GetLocalPlayers goes the other way,
 * through the instance's subobjects.
 */
#include "Engine/Framework/LocalPlayer.h"

#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/World/GameInstance.h"

VORN_IMPLEMENT_CLASS(ULocalPlayer)

ULocalPlayer::ULocalPlayer() = default;

void ULocalPlayer::PostInitProperties()
{
	Super::PostInitProperties();
	// Templates only supply defaults, so they get no subsystem of their own.
	if (IsTemplate()) return;
	InputSubsystem = NewObject<UEnhancedInputLocalPlayerSubsystem>(this, nullptr, FName("EnhancedInput"));
}

APlayerController* ULocalPlayer::GetPlayerController(const UWorld* InWorld) const
{
	APlayerController* Controller = GetPlayerController();
	// A controller already being destroyed counts as none, even while it is still referenced.
	if (!Controller || Controller->IsActorBeingDestroyed()) return nullptr;
	// A null world accepts the controller in whatever world it is.
	return !InWorld || Controller->GetWorld() == InWorld ? Controller : nullptr;
}

UGameViewportClient* ULocalPlayer::GetViewportClient() const
{
	return Cast<UGameViewportClient>(ViewportClient.Get());
}

void ULocalPlayer::SetViewportClient(UGameViewportClient* InViewportClient)
{
	ViewportClient = InViewportClient;
}

UGameInstance* ULocalPlayer::GetGameInstance() const
{
	return GetTypedOuter<UGameInstance>();
}

UObject* ULocalPlayer::FindSubsystem(const UClass* SubsystemClass) const
{
	UObject* Subsystem = InputSubsystem.Get();
	// IsA also accepts a base class of the subsystem.
	return Subsystem && SubsystemClass && Subsystem->IsA(SubsystemClass) ? Subsystem : nullptr;
}

UEnhancedInputLocalPlayerSubsystem* ULocalPlayer::GetInputSubsystem() const
{
	return Cast<UEnhancedInputLocalPlayerSubsystem>(InputSubsystem.Get());
}

TArray<ULocalPlayer*> ULocalPlayer::GetLocalPlayers(const UGameInstance* GameInstance)
{
	TArray<ULocalPlayer*> Result;
	if (!GameInstance) return Result;
	// Subobjects of other kinds drop out at the cast.
	for (UObject* Object : GameInstance->GetSubobjects())
		if (ULocalPlayer* Local = Cast<ULocalPlayer>(Object); IsValid(Local)) Result.push_back(Local);
	return Result;
}
