#pragma once
// What every machine knows about one player (human or bot): name, id, bot and spectator flags, the
// pawn. Created on the server by the player's controller, which owns it; listed in the game state.
#include "Engine/Framework/Info.h"
#include "Engine/Framework/UniqueNetIdRepl.h"

class AController;
class APlayerController;
class APawn;

class APlayerState : public AInfo
{
	VORN_CLASS(APlayerState, AInfo)

public:
	APlayerState();

	const FString& GetPlayerName() const { return PlayerName; }
	// Sets the name and asks for it to be sent at once.
	virtual void SetPlayerName(const FString& S);
	// Sets the name without any notice (a default before the game mode names the player).
	void SetPlayerNameInternal(const FString& S) { PlayerName = S; }

	int32 GetPlayerId() const { return PlayerId; }
	void SetPlayerId(int32 NewId) { PlayerId = NewId; }

	bool IsABot() const { return bIsABot; }
	void SetIsABot(bool bNewIsABot) { bIsABot = bNewIsABot; }
	bool IsOnlyASpectator() const { return bOnlySpectator; }
	void SetIsOnlyASpectator(bool bNewSpectator) { bOnlySpectator = bNewSpectator; }
	bool IsSpectator() const { return bIsSpectator; }
	void SetIsSpectator(bool bNewSpectator) { bIsSpectator = bNewSpectator; }
	// A state kept after its player left (it is not listed as an active player then).
	bool IsInactive() const { return bIsInactive; }
	void SetIsInactive(bool bNewInactive) { bIsInactive = bNewInactive; }

	const FUniqueNetIdRepl& GetUniqueId() const { return UniqueId; }
	void SetUniqueId(const FUniqueNetIdRepl& InUniqueId) { UniqueId = InUniqueId; }

	// The controller that owns this state; null for a state kept after its player left.
	AController* GetOwningController() const;
	APlayerController* GetPlayerController() const;

	APawn* GetPawn() const;
	template <class T> T* GetPawn() const { return Cast<T>(GetPawnObject()); }
	// Kept by the pawn when it is possessed and released.
	void SetPawnPrivate(APawn* InPawn);

	// The player's controller went away. The state is destroyed; a game that keeps states for
	// reconnection overrides this.
	virtual void OnDeactivated();
	// A kept state was handed to a returning player's controller.
	virtual void OnReactivated() {}

	void PostInitializeComponents() override;
	void Destroyed() override;

private:
	UObject* GetPawnObject() const { return PawnPrivate.Get(); }

	FString PlayerName;
	int32 PlayerId = 0;
	bool bIsABot = false;
	bool bOnlySpectator = false;
	bool bIsSpectator = false;
	bool bIsInactive = false;
	FUniqueNetIdRepl UniqueId;
	FWeakObjectPtr PawnPrivate;
};
