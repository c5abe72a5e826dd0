// The match controller's console commands and the client's start-up script: lines with bad arguments
// change nothing and say how to use the command; a script types its commands at their times; and a client
// that only types commands plays against a bot with its actions taking effect on the server.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

// Types console commands at a player controller and checks the order, camera, selection and log
// that result. The fixture gives one local player a commander and a camera pawn, so most results
// can be read as soon as ConsoleCommand returns; the script test has to advance the world's clock
// instead. The last test stands apart: it builds a network session, lets the start-up script do
// all the typing on the client and reads the effects from the server's controller. Script and quit
// time are read from the shared default settings object, so they must be set before the time they
// act in.
class VornPlayerControllerConsole : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		// The base comes first because it provides the world that the player, the commander and
		// the pawn are created in.
		FVornTestWorld::SetUp();
		Player = AddPlayer("Ana", EVornTeam::West);
		Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0.0, 0.0, 0.0), Player->GetVornPlayerState());
		Player->GetVornPlayerState()->SetCommander(Commander);
		// VornCamera moves this pawn, and its location is what the camera check reads.
		Pawn = World->SpawnActor<AVornCameraPawn>();
		Player->Possess(Pawn);
	}

	EVornOrderType CommanderOrder() const { return Commander->GetOrderComponent()->GetCurrentOrderType(); }

	AVornPlayerController* Player = nullptr;
	AVornUnitBase* Commander = nullptr;
	AVornCameraPawn* Pawn = nullptr;
};

TEST_F(VornPlayerControllerConsole, BadArgumentsAnswerWithTheUsageAndChangeNothing)
{
	const EVornOrderType Before = CommanderOrder();
	struct Case
	{
		const char* Line;
		const char* Answer;
	};
	// Some rows look like numbers and must still be refused: nan is no coordinate, 1.5 is no whole
	// slot and 99999999999 is above 2147483647, the largest int32. The unknown order type is
	// echoed in its reply.
	const Case Cases[] = {
		{"VornOrder move", "Uso: VornOrder <Move|MoveNoAttack|AttackMove|Stop|Hold> <X> <Y>"},
		{"VornOrder move 1 2 3", "Uso: VornOrder"},
		{"VornOrder move x 2", "Uso: VornOrder"},
		{"VornOrder move nan 2", "Uso: VornOrder"},
		{"VornOrder run 0 0", "VornOrder: tipo desconhecido 'run' (Move, MoveNoAttack, AttackMove, Stop, Hold)"},
		{"VornCast 1.5 0 0", "Uso: VornCast <slot> <X> <Y>"},
		{"VornCast 99999999999 0 0", "Uso: VornCast"},
		{"VornCameraLock", "Uso: VornCameraLock <0|1>"},
		{"VornWhere now", "Uso: VornWhere"},
		{"VornSelect caixa 0 0", "VornSelect: use comandante"},
		{"VornSelect tudo", "VornSelect: use comandante"},
	};
	for (const Case& C : Cases)
	{
		Log.Clear();
		EXPECT_TRUE(Player->ConsoleCommand(C.Line)) << C.Line;
		EXPECT_TRUE(Log.Contains(C.Answer)) << C.Line;
		EXPECT_EQ(CommanderOrder(), Before) << C.Line;
		// Catches a VornCameraLock without an argument that would act as a toggle.
		EXPECT_FALSE(Player->IsCameraLocked()) << C.Line;
	}
	// The return value tells whether the command exists, not whether it worked: the bad lines
	// above return true, an unknown name returns false.
	EXPECT_FALSE(Player->ConsoleCommand("VornNaoExiste 1"));
}

