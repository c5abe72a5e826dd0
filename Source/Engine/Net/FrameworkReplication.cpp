// What the framework classes (game state, player state, controller, pawn) send to clients. Their fields are
// listed here, by the names they registered, so that those classes need not know the network layer.
#include "Engine/Framework/Controller.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Net/LifetimeProperty.h"
#include "Engine/Net/RepLayout.h"

namespace
{
	void GameStateProps(TArray<FLifetimeProperty>& Out)
	{
		UClass* Class = AGameStateBase::StaticClass();
		// The clock offset comes from the driver's clock samples; this value is only the server's last reading.
		VornNet::AddRegisteredProperty(Out, Class, FName("ReplicatedWorldTimeSeconds"), COND_None);
		VornNet::AddRegisteredProperty(Out, Class, FName("bReplicatedHasBegunPlay"), COND_None,
			[](UObject* Object, const void*) { static_cast<AGameStateBase*>(Object)->OnRep_ReplicatedHasBegunPlay(); });
		VornNet::AddLifetimeProperty(Out, VornNet::MakeLifetimeProperty<&AGameStateBase::GameModeClass>("GameModeClass", COND_None, REPNOTIFY_OnChanged, nullptr));
	}

	void PlayerStateProps(TArray<FLifetimeProperty>& Out)
	{
		UClass* Class = APlayerState::StaticClass();
		for (const char* Name : {"PlayerName", "PlayerId", "bIsABot", "bOnlySpectator", "bIsSpectator", "bIsInactive"})
			VornNet::AddRegisteredProperty(Out, Class, FName(Name), COND_None);
	}

	void ControllerProps(TArray<FLifetimeProperty>& Out)
	{
		VornNet::AddLifetimeProperty(Out, VornNet::MakeLifetimeProperty<&AController::PlayerState>("PlayerState", COND_None, REPNOTIFY_OnChanged, nullptr));
	}

	void PawnProps(TArray<FLifetimeProperty>& Out)
	{
		// Every copy of a pawn knows whose it is (names, teams, bots); the controller stays with the owner,
		// whose copy gets it through ClientRestart.
		VornNet::AddRegisteredProperty(Out, APawn::StaticClass(), FName("PlayerState"), COND_None, [](UObject* Object, const void* OldValue) {
			static_cast<APawn*>(Object)->OnRep_PlayerState(*static_cast<const TWeakObjectPtr<APlayerState>*>(OldValue));
		});
	}

	[[maybe_unused]] const bool GFrameworkReplicationRegistered = [] {
		FRepLayout::AddClassExtras(AGameStateBase::StaticClass(), &GameStateProps);
		FRepLayout::AddClassExtras(APlayerState::StaticClass(), &PlayerStateProps);
		FRepLayout::AddClassExtras(AController::StaticClass(), &ControllerProps);
		FRepLayout::AddClassExtras(APawn::StaticClass(), &PawnProps);
		return true;
	}();
}
