// The console commands that stand for clicks and keys, typed on a client joined over loopback: right and
// attack clicks, trench lines, turret focus and the squad's mode take effect on the server's units; the
// selection forms, the range rings and the quick-cast option change what the client holds; bad lines
// answer with their usage and change nothing; the tutorial's locks stop selling and digging.
#include "Korvandrel/Core/VornInputTestSession.h"

#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornHandIKInstance.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <algorithm>

namespace
{
	// Drives the match by typing console lines at a client controller, then checks two places:
	// what the client holds is read right after the line, while what the server holds is polled
	// with FramesUntil, because the call has to cross the loopback first. Units named in the
	// checks are the server's, and OnClient gives their copies where a logged name or a client
	// value is needed. Log keeps growing through a test, so the table loops clear it before each
	// row. The last two tests use a local world instead, with no client and server to keep apart.
	// Selections are compared as sets: this helper sorts its own copies, so order does not count
	// but a duplicate does.
	bool Same(TArray<AVornUnitBase*> A, TArray<AVornUnitBase*> B)
	{
		std::sort(A.begin(), A.end());
		std::sort(B.begin(), B.end());
		return A == B;
	}

	// Returns the order by value, so a snapshot taken before some commands can still be compared
	// after later frames have run.
	FVornOrder CurrentOrder(const AVornUnitBase* Unit) { return Unit->GetOrderComponent()->GetCurrentOrder(); }

	// X and Y may each be off by less than 1 and Z is not looked at: for a target X of -1000,
	// -999.5 matches and -999 does not.
	bool IsOrderedTo(const AVornUnitBase* Unit, EVornOrderType Type, double X, double Y)
	{
		const FVornOrder Order = CurrentOrder(Unit);
		return Order.Type == Type && FMath::Abs(Order.TargetLocation.X - X) < 1.0 && FMath::Abs(Order.TargetLocation.Y - Y) < 1.0;
	}
}

class VornPlayerControllerConsoleClicks : public FVornInputTest
{
protected:
	// ConsoleCommand must return true even for a line with bad arguments, since the usage tests
	// type through here too. The single frame is enough for client state; callers wait on their
	// own for anything the server has to do.
	void Type(const FString& Line)
	{
		EXPECT_TRUE(ClientController()->ConsoleCommand(Line)) << Line;
		Frame();
	}

	// A squad soldier of the West player, in the player's squad and the commander's squad component.
	AVornUnitBase* SpawnSoldier(AVornUnitBase* Commander, double X, double Y)
	{
		AVornUnitBase* Soldier = Spawn(West, EVornUnitKind::SquadSoldier, X, Y);
		ServerPlayer(West)->AddSquadMember(Soldier);
		// A Commander that is not an AVornCommander, or has no squad component, is passed over
		// without a failure, and the soldier is then in the player's squad alone.
		if (const AVornCommander* Leader = Cast<AVornCommander>(Commander))
			if (UVornSquadComponent* Squad = Leader->GetSquadComponent()) Squad->AddSoldier(Soldier);
		// The client must know its squad before a command that picks soldiers is typed. Sizes are
		// compared, so a second call waits for two members. This is an EXPECT because ASSERT
		// macros need a function that returns void.
		EXPECT_TRUE(FramesUntil([&] { return ClientController()->GetVornPlayerState()->GetSquad().size() == ServerPlayer(West)->GetSquad().size(); }));
		return Soldier;
	}
};