TEST_F(VornPlayerControllerConsole, CommandsActWithTheirArguments)
{
	// Neither the command's name nor the order type depends on case, and the reply repeats the
	// type as it was typed.
	EXPECT_TRUE(Player->ConsoleCommand("vornorder MOVE 1000 2000"));
	EXPECT_EQ(CommanderOrder(), EVornOrderType::Move);
	EXPECT_EQ(Commander->GetOrderComponent()->GetCurrentOrder().TargetLocation, FVector(1000.0, 2000.0, 0.0));
	EXPECT_TRUE(Log.Contains("VornOrder: MOVE para"));

	Player->ConsoleCommand("VornCameraLock 1");
	EXPECT_TRUE(Player->IsCameraLocked());
	// The lock is switched on first so that the move can be seen to release it.
	Player->ConsoleCommand("VornCamera -300 450");
	EXPECT_FALSE(Player->IsCameraLocked());
	EXPECT_DOUBLE_EQ(Pawn->GetActorLocation().X, -300.0);
	EXPECT_DOUBLE_EQ(Pawn->GetActorLocation().Y, 450.0);

	// Strictly inside the square, whatever the corner order.
	AVornUnitBase* Inside = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-250.0, 250.0, 0.0), Player->GetVornPlayerState());
	// The box runs from (0, 0) to (-500, 500), its corners given from high X to low. This soldier
	// has X exactly -500 and is left out, as is the commander on the corner at (0, 0); X -250, Y
	// 250 is inside.
	AVornUnitBase* OnEdge = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-500.0, 250.0, 0.0), Player->GetVornPlayerState());
	Player->ConsoleCommand("VornSelect caixa 0 0 -500 500");
	const TArray<AVornUnitBase*> Selected = Player->GetSelectedUnits();
	EXPECT_NE(std::find(Selected.begin(), Selected.end(), Inside), Selected.end());
	EXPECT_EQ(std::find(Selected.begin(), Selected.end(), OnEdge), Selected.end());
	EXPECT_EQ(std::find(Selected.begin(), Selected.end(), Commander), Selected.end());
	Player->ConsoleCommand("VornSelect COMANDANTE");
	EXPECT_EQ(Player->GetSelectedUnits(), TArray<AVornUnitBase*>{Commander});

	Player->ConsoleCommand("VornCast 0 0 0");
	EXPECT_TRUE(Log.Contains("VornCast: sem habilidade no slot 0"));
	Player->ConsoleCommand("VornWhere");
	EXPECT_TRUE(Log.Contains("VornWhere: habilidades Q W E R P D F = 0 0 0 0 0 0 0"));
}

TEST_F(VornPlayerControllerConsole, StartupScriptTypesItsCommandsOnItsClock)
{
	// Entries are split at the bars and trimmed, and empty ones are skipped. @ gives a time in
	// seconds and # a step; an entry with neither runs at 2 s. Order in the text does not matter:
	// @5 stands before @3 but runs after it. A lone @7 is typed as a command at 2 s, while a lone
	// #2 is reported and dropped.
	Settings()->DebugStartupConsoleCommand = " VornCameraLock 1 | @5 VornWhere |@3 VornCamera 0 0|| #0 VornCameraLock 0 | #2 | @7 ";
	Settings()->DebugAutoQuitSeconds = 6.f;
	// Steps of 0.125 s are exact in binary, so 1.875 plus one step is exactly 2 and the boundary
	// is met without rounding.
	Advance(1.875, 0.125f);
	EXPECT_FALSE(Log.Contains("Comando de console automatico"));
	Advance(0.125, 0.125f);
	EXPECT_TRUE(Log.Contains("Comando de console automatico (2 s): VornCameraLock 1"));
	EXPECT_TRUE(Log.Contains("Comando de console automatico (2 s): @7"));
	EXPECT_TRUE(Log.Contains("Comando de console automatico (passo 0, 2 s): VornCameraLock 0"));
	EXPECT_TRUE(Log.Contains("Script de console: entrada de passo sem comando ignorada: '#2'"));
	EXPECT_FALSE(Log.Contains("VornWhere:"));
	Advance(1.0, 0.125f);
	EXPECT_TRUE(Log.Contains("Comando de console automatico (3 s): VornCamera 0 0"));
	Advance(2.0, 0.125f);
	EXPECT_TRUE(Log.Contains("Comando de console automatico (5 s): VornWhere"));
	EXPECT_TRUE(Log.Contains("VornWhere: "));
	EXPECT_FALSE(Log.Contains("Saida automatica"));
	Advance(1.0, 0.125f);
	EXPECT_TRUE(Log.Contains("Saida automatica apos 6 s"));
	EXPECT_FALSE(Log.Contains("Captura de tela automatica"));
	// Two commands at 2 s, one for step 0, one at 3 s and one at 5 s make five; the ignored #2 is
	// not counted.
	EXPECT_EQ(Log.Count("Comando de console automatico"), 5);
}

