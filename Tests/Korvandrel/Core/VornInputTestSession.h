#pragma once
// A match over loopback on the test arena whose first client is played by hand: it has a local player
// with a viewport, a camera looking straight down at the West half, and every key press, mouse move and
// click goes through the viewport's input queue into the controller's mapping context, as a window
// would send them.
#include <gtest/gtest.h>

#include "Common/VornGameProcess.h"
#include "Common/VornNetSession.h"
#include "Korvandrel/VornTypes.h"
#include "Engine/Input/Key.h"
#include "Korvandrel/VornTestWorld.h"

#include <functional>
#include <memory>

class AActor;
class AVornPlayerController;
class AVornPlayerState;
class AVornUnitBase;
class UGameViewportClient;
class ULocalPlayer;
class UEnhancedInputLocalPlayerSubsystem;

// For one test: the project folder moves to a temporary one whose content and configuration are the
// real ones (linked entry by entry), so the player options a test saves never touch the real Saved/
// folder and files it adds under Content/ go away with it.
class FVornScopedProjectDir
{
public:
	FVornScopedProjectDir();
	~FVornScopedProjectDir();
	FVornScopedProjectDir(const FVornScopedProjectDir&) = delete;
	FVornScopedProjectDir& operator=(const FVornScopedProjectDir&) = delete;

private:
	FString SavedProjectDir;
	// Made afresh for each test (not named by the process id, which a later process can get again and
	// find a folder a killed run left behind).
	FVornTempFolder Folder{"vorn_input_test"};
	FString Root;
};

class FVornInputTest : public testing::Test
{
protected:
	static constexpr int32 West = 0;
	static constexpr int32 East = 1;
	// Where the camera looks straight down from.
	static constexpr double CameraX = -1000, CameraY = -1000, CameraHeight = 2500;

	void SetUp() override;
	void TearDown() override;
	// Changes to the settings before the session starts.
	virtual void AdjustSession(FVornNetSessionSettings&) {}
	// Changes to the played controller before its input is built (its class defaults, say).
	virtual void AdjustController(AVornPlayerController&) {}

	AVornPlayerController* ServerController(int32 Client) const;
	AVornPlayerController* ClientController(int32 Client = West) const;
	AVornPlayerState* ServerPlayer(int32 Client) const;
	AVornUnitBase* OnClient(const AVornUnitBase* Server, int32 Client = West) const;

	// A unit of that client's player (East for East) standing on the ground, known on the played client.
	AVornUnitBase* Spawn(int32 Owner, EVornUnitKind Kind, double X, double Y, UClass* Class = nullptr);
	// The West player's commander.
	AVornUnitBase* SpawnCommander(double X, double Y);

	// One frame of the played client: its input, then every world.
	void Frame();
	void Frames(int32 Count);
	bool FramesUntil(const std::function<bool()>& Predicate, float MaxSeconds = 2.f);
	void Press(FKey Key);
	void Release(FKey Key);
	// Press and release in one frame each.
	void Tap(FKey Key);
	// Held while the body runs: a modifier for one action.
	void With(FKey Modifier, const std::function<void()>& Body);
	void MoveMouse(double X, double Y);
	void MoveMouseTo(const AVornUnitBase* ServerUnit);
	void MoveMouseToWorld(double X, double Y);
	void ClickAt(double X, double Y);
	void ClickWorld(double X, double Y);
	void ClickUnit(const AVornUnitBase* ServerUnit);
	void RightClickWorld(double X, double Y);
	FVector2D ScreenOf(const FVector& World) const;

	// The played client's selection, as the server's actors.
	TArray<AVornUnitBase*> Selection() const;

	std::unique_ptr<FVornScopedProjectDir> ProjectDir;
	std::unique_ptr<FVornNetSession> Session;
	FVornTestLogSink Log;
	ULocalPlayer* Local = nullptr;
	UGameViewportClient* Viewport = nullptr;
	AActor* Camera = nullptr;
	ELogVerbosity SavedVerbosity = ELogVerbosity::Log;
};