TEST_F(VornPlayerControllerConsoleClicks, RightAndAttackClicksOrderTheServersUnits)
{
	AVornUnitBase* Commander = SpawnCommander(-1000, -1000);
	AVornUnitBase* Enemy = Spawn(East, EVornUnitKind::LaneCreep, -600, -1000);
	AVornUnitBase* Soldier = SpawnSoldier(Commander, -1000, -1300);
	Type("VornSelect comandante");

	Type("VornRightClick -1000 1000");
	// The point lies 2000 from the commander and farther still from the other two units, so the
	// click meets bare ground and becomes a move.
	ASSERT_TRUE(FramesUntil([&] { return IsOrderedTo(Commander, EVornOrderType::Move, -1000, 1000); }));
	// The line is logged by the client that ran the command, so the name expected in it is that of
	// the client's copy.
	EXPECT_TRUE(Log.Contains("VornRightClick (-1000, 1000) em chao: " + OnClient(Commander)->GetName()));

	// Within 60 of the creep: the creep is attacked, after the walk.
	Type("VornAttackClick -640 -990 SHIFT");
	// The click is 40 off in X and 10 in Y, about 41 from the creep at (-600, -1000). SHIFT, here
	// in capitals, asks for queueing, so the wait is on the queue and not on the current order.
	ASSERT_TRUE(FramesUntil([&] { return !Commander->GetOrderComponent()->GetOrderQueue().empty(); }));
	const FVornOrder Queued = Commander->GetOrderComponent()->GetOrderQueue().back();
	EXPECT_EQ(Queued.Type, EVornOrderType::Attack);
	EXPECT_EQ(Queued.TargetActor.Get(), Enemy);
	EXPECT_EQ(CurrentOrder(Commander).Type, EVornOrderType::Move) << "queued behind the walk";
	EXPECT_TRUE(Log.Contains("VornAttackClick (-640, -990) em " + OnClient(Enemy)->GetName()));

	// Within 150 of the creep, not queued: the attack replaces the walk.
	Type("VornRightClick -700 -950 0 0");
	// This point is 100 off in X and 50 in Y, about 112 from the creep: outside the 60 of the
	// attack click above but inside 150. The two zeros are Shift and Alt, both off.
	ASSERT_TRUE(FramesUntil([&] { return CurrentOrder(Commander).Type == EVornOrderType::Attack; }));
	EXPECT_EQ(CurrentOrder(Commander).TargetActor.Get(), Enemy);
	// Without Shift the earlier queue goes as well; the attack queued behind the walk must not
	// remain behind the new one.
	EXPECT_TRUE(Commander->GetOrderComponent()->GetOrderQueue().empty());

	// Alt sends the squad and leaves the commander at his attack.
	Type("VornRightClick -1400 -1400 0 1");
	// The commander alone is selected, yet with Alt set to 1 the soldier gets the move although no
	// line selected him.
	ASSERT_TRUE(FramesUntil([&] { return IsOrderedTo(Soldier, EVornOrderType::Move, -1400, -1400); }));
	// Read after the soldier's order has arrived, so the click has already been handled on the
	// server and would show here if it had touched the commander.
	EXPECT_EQ(CurrentOrder(Commander).Type, EVornOrderType::Attack);
	EXPECT_TRUE(Log.Contains("VornRightClick (-1400, -1400) Alt em chao: esquadrao"));
}

