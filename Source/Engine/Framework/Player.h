#pragma once
// Someone a player controller acts for: a person at this machine (ULocalPlayer) or at the other end of
// a network connection (the network layer's connection class derives from this too).
#include "Engine/Object/WeakObjectPtr.h"

class APlayerController;
class UNetConnection;

class UPlayer : public UObject
{
	VORN_CLASS(UPlayer, UObject)

public:
	UPlayer();

	// The controller acting for this player in the current world; null between worlds.
	APlayerController* GetPlayerController() const;
	void SetPlayerController(APlayerController* InPlayerController);

	// The connection behind a remote player; the network layer's connection returns itself.
	virtual UNetConnection* AsNetConnection() { return nullptr; }

private:
	FWeakObjectPtr PlayerController;
};
