// The cursor under the mouse through the real input path: the kind chosen for what the trace meets and
// for the pending command, the fallbacks of the ten cursors and the loading of their images.
#include "Korvandrel/Core/VornInputTestSession.h"

#include "Engine/Collision/CapsuleComponent.h"
#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Korvandrel/Core/VornCursors.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/UI/VornHUD.h"
#include "Korvandrel/VornGameSettings.h"

#include <filesystem>
#include <fstream>

// Moves the mouse over a client's view and checks which cursor kind its controller picks, then how
// a kind turns into a system shape or a loaded image. Mouse moves run through the input session,
// and the controller leaves its choice in LastCursorKind, which Kind reads. The loaded images are
// state shared across tests, so the fixture forgets them before the session starts and again after
// it ends. The table test needs no session and asks VornCursors directly.
class VornPlayerControllerCursor : public FVornInputTest
{
protected:
	void SetUp() override
	{
		VornCursors::ResetLoadedCursors();
		FVornInputTest::SetUp();
		// A failed ASSERT in the base SetUp returns from that function alone; without this check
		// the next lines would use a session that was not built.
		if (HasFatalFailure()) return;
		Commander = SpawnCommander(-1000, -1000);
		Tap(EKeys::F1);
	}
	void TearDown() override
	{
		FVornInputTest::TearDown();
		VornCursors::ResetLoadedCursors();
	}

	EVornCursorKind Kind() const { return ClientController()->LastCursorKind; }

	AVornUnitBase* Commander = nullptr;
};

TEST_F(VornPlayerControllerCursor, KindFollowsWhatLiesUnderTheMouseAndThePendingCommand)
{
	AVornPlayerController* Controller = ClientController();
	AVornUnitBase* Ally = Spawn(West, EVornUnitKind::SquadSoldier, -700, -1000);
	AVornUnitBase* Enemy = Spawn(East, EVornUnitKind::LaneCreep, -1000, -700);
	AVornUnitBase* Neutral = Spawn(East, EVornUnitKind::Neutral, -1300, -1000);
	Neutral->SetTeam(EVornTeam::Neutral);
	// Team and visibility reach the client some frames after the server sets them, and the cursor
	// is chosen from the client's copies.
	ASSERT_TRUE(FramesUntil([&] { return OnClient(Enemy)->IsVisibleToLocalPlayer() && OnClient(Neutral)->Team == EVornTeam::Neutral; }));
	AVornHUD* HUD = Controller->GetVornHUD();
	// The HUD's areas are set by hand so the points used below are known: (1700, 900) lies within
	// X 1600 to 1900 and Y 800 to 1070 of the minimap, and (100, 100) within the panel.
	HUD->bMinimapShown = true;
	HUD->MinimapMinX = 1600;
	HUD->MinimapMinY = 800;
	HUD->MinimapMaxX = 1900;
	HUD->MinimapMaxY = 1070;
	HUD->PanelRects.push_back(FVornHudRect{0, 0, 200, 200});

	struct FCase
	{
		const char* Name;
		std::function<void()> Point;
		EVornPendingCommand Pending;
		EVornCursorKind Expected;
	};
	// The rows also fix which rule wins: a panel hides a pending attack-move, an enemy keeps its
	// cursor during a move without attack, and turret aim or digging is invalid over the minimap,
	// although the minimap alone gives the normal cursor.
	const FCase Cases[] = {
		{"ground", [&] { MoveMouseToWorld(-500, -1500); }, EVornPendingCommand::None, EVornCursorKind::Normal},
		{"own soldier", [&] { MoveMouseTo(Ally); }, EVornPendingCommand::None, EVornCursorKind::Ally},
		{"enemy creep", [&] { MoveMouseTo(Enemy); }, EVornPendingCommand::None, EVornCursorKind::Enemy},
		{"neutral", [&] { MoveMouseTo(Neutral); }, EVornPendingCommand::None, EVornCursorKind::Neutral},
		{"enemy while moving without attack", [&] { MoveMouseTo(Enemy); }, EVornPendingCommand::MoveNoAttack, EVornCursorKind::Enemy},
		{"HUD panel", [&] { MoveMouse(100, 100); }, EVornPendingCommand::AttackMove, EVornCursorKind::Normal},
		{"attack-move", [&] { MoveMouseToWorld(-500, -1500); }, EVornPendingCommand::AttackMove, EVornCursorKind::AttackMove},
		{"turret aim over the ground", [&] { MoveMouseToWorld(-500, -1500); }, EVornPendingCommand::TurretTarget, EVornCursorKind::Target},
		{"turret aim over the minimap", [&] { MoveMouse(1700, 900); }, EVornPendingCommand::TurretTarget, EVornCursorKind::Invalid},
		{"dig over the minimap", [&] { MoveMouse(1700, 900); }, EVornPendingCommand::Dig, EVornCursorKind::Invalid},
		{"ground on the minimap", [&] { MoveMouse(1700, 900); }, EVornPendingCommand::None, EVornCursorKind::Normal},
	};
	for (const FCase& Case : Cases)
	{
		// Set before the mouse moves, because the kind is worked out during that move.
		Controller->PendingCommand = Case.Pending;
		Case.Point();
		EXPECT_EQ(Kind(), Case.Expected) << Case.Name;
	}
	Controller->PendingCommand = EVornPendingCommand::None;
	// The mouse goes onto the enemy on purpose: the menu must win over a unit that would otherwise
	// give the Enemy cursor.
	Controller->bGameMenuOpen = true;
	MoveMouseTo(Enemy);
	EXPECT_EQ(Kind(), EVornCursorKind::Normal) << "the open menu";
	Controller->bGameMenuOpen = false;
	Controller->bCameraDragging = true;
	MoveMouseToWorld(-500, -1500);
	EXPECT_EQ(Kind(), EVornCursorKind::CameraDrag);
	EXPECT_EQ(Controller->CurrentMouseCursor, EMouseCursor::Default) << "no image: the system fallback";
}