TEST_F(VornPlayerControllerConsoleClicks, DigTurretFocusAndSquadModeReachTheServer)
{
	AVornPlayerState* Player = ServerPlayer(West);
	AVornUnitBase* Commander = Spawn(West, EVornUnitKind::Commander, -1500, -1500, AVornCommanderEngineer::StaticClass());
	Player->SetCommander(Commander);
	// SetCommander runs on the server. The selection typed next works on the client's commander,
	// so the client has to know him first.
	ASSERT_TRUE(FramesUntil([&] { return ClientController()->GetCommander() == OnClient(Commander); }));
	Type("VornSelect comandante");

	Type("VornDig -1400 -1500 -1150 -1500");
	ASSERT_TRUE(FramesUntil([&] { return CurrentOrder(Commander).Type == EVornOrderType::Dig; }));
	EXPECT_TRUE(Log.Contains("VornDig: (-1400, -1500) -> (-1150, -1500), selecao de 1 unidade(s)"));
	// The line runs 250 units along X at a constant Y, and two segments are expected to cover it.
	EXPECT_TRUE(Log.Contains("Trincheira: 2 segmento(s) criado(s) para"));

	// The turret ability learnt and one turret standing: the focus names the enemy nearest the point.
	ASSERT_TRUE(Player->LevelUpAbility(2));
	AVornTurret* Turret = Cast<AVornTurret>(AVornGameMode::SpawnUnit(Session->GetServerWorld(), AVornTurret::StaticClass(),
		FTransform(FVector(-1500, -1100, 100)), EVornTeam::West, Player, 1));
	ASSERT_NE(Turret, nullptr);
	// Takes the turret out of the relevancy check, so the client gets its copy wherever its view
	// happens to be.
	Turret->bAlwaysRelevant = true;
	Turret->InitDeployed(300.f, 60.f);
	// Measured from the focus point (-1200, -1150), this creep is about 158 away and the next one,
	// at (-1300, -800), about 364, so a choice by distance has one clear answer.
	AVornUnitBase* Near = Spawn(East, EVornUnitKind::LaneCreep, -1350, -1100);
	Spawn(East, EVornUnitKind::LaneCreep, -1300, -800);
	// The command counts turrets on the client, so typing it before the turret has arrived there
	// would find none to focus.
	ASSERT_TRUE(FramesUntil([&] { return OnClient(Turret) && ClientController()->GetOwnTurrets().size() == 1; }));
	Type("VornTurretFocus -1200 -1150");
	ASSERT_TRUE(FramesUntil([&] { return Turret->GetFocusedTarget() == Near; }));
	EXPECT_TRUE(Log.Contains("VornTurretFocus: " + OnClient(Near)->GetName() + " (1 torreta(s))"));

	// A mode for the squad brings a temporary selection back to the commander.
	AVornUnitBase* Soldier = SpawnSoldier(Commander, -1600, -1400);
	UVornSquadComponent* Squad = Cast<AVornCommander>(Commander)->GetSquadComponent();
	ASSERT_NE(Squad, nullptr);
	Type("VornSelect soldado");
	// Shows that the selection has really left the commander; otherwise the check after the mode
	// command would pass without anything having been brought back.
	ASSERT_TRUE(Same(Selection(), {Soldier}));
	Type("VornSquadMode DEFENSIVO");
	// The mode is read from the server's squad component. The word is typed in capitals here and
	// in small letters below, and both must be understood.
	ASSERT_TRUE(FramesUntil([&] { return Squad->GetMode(Soldier) == EVornSquadMode::Defensive; }));
	EXPECT_TRUE(Same(Selection(), {Commander}));
	EXPECT_TRUE(Log.Contains("VornSquadMode: DEFENSIVO"));
	Type("VornSquadMode escolta");
	// Starting from Defensive makes this a visible change, whatever mode the soldier had when he
	// joined.
	EXPECT_TRUE(FramesUntil([&] { return Squad->GetMode(Soldier) == EVornSquadMode::Escort; }));
}

