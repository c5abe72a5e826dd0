#pragma once
// Worlds with a game mode and a local player for the framework tests, and small classes that record
// what the framework calls on them.
#include <gtest/gtest.h>

#include "Engine/Framework/AIController.h"
#include "Engine/Framework/GameModeBase.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Framework/Pawn.h"
#include "Engine/Framework/PlayerCameraManager.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/PlayerStart.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Input/EnhancedInputComponent.h"
#include "Engine/World/SceneComponent.h"
#include "Engine/World/World.h"

// A game mode that can refuse at either admission step and records the steps it sees.
class AFrameworkTestGameMode : public AGameModeBase
{
	VORN_CLASS(AFrameworkTestGameMode, AGameModeBase)

public:
	AFrameworkTestGameMode();

	FString PreLoginRefusal;
	FString InitNewPlayerRefusal;
	TArray<FString> Calls;

	void PreLogin(const FString& Options, const FString& Address, const FUniqueNetIdRepl& UniqueId, FString& ErrorMessage) override;
	FString InitNewPlayer(APlayerController* NewPlayerController, const FUniqueNetIdRepl& UniqueId, const FString& Options,
		const FString& Portal) override;
	void PostLogin(APlayerController* NewPlayer) override;
	void Logout(AController* Exiting) override;
};

// Draws one red rectangle a frame and remembers what it was given.
class AFrameworkTestHUD : public AHUD
{
	VORN_CLASS(AFrameworkTestHUD, AHUD)

public:
	int32 Frames = 0;
	bool bHadCanvas = false;
	FVector ProjectedOrigin;
	void DrawHUD() override;
};

// Records possession as the pawn sees it.
class AFrameworkTestPawn : public APawn
{
	VORN_CLASS(AFrameworkTestPawn, APawn)

public:
	AFrameworkTestPawn();
	TArray<FString> Calls;
	void PossessedBy(AController* NewController) override;
	void UnPossessed() override;
};

// Records possession as the controller sees it.
class AFrameworkTestAIController : public AAIController
{
	VORN_CLASS(AFrameworkTestAIController, AAIController)

public:
	TArray<FString> Calls;

protected:
	void OnPossess(APawn* InPawn) override;
	void OnUnPossess() override;
};

class FFrameworkTest : public testing::Test
{
protected:
	void TearDown() override;

	UWorld* MakeWorld(ENetMode NetMode = NM_Standalone);
	// A server world's game mode, with play begun.
	template <class T = AFrameworkTestGameMode> T* StartGame(UWorld* World, const FString& Options = FString())
	{
		FString Error;
		AGameModeBase* GameMode = AGameModeBase::SpawnGameMode(World, T::StaticClass(), Options, Error);
		EXPECT_TRUE(GameMode) << Error;
		if (GameMode) GameMode->StartPlay();
		return Cast<T>(GameMode);
	}
	// A local player looking through a viewport of its own.
	ULocalPlayer* MakeLocalPlayer();
	// Stands in for a remote player's connection.
	UPlayer* MakeRemotePlayer();
	APlayerStart* AddStart(UWorld* World, const char* Tag, const FVector& Location, double Yaw = 0);

	TArray<UWorld*> Worlds;
	TArray<UObject*> Objects;
};