// ---- A scripted client against a bot over the network -------------------------------------------------------

TEST(VornScriptedClientMatch, TypedCommandsMoveBuyLevelAndCastOnTheServer)
{
	FVornTestLogSink Log;
	FLog::AddSink(&Log);
	UVornGameSettings* Settings = GetMutableDefault<UVornGameSettings>();
	// Set before the session is built, so the script is in place when the client starts.
	Settings->DebugStartupConsoleCommand = "VornSelect comandante | @2.5 VornOrder Move 600 200 | @3 VornBuy bandagem | @3 VornLevelUp 0 | @4 VornCast 0 0 0";
	{
		// The inner block ends the session before the sink is removed, so lines logged while it
		// closes still have a living sink.
		FVornNetSessionSettings SessionSettings;
		SessionSettings.GameModeClass = AVornGameMode::StaticClass();
		SessionSettings.MapName = "L_Sandbox";
		SessionSettings.GameOptions = "?BotsEast=1";
		// The shop's catalog lives in the server's game instance.
		SessionSettings.bServerGameInstance = true;
		FVornNetSession Session(SessionSettings);
		ASSERT_TRUE(Session.IsReady());
		AVornPlayerController* Server = Cast<AVornPlayerController>(Session.GetServerController(0));
		AVornPlayerController* Client = Cast<AVornPlayerController>(Session.GetClientController(0));
		ASSERT_TRUE(Session.TickUntil([&] { return Server->GetCommander() && Client->GetCommander(); }, 3.f));
		AVornUnitBase* Commander = Server->GetCommander();
		// Taken before the purchase at 3 s, so that a lower amount later shows the gold was spent.
		const int32 StartGold = Server->GetVornPlayerState()->GetGold();

		bool bMoved = false;
		ASSERT_TRUE(Session.TickUntil(
			[&] {
				const FVornOrder Order = Commander->GetOrderComponent()->GetCurrentOrder();
				// Remembered once seen: by the time the level and the purchase are in, the walk
				// may be over or replaced by the cast, and the order could no longer be read.
				bMoved = bMoved || (Order.Type == EVornOrderType::Move && Order.TargetLocation == FVector(600.0, 200.0, 0.0));
				return bMoved && Commander->GetAbilityLevel(0) == 1 && Server->GetVornPlayerState()->GetGold() < StartGold;
			},
			6.f));
		EXPECT_EQ(Client->GetSelectedUnits(), TArray<AVornUnitBase*>{Client->GetCommander()});
		// Waits for the command's own report and asks nothing about whether the cast succeeds.
		EXPECT_TRUE(Session.TickUntil([&] { return Log.Contains("VornCast: slot 0"); }, 3.f));
		EXPECT_TRUE(Log.Contains("Comando de console automatico (4 s): VornCast 0 0 0"));
	}
	// The sink lives on this function's stack, so it must be taken out of the log before the
	// function returns.
	FLog::RemoveSink(&Log);
	// The default object outlives the test; left as it is, the script would also be typed in later
	// ones.
	UVornGameSettings::StaticClass()->ResetDefaultObject();
}