TEST_F(VornPlayerControllerConsoleClicks, SelectionFormsRangeRingsAndQuickCast)
{
	AVornUnitBase* Commander = SpawnCommander(-1000, -1000);
	// Elements of a braced list are evaluated left to right, so Soldiers[0] is surely the one at
	// (-700, -1300), which the rows below rely on.
	const TArray<AVornUnitBase*> Soldiers = {SpawnSoldier(Commander, -700, -1300), SpawnSoldier(Commander, -700, -700)};
	AVornUnitBase* Courier = Spawn(West, EVornUnitKind::Drone, -1500, -1500, AVornCourierDrone::StaticClass());
	struct Case
	{
		// Logged is a fragment looked for anywhere in the log, so the unit names that follow it
		// need not be spelled out.
		const char* Line;
		TArray<AVornUnitBase*> Selected;
		const char* Logged;
	};
	// The rows run in order on one client, each starting from the selection the last one left. The
	// first box spans X -1600 to -600 and Y -1600 to -1000: it holds the courier and the first
	// soldier, the commander sits on its edge at Y -1000 and the second soldier at Y -700 is
	// outside. Since order takers go first, the soldier alone is selected. The second box holds
	// just the courier, so he is taken.
	const Case Cases[] = {
		{"VornSelect ESQUADRAO", Soldiers, "(temporaria: 2)"},
		{"VornSelect drone", {Courier}, "VornSelect drone: selecao = "},
		{"VornSelect soldado", {Soldiers[0]}, "(temporaria: 1)"},
		{"VornSelect ponto -640 -700", {Soldiers[1]}, "VornSelect ponto: selecao = "},
		// No unit there: a click on the ground.
		{"VornSelect ponto 0 0", {Commander}, "(temporaria: 0)"},
		// Order takers before couriers, the commander out of the strict inside.
		{"VornSelect caixa -1600 -1600 -600 -1000", {Soldiers[0]}, "VornSelect caixa: selecao = "},
		{"VornSelect caixa -1600 -1600 -1400 -1400", {Courier}, "VornSelect caixa: selecao = "},
		{"VornSelect comandante", {Commander}, "VornSelect comandante: selecao = "},
	};
	for (const Case& C : Cases)
	{
		// Both box rows expect the same text, so without the clear the second could pass on the
		// first one's line.
		Log.Clear();
		Type(C.Line);
		// No wait is needed: the selection belongs to the client and has changed by the end of the
		// typed frame.
		EXPECT_TRUE(Same(Selection(), C.Selected)) << C.Line;
		EXPECT_TRUE(Log.Contains(C.Logged)) << C.Line;
	}

	Type("VornShowRange 1");
	// The same query the range key answers to is now true with no key pressed.
	EXPECT_TRUE(ClientController()->IsShowRangeHeld());
	EXPECT_TRUE(Log.Contains("Alcance: aneis sempre"));
	Type("VornShowRange 0");
	EXPECT_FALSE(ClientController()->IsShowRangeHeld());
	EXPECT_TRUE(Log.Contains("Alcance: aneis so com o X"));

	// The mode is kept within 0..2 and saved in the player's settings.
	Type("VornQuickCast 7");
	// 7 is above the range and becomes 2.
	EXPECT_TRUE(Log.Contains("Interface: lancamento de habilidade 2"));
	// Drops the values held in memory, so the next read has to come from the saved settings.
	// Without this the check would pass even if nothing had been saved.
	VornInterfaceOptions::ForgetCachedOptions();
	EXPECT_EQ(VornInterfaceOptions::GetQuickCast(), 2);
	Type("VornQuickCast -4");
	// -4 is raised to 0, and as 2 was stored just before, this cannot be a value left untouched.
	EXPECT_EQ(VornInterfaceOptions::GetQuickCast(), 0);
}

TEST_F(VornPlayerControllerConsoleClicks, TypedKeysArmAndReleaseTheQuickCastAtTheCursor)
{
	AVornUnitBase* Medic = Spawn(West, EVornUnitKind::Commander, -1000, -1000, AVornCommanderMedic::StaticClass());
	ServerPlayer(West)->SetCommander(Medic);
	ASSERT_TRUE(FramesUntil([&] { return ClientController()->GetCommander() == OnClient(Medic); }));
	// The target of the cast; he is spawned directly because he needs no place in the squad.
	AVornUnitBase* Soldier = Spawn(West, EVornUnitKind::SquadSoldier, -1000, -800);
	Type("VornSelect comandante");
	Type("VornLevelUp 0");
	// Whether a press arms the ability is decided on the client, so the new level must have
	// arrived there first.
	ASSERT_TRUE(FramesUntil([&] { return OnClient(Medic)->GetAbilityLevel(0) == 1; }));
	AVornPlayerController* Controller = ClientController();

	// An inventory slot without an item arms nothing.
	Type("VornPress 12");
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::None);
	EXPECT_TRUE(Log.Contains("VornPress: slot 12"));

	// With mode 2 the cast waits for the release. The mouse is put on the soldier before the
	// press, as the cast takes its target from the cursor.
	Type("VornQuickCast 2");
	MoveMouseTo(Soldier);
	Type("VornPress 0");
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::Ability) << "on release: the press only aims";
	Type("VornRelease 1");
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::Ability) << "another slot's release does nothing";
	Type("VornRelease 0");
	// Releasing the armed slot clears the pending command on the client at once; the order it sent
	// appears on the server some frames later.
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::None);
	EXPECT_TRUE(Log.Contains("VornRelease: slot 0"));
	ASSERT_TRUE(FramesUntil([&] { return CurrentOrder(Medic).Type == EVornOrderType::CastAbility; }));
	EXPECT_EQ(CurrentOrder(Medic).TargetActor.Get(), Soldier);
}

