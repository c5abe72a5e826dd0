#pragma once
// A standalone server world running the match game mode with default settings, for tests of game code:
// spawn units and players, advance time, read log lines, and change settings for one test only.
#include <gtest/gtest.h>

#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/VornTypes.h"

#include <functional>
#include <mutex>

class AVornGameMode;
class AVornGameState;
class AVornPlayerController;
class AVornPlayerState;
class UStaticMeshComponent;
class UVornGameSettings;

// Records every line of LogVorn while it is installed.
class FVornTestLogSink : public FLogSink
{
public:
	struct FLine
	{
		ELogVerbosity Verbosity;
		FString Message;
	};

	void Receive(const FLogCategory& Category, ELogVerbosity Verbosity, const FString& Message) override;
	// Lines that contain Text.
	int32 Count(const FString& Text) const;
	bool Contains(const FString& Text) const { return Count(Text) > 0; }
	// The first line that contains Text; empty when none does.
	FString Find(const FString& Text) const;
	void Clear();

private:
	mutable std::mutex Mutex;
	TArray<FLine> Lines;
};

struct FVornNetSessionSettings;

namespace VornTest
{
	// Tests that bring units of their own: players join the match game mode without the commander, squad
	// and courier it gives every player.
	void WithoutPlayerUnits(FVornNetSessionSettings& Settings);
}

class FVornTestWorld : public testing::Test
{
protected:
	using FUnitSetup = std::function<void(AVornUnitBase&)>;

	void SetUp() override;
	void TearDown() override;

	// Makes the world (SetUp makes a standalone one); a test that wants another net mode calls it again.
	// Options are the map's travel options ("?BotsWest=1?BotDifficulty=Hard").
	void CreateTestWorld(ENetMode NetMode, UClass* GameModeClass = nullptr, const FString& Options = FString());
	void DestroyTestWorld();

	// A unit of Kind for Team, spawned the way the game mode spawns units (deferred, with the owner's
	// controller as actor owner and its team, owner and level set before it begins play). Setup runs
	// before the spawn finishes (stats, abilities, class defaults).
	AVornUnitBase* SpawnUnit(EVornTeam Team, EVornUnitKind Kind, const FVector& Location = FVector::ZeroVector,
		AVornPlayerState* Owner = nullptr, const FUnitSetup& Setup = FUnitSetup(), UClass* UnitClass = nullptr, int32 Level = 1);
	// A mesh on Owner whose only material is see-through (it never carries an outline).
	static UStaticMeshComponent* AddSeeThroughMesh(AActor* Owner);
	// A player controller of the match with its player state on Team.
	AVornPlayerController* AddPlayer(const char* Name, EVornTeam Team, bool bBot = false);

	// Ticks in frames of FrameSeconds (binary fractions keep the clock exact) until Seconds have passed.
	void Advance(double Seconds, float FrameSeconds = 0.125f);
	double Now() const;

	// The tuning table for this test only: its defaults come back at tear down.
	UVornGameSettings* Settings();

	UWorld* World = nullptr;
	AVornGameMode* GameMode = nullptr;
	AVornGameState* GameState = nullptr;
	FVornTestLogSink Log;

private:
	bool bSettingsChanged = false;
	ELogVerbosity SavedVerbosity = ELogVerbosity::Log;
};
