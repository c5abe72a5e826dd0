// Selection and commands played through the input queue: clicks, boxes, control groups, the selection's
// return to the commander and the Esc cascade, with the orders they send checked on the server.
#include "Korvandrel/Core/VornInputTestSession.h"

#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

namespace
{
	// Takes both arrays by value, so sorting touches only the copies. The order of a selection is
	// thereby ignored while its length and repeated entries still count; the Tab check compares
	// the arrays directly because there the order is the point.
	bool Same(TArray<AVornUnitBase*> A, TArray<AVornUnitBase*> B)
	{
		std::sort(A.begin(), A.end());
		std::sort(B.begin(), B.end());
		return A == B;
	}
}

// Every test starts from the same field: the commander at (-1000, -1000), three soldiers on X -700
// at Y -1300, -1000 and -700, and the commander alone selected. The box and click coordinates
// below depend on these positions.
class VornPlayerControllerSelectionInput : public FVornInputTest
{
protected:
	void SetUp() override
	{
		FVornInputTest::SetUp();
		// A failed ASSERT in the base SetUp leaves only that function, so the check is repeated
		// here before anything is spawned.
		if (HasFatalFailure()) return;
		Commander = SpawnCommander(-1000, -1000);
		for (int32 Index = 0; Index < 3; ++Index) Soldiers.push_back(Spawn(West, EVornUnitKind::SquadSoldier, -700, -1300 + 300.0 * Index));
		Tap(EKeys::F1);
		ASSERT_TRUE(Same(Selection(), {Commander}));
	}

	// Presses at one world point, drags to another, releases.
	void Box(double X1, double Y1, double X2, double Y2)
	{
		MoveMouseToWorld(X1, Y1);
		Press(EKeys::LeftMouseButton);
		MoveMouseToWorld(X2, Y2);
		Release(EKeys::LeftMouseButton);
	}

	// Reads the unit it is given, which is the object Spawn returned and not its OnClient copy. A
	// key or click therefore shows up here only after the order has crossed the network, which is
	// why callers wait with FramesUntil.
	EVornOrderType OrderOf(const AVornUnitBase* Unit) const { return Unit->GetOrderComponent()->GetCurrentOrderType(); }

	AVornUnitBase* Commander = nullptr;
	TArray<AVornUnitBase*> Soldiers;
};

TEST_F(VornPlayerControllerSelectionInput, BoxesPreferOrderTakersOverCouriersAndTheCommander)
{
	// Over the commander and the three soldiers: the soldiers.
	Box(-1200, -1500, -600, -500);
	EXPECT_TRUE(Same(Selection(), Soldiers));
	// Over the commander alone: the commander.
	Box(-1100, -1100, -900, -900);
	EXPECT_TRUE(Same(Selection(), {Commander}));

	AVornUnitBase* Courier = Spawn(West, EVornUnitKind::Drone, -1500, -1500, AVornCourierDrone::StaticClass());
	AVornUnitBase* SecondCourier = Spawn(West, EVornUnitKind::Drone, -1500, -1300, AVornCourierDrone::StaticClass());
	Box(-1600, -1600, -1400, -1200);
	EXPECT_TRUE(Same(Selection(), {Courier, SecondCourier})) << "couriers alone are selected";
	// The wider box holds both couriers and, at X -700, only the soldier at Y -1300; the next one
	// at Y -1000 and the commander lie beyond its edge at -1200.
	Box(-1600, -1600, -600, -1200);
	EXPECT_TRUE(Same(Selection(), {Soldiers[0]})) << "couriers give way to other units";
	// An empty box without Shift goes back to the commander.
	Box(-350, -1750, -250, -1650);
	EXPECT_TRUE(Same(Selection(), {Commander}));
}

