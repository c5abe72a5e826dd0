#pragma once
// A person playing at this machine: the player controller acting for him in the current world, the
// viewport he looks through, and his input subsystem. Made with the game instance as outer (one per
// person; this game has one), it outlives worlds; map travel gives it a new controller.
#include "Engine/Framework/Player.h"

class UGameInstance;
class UGameViewportClient;
class UWorld;
class UEnhancedInputLocalPlayerSubsystem;

class ULocalPlayer : public UPlayer
{
	VORN_CLASS(ULocalPlayer, UPlayer)

public:
	ULocalPlayer();

	// Which local player this is (0 for the first).
	int32 ControllerId = 0;

	void PostInitProperties() override;

	// The controller in that world (any world when null).
	APlayerController* GetPlayerController(const UWorld* InWorld) const;
	using UPlayer::GetPlayerController;

	UGameViewportClient* GetViewportClient() const;
	void SetViewportClient(UGameViewportClient* InViewportClient);
	UGameInstance* GetGameInstance() const;

	// The player's subsystems (his input); null for a class he does not have.
	template <class T> T* GetSubsystem() const { return Cast<T>(FindSubsystem(T::StaticClass())); }
	UObject* FindSubsystem(const UClass* SubsystemClass) const;
	UEnhancedInputLocalPlayerSubsystem* GetInputSubsystem() const;

	// The local players made with this game instance as outer, in creation order.
	static TArray<ULocalPlayer*> GetLocalPlayers(const UGameInstance* GameInstance);

private:
	FWeakObjectPtr ViewportClient;
	FWeakObjectPtr InputSubsystem;
};