TEST_F(VornPlayerControllerConsoleClicks, BadLinesAnswerWithTheUsageAndChangeNothing)
{
	AVornUnitBase* Commander = SpawnCommander(-1000, -1000);
	AVornUnitBase* Soldier = SpawnSoldier(Commander, -700, -1000);
	Type("VornSelect comandante");
	const FVornOrder Before = CurrentOrder(Commander);
	struct Case
	{
		const char* Line;
		const char* Answer;
	};
	// The rows cover too few and too many arguments, words where a number is due, and values that
	// parse but do not fit: inf is no usable coordinate and 1.5 is no slot. An unknown squad mode
	// or selection form gets a reply listing the valid words.
	const Case Cases[] = {
		{"VornRightClick 1", "Uso: VornRightClick <X> <Y> [Shift 0|1] [Alt 0|1]"},
		{"VornRightClick 1 2 0 1 1", "Uso: VornRightClick"},
		{"VornRightClick 1 2 sim", "Uso: VornRightClick"},
		{"VornAttackClick -700", "Uso: VornAttackClick <X> <Y> [shift]"},
		{"VornAttackClick 1 2 shift agora", "Uso: VornAttackClick"},
		{"VornDig 1 2 3", "Uso: VornDig <X1> <Y1> <X2> <Y2>"},
		{"VornDig 1 2 3 inf", "Uso: VornDig"},
		{"VornTurretFocus x 0", "Uso: VornTurretFocus <X> <Y>"},
		{"VornPress", "Uso: VornPress <slot>"},
		{"VornRelease 1 2", "Uso: VornRelease <slot>"},
		{"VornSell 1.5", "Uso: VornSell <slot do inventario>"},
		{"VornSquadMode", "Uso: VornSquadMode <escolta|defensivo>"},
		{"VornSquadMode livre", "VornSquadMode: use escolta (Ctrl+F2) ou defensivo (Ctrl+D)"},
		{"VornShowRange sim", "Uso: VornShowRange <0|1>"},
		{"VornQuickCast", "Uso: VornQuickCast <0|1|2>"},
		{"VornSelect ponto 1", "VornSelect: use comandante | esquadrao | drone | soldado | ponto X Y | caixa X1 Y1 X2 Y2"},
		{"VornSelect soldado 1 2", "VornSelect: use comandante"},
	};
	for (const Case& C : Cases)
	{
		Log.Clear();
		Type(C.Line);
		EXPECT_TRUE(Log.Contains(C.Answer)) << C.Line;
		// The commander was selected before the loop, so a selection row that acted despite its
		// error would show here.
		EXPECT_TRUE(Same(Selection(), {Commander})) << C.Line;
		EXPECT_FALSE(ClientController()->bAlwaysShowRange) << C.Line;
		EXPECT_EQ(VornInterfaceOptions::GetQuickCast(), 0) << C.Line;
	}
	// That something did not happen cannot be waited for, so a few frames give a wrongly sent call
	// time to reach the server before its state is read.
	Frames(5);
	EXPECT_EQ(CurrentOrder(Commander).Type, Before.Type);
	EXPECT_EQ(CurrentOrder(Commander).TargetLocation, Before.TargetLocation);
	EXPECT_EQ(CurrentOrder(Soldier).Type, EVornOrderType::HoldPosition);
	// The server's controller counts item requests in this window, as the unlocked sale in the
	// tutorial test shows, so 0 means that none arrived.
	EXPECT_EQ(ServerController(West)->ItemWindow.Count, 0) << "no sale was asked for";
}