TEST_F(VornPlayerControllerSelectionInput, APressBecomesABoxOnlyPastTheThresholdAndWithoutACommand)
{
	struct FCase
	{
		const char* Name;
		double Travel;
		bool bAttackMovePending;
		bool bBox;
	};
	// The threshold is exclusive: exactly 6 pixels is still a click. The attack-move row comes
	// last because the click and the empty box before it leave the commander selected, and he is
	// the one whose order is checked at the end.
	const FCase Cases[] = {
		{"6 pixels stay a click", 6.0, false, false},
		{"6.1 pixels make a box", 6.1, false, true},
		{"an attack-move keeps any press a click", 400.0, true, false},
	};
	const FVector2D Start = ScreenOf(FVector(-300, -1700, 0));
	for (const FCase& Case : Cases)
	{
		if (Case.bAttackMovePending) Tap(EKeys::A);
		MoveMouse(Start.X, Start.Y);
		Press(EKeys::LeftMouseButton);
		MoveMouse(Start.X + Case.Travel, Start.Y);
		// Asked while the button is still down, since the release ends the box whatever the travel
		// was.
		EXPECT_EQ(ClientController()->IsBoxSelecting(), Case.bBox) << Case.Name;
		Release(EKeys::LeftMouseButton);
		EXPECT_FALSE(ClientController()->IsBoxSelecting()) << Case.Name;
	}
	// The click that ended the attack-move sent it to the ground.
	ASSERT_TRUE(FramesUntil([&] { return OrderOf(Commander) == EVornOrderType::AttackMove; }));
}

TEST_F(VornPlayerControllerSelectionInput, ClicksSelectTheCommanderAUnitOrAllOfItsKind)
{
	// Clicks on one unit further apart than a double click.
	const auto Later = [&] { Frames(20); };
	// No two clicks on the same soldier may follow closely unless a double click is meant.
	// Soldiers[0] is clicked three times in this test, so Later() stands before the second and the
	// third.
	ClickUnit(Soldiers[0]);
	EXPECT_TRUE(Same(Selection(), {Soldiers[0]}));
	ClickWorld(-300, -1700);
	EXPECT_TRUE(Same(Selection(), {Commander})) << "a click on the ground";
	// Shift with only the commander selected replaces him; with soldiers selected it toggles.
	Later();
	With(EKeys::LeftShift, [&] { ClickUnit(Soldiers[0]); });
	EXPECT_TRUE(Same(Selection(), {Soldiers[0]}));
	With(EKeys::LeftShift, [&] { ClickUnit(Soldiers[1]); });
	EXPECT_TRUE(Same(Selection(), {Soldiers[0], Soldiers[1]}));
	Later();
	With(EKeys::LeftShift, [&] { ClickUnit(Soldiers[0]); });
	EXPECT_TRUE(Same(Selection(), {Soldiers[1]}));
	// A double click, or Ctrl with one click, takes every own unit of the kind on screen.
	ClickWorld(-300, -1700);
	ClickUnit(Soldiers[2]);
	// No frames are waited between these two clicks, so they count as a double click and bring in
	// the other two soldiers.
	ClickUnit(Soldiers[2]);
	EXPECT_TRUE(Same(Selection(), Soldiers));
	ClickWorld(-300, -1700);
	With(EKeys::LeftControl, [&] { ClickUnit(Soldiers[1]); });
	EXPECT_TRUE(Same(Selection(), Soldiers));
}