TEST_F(VornPlayerControllerCursor, AUnitInFrontOfABuildingWinsTheTrace)
{
	// An own bunker, taller than the enemy soldier standing at its foot.
	AVornUnitBase* Bunker = Spawn(West, EVornUnitKind::Structure, -700, -700);
	// The trace runs on the client, so its copy needs the larger capsule too. With radius 250 the
	// bunker covers the soldier, who stands 100 from its centre.
	for (AVornUnitBase* Copy : {Bunker, OnClient(Bunker)}) Copy->GetCapsuleComponent()->SetCapsuleSize(250.f, 400.f);
	AVornUnitBase* Enemy = Spawn(East, EVornUnitKind::LaneCreep, -600, -700);
	ASSERT_TRUE(FramesUntil([&] { return OnClient(Enemy)->IsVisibleToLocalPlayer(); }));
	MoveMouseTo(Enemy);
	EXPECT_EQ(Kind(), EVornCursorKind::Enemy);
	FVector Ground;
	// The unit found is the client's copy, not the server's actor.
	EXPECT_EQ(ClientController()->GetUnitUnderCursor(Ground), OnClient(Enemy));
	// Away from the soldier the bunker itself is under the mouse.
	MoveMouseToWorld(-800, -700);
	// Also 100 from the bunker's centre but on the side away from the soldier.
	EXPECT_EQ(Kind(), EVornCursorKind::Ally);
}

TEST(VornCursorTable, FallbacksAndClampedHotSpots)
{
	VornCursors::ResetLoadedCursors();
	const std::pair<EVornCursorKind, EMouseCursor> Fallbacks[] = {
		{EVornCursorKind::Normal, EMouseCursor::Default},
		{EVornCursorKind::Ally, EMouseCursor::Default},
		{EVornCursorKind::Enemy, EMouseCursor::Default},
		{EVornCursorKind::Neutral, EMouseCursor::Default},
		{EVornCursorKind::AttackMove, EMouseCursor::Crosshairs},
		{EVornCursorKind::Target, EMouseCursor::Crosshairs},
		{EVornCursorKind::Invalid, EMouseCursor::SlashedCircle},
		{EVornCursorKind::Dig, EMouseCursor::Default},
		{EVornCursorKind::Interact, EMouseCursor::Hand},
		{EVornCursorKind::CameraDrag, EMouseCursor::Default},
	};
	for (const auto& [Kind, Shape] : Fallbacks) EXPECT_EQ(VornCursors::GetMouseCursorShape(Kind), Shape) << VornCursors::GetCursorName(Kind);
	// The ten kinds are numbered 0 to 9, so 10 is the first value outside; it gets an empty name
	// and the default shape instead of a read past the table.
	EXPECT_EQ(VornCursors::GetCursorName(static_cast<EVornCursorKind>(10)), "");
	EXPECT_EQ(VornCursors::GetMouseCursorShape(static_cast<EVornCursorKind>(10)), EMouseCursor::Default);

	UVornGameSettings* Settings = GetMutableDefault<UVornGameSettings>();
	Settings->HotSpotTarget = FVector2D(1.5, -0.2);
	// Each axis is held within 0 to 1 by itself: 1.5 becomes 1 and -0.2 becomes 0.
	EXPECT_EQ(VornCursors::GetHotSpot(EVornCursorKind::Target), FVector2D(1.0, 0.0));
	UVornGameSettings::StaticClass()->ResetDefaultObject();
}

TEST_F(VornPlayerControllerCursor, OnlyTheImagesFoundAreInstalledAndTheRestAreNamed)
{
	// A cursor folder holding the Normal image alone, as a .png.
	const FString Folder = "Slate/TestCursors";
	const std::filesystem::path Dir = std::filesystem::path(FPaths::ContentDir()) / Folder;
	std::filesystem::create_directories(Dir);
	// The file holds just three letters, so the test shows which files are found and installed,
	// not how an image is decoded.
	std::ofstream(Dir / "Normal.png") << "png";
	GetMutableDefault<UVornGameSettings>()->CursorFolder = Folder;
	// The session's earlier frames have already made their search, so the result must be forgotten
	// for the new folder to be looked at.
	VornCursors::ResetLoadedCursors();
	Log.Clear();
	MoveMouseToWorld(-500, -1500);
	EXPECT_TRUE(Log.Contains("Cursores: 1 de 10 em Content/" + Folder + " - Normal.png; sem imagem (cursor do sistema): Aliado, Inimigo, Neutro, "
		"AtacarMover, Mirar, Invalido, Cavar, Pegar, ArrastarCamera"));
	EXPECT_TRUE(VornCursors::IsCursorLoaded(EVornCursorKind::Normal));
	EXPECT_FALSE(VornCursors::IsCursorLoaded(EVornCursorKind::Ally));
	ASSERT_NE(Viewport->FindHardwareCursor(EMouseCursor::Default), nullptr);
	// The image is installed under the shape the kind already had, so the kind keeps returning
	// Default and the viewport supplies the picture for it.
	EXPECT_EQ(VornCursors::GetMouseCursorShape(EVornCursorKind::Normal), EMouseCursor::Default);
	// Loaded once per viewport: later frames do not search again.
	Log.Clear();
	Frames(3);
	EXPECT_FALSE(Log.Contains("Cursores:"));
}