// The player's own machine: the tutorial's locks stop the commands before any call.
class VornPlayerControllerConsoleLocal : public FVornTestWorld
{
};

TEST_F(VornPlayerControllerConsoleLocal, TutorialLocksStopSellingAndDigging)
{
	// Standalone makes this controller the authority as well, so results can be read straight
	// after ConsoleCommand without running frames.
	CreateTestWorld(NM_Standalone, AVornTutorialGameMode::StaticClass());
	AVornTutorialGameMode* Tutorial = Cast<AVornTutorialGameMode>(GameMode);
	ASSERT_NE(Tutorial, nullptr);
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Player->GetVornPlayerState());
	Player->GetVornPlayerState()->SetCommander(Commander);
	const EVornOrderType Before = Commander->GetOrderComponent()->GetCurrentOrderType();
	struct Case
	{
		const char* Line;
		EVornTutorialFeature Locked;
		const char* Shown;
	};
	// Selling appears twice because either lock is enough to stop it, each with its own message.
	const Case Cases[] = {
		{"VornSell 0", EVornTutorialFeature::Items, "Itens: disponiveis mais adiante no tutorial"},
		{"VornSell 0", EVornTutorialFeature::Shop, "Loja: disponivel mais adiante no tutorial"},
		{"VornDig 0 0 300 0", EVornTutorialFeature::Dig, "Trincheira: disponivel mais adiante no tutorial"},
	};
	for (const Case& C : Cases)
	{
		// Starts from no locks, so the row's own lock is the one that answers; with Items still
		// locked, the Shop row could show the wrong text.
		Tutorial->FeatureLockMask = 0;
		Tutorial->SetFeatureLocked(C.Locked, true);
		// Emptied so that a message from the row before cannot stand in for this one.
		Player->CenterMessageText.clear();
		EXPECT_TRUE(Player->ConsoleCommand(C.Line)) << C.Line;
		EXPECT_EQ(Player->CenterMessageText, C.Shown) << C.Line;
		EXPECT_EQ(Player->ItemWindow.Count, 0) << C.Line;
		EXPECT_EQ(Commander->GetOrderComponent()->GetCurrentOrderType(), Before) << C.Line;
	}
	Tutorial->FeatureLockMask = 0;
	// The counterpart of the rows above: the same line now raises the count to 1, which shows that
	// the zeros came from the locks and not from a counter that does not move.
	Player->ConsoleCommand("VornSell 0");
	EXPECT_EQ(Player->ItemWindow.Count, 1) << "unlocked, the sale reaches the server";
}

TEST_F(VornPlayerControllerConsoleLocal, WhereReportsTheSupportHandOnlyWithItsSolver)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Player->GetVornPlayerState());
	Player->GetVornPlayerState()->SetCommander(Commander);
	// The commander has no hand solver yet. The abilities line must appear while the hand line
	// does not, so the absence is not just a silent command.
	Player->ConsoleCommand("VornWhere");
	EXPECT_TRUE(Log.Contains("VornWhere: habilidades"));
	EXPECT_FALSE(Log.Contains("VornWhere: mao de apoio"));

	UVornHandIKInstance* Hand = NewObject<UVornHandIKInstance>(Commander);
	Hand->IKAlpha = 1.f;
	// The applied weight is the product of the two factors: 1 requested times 0 from the sequence
	// gives the 0.00 expected below.
	Hand->PoseWeight = 0.f;
	Commander->SupportHandIK = Hand;
	Player->ConsoleCommand("VornWhere");
	EXPECT_TRUE(Log.Contains("VornWhere: mao de apoio no fuzil a 0.0 da pega na animacao e "));
	EXPECT_TRUE(Log.Contains(", peso aplicado 0.00 (pedido 1 x sequencia 0)"));
}