TEST_F(VornPlayerControllerSelectionInput, ControlGroupsAndTheCycleKey)
{
	// Y from -1400 to -900 covers the soldiers at -1300 and -1000 and leaves out the one at -700;
	// the commander at X -1000 is outside too.
	Box(-800, -1400, -600, -900);
	ASSERT_TRUE(Same(Selection(), {Soldiers[0], Soldiers[1]}));
	With(EKeys::LeftControl, [&] { Tap(EKeys::One); });
	EXPECT_TRUE(Same(Selection(), {Soldiers[0], Soldiers[1]})) << "assigning leaves the selection";
	// Back to the commander first, so that the recall has something to change.
	Tap(EKeys::F1);
	Tap(EKeys::One);
	EXPECT_TRUE(Same(Selection(), {Soldiers[0], Soldiers[1]}));
	Tap(EKeys::Two);
	EXPECT_TRUE(Same(Selection(), {Soldiers[0], Soldiers[1]})) << "an empty group changes nothing";

	// A dead member stays in the group and is skipped.
	FVornDamageInfo Kill;
	Kill.Amount = 1e6f;
	Kill.Type = EVornDamageType::Pure;
	Soldiers[0]->ReceiveDamage(Kill);
	// The kill happens on the server, while the group is recalled on the client. Without waiting
	// for the client's copy to die, the recall could still pick the soldier up.
	ASSERT_TRUE(FramesUntil([&] { return !OnClient(Soldiers[0])->IsAlive(); }));
	Tap(EKeys::F1);
	Tap(EKeys::One);
	EXPECT_TRUE(Same(Selection(), {Soldiers[1]}));
	// The size is still 2 after the recall selected one unit: dead members are passed over when
	// the group is read, not removed from it.
	EXPECT_EQ(ClientController()->ControlGroups[1].size(), 2u);

	// Tab moves the first selected unit to the end.
	With(EKeys::LeftShift, [&] { ClickUnit(Soldiers[2]); });
	const TArray<AVornUnitBase*> Before = ClientController()->GetSelectedUnits();
	ASSERT_EQ(Before.size(), 2u);
	Tap(EKeys::Tab);
	EXPECT_EQ(ClientController()->GetSelectedUnits(), (TArray<AVornUnitBase*>{Before[1], Before[0]}));
}

TEST_F(VornPlayerControllerSelectionInput, AnOrderToSoldiersReturnsTheSelectionUnlessShiftIsHeld)
{
	ClickUnit(Soldiers[0]);
	RightClickWorld(-400, -400);
	ASSERT_TRUE(FramesUntil([&] { return OrderOf(Soldiers[0]) == EVornOrderType::Move; }));
	EXPECT_EQ(OrderOf(Commander), EVornOrderType::HoldPosition) << "only the selection obeys";
	// The order has already reached the server and the soldier is still selected, so the return is
	// delayed and does not happen with the click itself.
	EXPECT_TRUE(Same(Selection(), {Soldiers[0]}));
	ASSERT_TRUE(FramesUntil([&] { return Same(Selection(), {Commander}); }, 1.f));
	EXPECT_TRUE(Log.Contains("Selecao: volta ao Comandante (depois da ordem)"));

	ClickUnit(Soldiers[1]);
	Press(EKeys::LeftShift);
	RightClickWorld(-400, -600);
	// Long enough for the delayed return to have come if Shift did not hold it back.
	Frames(60);
	EXPECT_TRUE(Same(Selection(), {Soldiers[1]})) << "Shift keeps the soldier selected";
	Release(EKeys::LeftShift);
	// The limit is much shorter than the 1.f above: the return was already due and waits only for
	// the key.
	EXPECT_TRUE(FramesUntil([&] { return Same(Selection(), {Commander}); }, 0.2f));
}

TEST_F(VornPlayerControllerSelectionInput, CommandKeysReachTheServer)
{
	RightClickWorld(-700, -700);
	ASSERT_TRUE(FramesUntil([&] { return OrderOf(Commander) == EVornOrderType::Move; }));
	// The click passes through the screen on its way to a ground point, so the target is compared
	// with a tolerance of 30.
	EXPECT_NEAR(Commander->GetOrderComponent()->GetCurrentOrder().TargetLocation.X, -700, 30);

	// Hold with Shift is queued; Stop with Shift still replaces everything.
	With(EKeys::LeftShift, [&] { Tap(EKeys::H); });
	ASSERT_TRUE(FramesUntil([&] { return !Commander->GetOrderComponent()->GetOrderQueue().empty(); }));
	EXPECT_EQ(Commander->GetOrderComponent()->GetOrderQueue().back().Type, EVornOrderType::HoldPosition);
	With(EKeys::LeftShift, [&] { Tap(EKeys::S); });
	ASSERT_TRUE(FramesUntil([&] { return OrderOf(Commander) != EVornOrderType::Move; }));
	EXPECT_TRUE(Commander->GetOrderComponent()->GetOrderQueue().empty());

	// Move without attacking: M, then a click on the ground.
	Tap(EKeys::M);
	EXPECT_EQ(ClientController()->GetPendingCommand(), EVornPendingCommand::MoveNoAttack);
	ClickWorld(-600, -1200);
	EXPECT_EQ(ClientController()->GetPendingCommand(), EVornPendingCommand::None);
	ASSERT_TRUE(FramesUntil([&] { return OrderOf(Commander) == EVornOrderType::MoveNoAttack; }));

	// A right click with a command pending only cancels it.
	Tap(EKeys::A);
	RightClickWorld(-900, -1600);
	EXPECT_EQ(ClientController()->GetPendingCommand(), EVornPendingCommand::None);
	// Gives an order sent by mistake time to arrive; a Move from the right click would replace the
	// MoveNoAttack checked next.
	Frames(10);
	EXPECT_EQ(OrderOf(Commander), EVornOrderType::MoveNoAttack);
}

