/*
 * Keeps a player's state listed in the game state from PostInitializeComponents until Destroyed.
 * The owning controller is not stored separately: both controller getters read the actor's owner.
 */
#include "Engine/Framework/PlayerState.h"

#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(APlayerState)

VORN_BEGIN_PROPERTIES(APlayerState)
	VORN_PROPERTY(PlayerName);
	VORN_PROPERTY(PlayerId);
	VORN_PROPERTY(bIsABot);
	VORN_PROPERTY(bOnlySpectator);
	VORN_PROPERTY(bIsSpectator);
	VORN_PROPERTY(bIsInactive);
VORN_END_PROPERTIES()

APlayerState::APlayerState()
{
	SetReplicates(true);
	bAlwaysRelevant = true;
	NetUpdateFrequency = 1.f;
}

void APlayerState::SetPlayerName(const FString& S)
{
	PlayerName = S;
	// The update frequency set in the constructor is low, so a new name would otherwise wait for
	// the next regular update.
	ForceNetUpdate();
}

AController* APlayerState::GetOwningController() const
{
	return GetOwner<AController>();
}

APlayerController* APlayerState::GetPlayerController() const
{
	// Null for a bot, whose owning controller is not an APlayerController.
	return GetOwner<APlayerController>();
}

APawn* APlayerState::GetPawn() const
{
	// The pawn is held weakly, so this gives null once the pawn is gone.
	return Cast<APawn>(PawnPrivate.Get());
}

void APlayerState::SetPawnPrivate(APawn* InPawn)
{
	PawnPrivate = InPawn;
}

void APlayerState::OnDeactivated()
{
	// Leads to Destroyed, which takes the state off the game state's list.
	Destroy();
}

void APlayerState::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	// A state made before the game state is picked up by the game state when it arrives.
	if (AGameStateBase* GameState = AGameStateBase::FindForWorld(GetWorld())) GameState->AddPlayerState(this);
}

void APlayerState::Destroyed()
{
	if (AGameStateBase* GameState = AGameStateBase::FindForWorld(GetWorld())) GameState->RemovePlayerState(this);
	Super::Destroyed();
}