TEST_F(VornPlayerControllerSelectionInput, AttackMoveSnapsToTheEnemyNearTheClickForTheCommanderAlone)
{
	AVornUnitBase* Enemy = Spawn(East, EVornUnitKind::LaneCreep, -1000, -700);
	// The snap can only find an enemy the client sees, so the click waits for the creep to become
	// visible.
	ASSERT_TRUE(FramesUntil([&] { return OnClient(Enemy)->IsVisibleToLocalPlayer(); }));
	Tap(EKeys::A);
	EXPECT_EQ(ClientController()->GetPendingCommand(), EVornPendingCommand::AttackMove);
	// The click lands on the ground 150 units from the creep at Y -700, and the order still
	// becomes an Attack on it.
	ClickWorld(-1000, -550);
	ASSERT_TRUE(FramesUntil([&] { return OrderOf(Commander) == EVornOrderType::Attack; }));
	EXPECT_EQ(Commander->GetOrderComponent()->GetCurrentTarget(), Enemy);
	EXPECT_TRUE(Log.Contains("perto do clique"));

	// With a soldier ordered instead the click is a plain attack-move.
	ClickUnit(Soldiers[0]);
	Tap(EKeys::A);
	ClickWorld(-1000, -550);
	ASSERT_TRUE(FramesUntil([&] { return OrderOf(Soldiers[0]) == EVornOrderType::AttackMove; }));
}

TEST_F(VornPlayerControllerSelectionInput, EscDropsACommandThenASelectionThenTheShopThenOpensTheMenu)
{
	AVornPlayerController* Controller = ClientController();
	AVornUnitBase* Enemy = Spawn(East, EVornUnitKind::LaneCreep, -1000, -800);
	ASSERT_TRUE(FramesUntil([&] { return OnClient(Enemy)->IsVisibleToLocalPlayer(); }));
	struct FCase
	{
		const char* Name;
		std::function<void()> Prepare;
		bool bCommanderAfter;
		bool bMenuAfter;
		bool bShopAfter;
	};
	// Each row prepares one state and then presses Esc once. The inspected enemy is the row where
	// one press does two things, returning the selection and opening the menu, unlike the selected
	// soldier, which uses the press up.
	const FCase Cases[] = {
		{"a pending attack-move is only cancelled", [&] { Tap(EKeys::A); }, true, false, false},
		{"a soldier selection returns to the commander", [&] { ClickUnit(Soldiers[0]); }, true, false, false},
		{"an inspected enemy returns and opens the menu", [&] { ClickUnit(Enemy); }, true, true, false},
		{"the open shop closes", [&] { Tap(EKeys::F9); }, true, false, false},
		{"the commander alone opens the menu", [] {}, true, true, false},
	};
	for (const FCase& Case : Cases)
	{
		// Rows that open the menu leave it open, so it is closed by hand before the next one.
		// Selection, pending command and shop need no reset, because every row ends with the
		// commander selected, no command and the shop closed.
		Controller->bGameMenuOpen = false;
		Case.Prepare();
		Tap(EKeys::Escape);
		EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::None) << Case.Name;
		EXPECT_EQ(Same(Selection(), {Commander}), Case.bCommanderAfter) << Case.Name;
		EXPECT_EQ(Controller->IsGameMenuOpen(), Case.bMenuAfter) << Case.Name;
		EXPECT_EQ(Controller->IsShopOpen(), Case.bShopAfter) << Case.Name;
	}
}
