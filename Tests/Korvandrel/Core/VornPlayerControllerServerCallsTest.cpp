// The player's other server calls over the loopback network: the debug gate (a remote client is refused,
// three logged refusals each), -VornCheats opening the game's debug calls but never the raw console, the
// operators named by the server setting, the limited reliable calls and out-of-range slots and modes.
#include <gtest/gtest.h>

#include <limits>

#include "Common/VornNetSession.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Console.h"
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornRoomAccess.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

namespace
{
	// Two clients, so that a test can compare what one has used up with what the other still has.
	// The operator test sets the number to 0 and adds its clients one by one.
	FVornNetSessionSettings MatchSession()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		Settings.NumClients = 2;
		return Settings;
	}

	// The process command line for one test; the old one and the cheat answer come back after it.
	class FScopedCommandLine
	{
	public:
		// The old line is saved in the initialiser, before the body replaces it. Tests create this
		// object before Start(), so that the server comes up under the new line.
		explicit FScopedCommandLine(const FString& Line) : Saved(FCommandLine::Get())
		{
			FCommandLine::Set(Line);
			// The controller keeps its own answer about the cheat switch; replacing the command
			// line alone would leave the earlier answer in force.
			AVornPlayerController::RereadCheatSwitch();
		}
		// Runs on every way out of a test, including the early return of a failed ASSERT, so one
		// test's switch does not reach the next. The line goes back before the switch is read
		// again.
		~FScopedCommandLine()
		{
			FCommandLine::Set(Saved);
			AVornPlayerController::RereadCheatSwitch();
		}

	private:
		FString Saved;
	};
}

// A test sets its command line and settings first, calls Start(), sends calls from a client's
// controller and then ticks the session. Only after the tick are the effects read, from the
// server's controller, the log or ExecRuns.
class VornPlayerControllerServerCalls : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedVerbosity = LogVorn.GetVerbosity();
		// Opens the category fully, so that the counts below do not depend on the verbosity a
		// message is logged with.
		LogVorn.SetVerbosity(ELogVerbosity::VeryVerbose);
		FLog::AddSink(&Log);
		// A probe for the raw console: ExecRuns rises only if the text sent with ServerExec was
		// really executed as a command.
		ExecCommand = FConsoleManager::Get().RegisterCommand("vorn.TestServerExec", "counts its runs",
			[this](const TArray<FString>&, UWorld*) { ++ExecRuns; });
	}

	void TearDown() override
	{
		// The command's lambda holds this fixture and the log holds a pointer to its sink, so both
		// must be taken out before the fixture is destroyed.
		FConsoleManager::Get().Unregister(ExecCommand);
		FLog::RemoveSink(&Log);
		LogVorn.SetVerbosity(SavedVerbosity);
		// The operator test writes to the settings' default object, which outlives the test; the
		// reset removes its operator list.
		UVornGameSettings::StaticClass()->ResetDefaultObject();
	}

	// Kept out of SetUp because the command line, the settings and the client count have to be in
	// place before the session exists.
	void Start(FVornNetSessionSettings Settings = MatchSession())
	{
		Session = std::make_unique<FVornNetSession>(Settings);
		ASSERT_TRUE(Session->IsReady());
	}

	AVornPlayerController* ServerController(int32 Client) const { return Cast<AVornPlayerController>(Session->GetServerController(Client)); }
	AVornPlayerController* ClientController(int32 Client) const { return Cast<AVornPlayerController>(Session->GetClientController(Client)); }
	// Reads the server's value, the one that counts. There is no null check: the client must be
	// connected and have its player state.
	int32 Gold(int32 Client) const { return ServerController(Client)->GetVornPlayerState()->GetGold(); }

	std::unique_ptr<FVornNetSession> Session;
	FVornTestLogSink Log;
	ELogVerbosity SavedVerbosity = ELogVerbosity::Log;
	IConsoleCommand* ExecCommand = nullptr;
	int32 ExecRuns = 0;
};

TEST_F(VornPlayerControllerServerCalls, RemoteClientsAreRefusedWithThreeLoggedRefusalsEach)
{
	FScopedCommandLine Line("");
	Start();
	const int32 Before = Gold(0);
	// All six calls of this client are refused. The first three use up its logged refusals, and
	// the third line carries the notice that later ones go unlogged.
	for (int32 Index = 0; Index < 4; ++Index) ClientController(0)->ServerDebugAddGold(500);
	ClientController(0)->ServerExec("vorn.TestServerExec");
	ClientController(0)->ServerAddBot("West", "Assault", "hard");
	Session->Tick(0.2f);
	EXPECT_EQ(Gold(0), Before);
	EXPECT_EQ(ExecRuns, 0);
	EXPECT_EQ(Log.Count("Depuracao: VornDebugAddGold recusado para"), 3) << "the fourth refusal is silent";
	EXPECT_EQ(Log.Count("; proximas recusas sem log"), 1);
	// The ServerExec was refused as well, as ExecRuns shows, but leaves no line: the three logged
	// refusals are shared by all debug calls of a controller, not counted per call.
	EXPECT_EQ(Log.Count("ServerExec recusado"), 0);

	ClientController(1)->ServerDebugAddGold(500);
	Session->Tick(0.2f);
	EXPECT_EQ(Log.Count("Depuracao: VornDebugAddGold recusado para"), 4) << "another client has its own three";
	// The counter stops at the limit of 3 although six calls were refused.
	EXPECT_EQ(ServerController(0)->DebugRefusalCount, 3);
}

TEST_F(VornPlayerControllerServerCalls, CheatSwitchOpensDebugCallsButNeverTheRawConsole)
{
	FScopedCommandLine Line("-VornCheats");
	Start();
	EXPECT_TRUE(Log.Contains("servidor em rede com -VornCheats")) << "a networked server with cheats says so";
	const int32 Before = Gold(0);
	ClientController(0)->ServerDebugAddGold(250);
	ClientController(0)->ServerExec("vorn.TestServerExec");
	// Sent through ServerExec, this is turned away like any other console text, so
	// AreCheatsEnabled stays false below. The switch on the command line and the cheats of one
	// controller are separate things: the gold call passes on the first alone.
	ClientController(0)->ServerExec("EnableCheats");
	Session->Tick(0.2f);
	EXPECT_EQ(Gold(0), Before + 250);
	EXPECT_EQ(ExecRuns, 0) << "remote clients never reach the console";
	EXPECT_TRUE(Log.Contains("Depuracao: ServerExec recusado para"));
	EXPECT_FALSE(ServerController(0)->AreCheatsEnabled());
}

TEST_F(VornPlayerControllerServerCalls, OperatorsNamedBySettingReachTheConsole)
{
	FScopedCommandLine Line("");
	GetMutableDefault<UVornGameSettings>()->DebugOperatorIds = {"operador-7"};
	setenv(VornOnline::OperatorKeyVariable, "chave-do-operador", 1);
	// A local object whose destructor clears the variable, so the key does not stay in the process
	// when an ASSERT ends the test early.
	struct FUnsetKey
	{
		~FUnsetKey() { unsetenv(VornOnline::OperatorKeyVariable); }
	} UnsetKey;
	FVornNetSessionSettings Settings = MatchSession();
	// No clients are created by the session itself, because each one here joins with its own id
	// and key in its options.
	Settings.NumClients = 0;
	Start(Settings);
	const int32 Plain = Session->AddClient("?UniqueId=jogador-1");
	const int32 Operator = Session->AddClient("?UniqueId=operador-7?OperatorKey=chave-do-operador");
	// The id alone is only the client's word: one who claims it without the key stays a player.
	const int32 Impostor = Session->AddClient("?UniqueId=operador-7?OperatorKey=chave-errada");
	const int32 NoKey = Session->AddClient("?UniqueId=operador-7");
	// AddClient returns an index before the client has a controller. The calls below dereference
	// all four, so they wait until each has arrived.
	ASSERT_TRUE(Session->TickUntil([&] {
		return ClientController(Plain) && ClientController(Operator) && ClientController(Impostor) && ClientController(NoKey);
	}, 5.f));

	ClientController(Plain)->ServerExec("vorn.TestServerExec");
	ClientController(Impostor)->ServerExec("vorn.TestServerExec");
	ClientController(NoKey)->ServerExec("vorn.TestServerExec");
	ClientController(Operator)->ServerExec("vorn.TestServerExec");
	Session->Tick(0.2f);
	// Four clients sent the command and one run is counted: the listed id with the right key. The
	// right id with a wrong key, or with none, counts no more than an unlisted one.
	EXPECT_EQ(ExecRuns, 1);
	EXPECT_TRUE(Log.Contains("Console do servidor:"));

	// An operator who turns cheats on may use the debug calls on a server without the switch.
	const int32 Before = Gold(Operator);
	// The three calls are handled in the order sent: gold refused, cheats turned on, gold granted.
	// The total therefore rises by 100 and not by 200.
	ClientController(Operator)->ServerDebugAddGold(100);
	ClientController(Operator)->ServerExec("EnableCheats");
	ClientController(Operator)->ServerDebugAddGold(100);
	Session->Tick(0.2f);
	EXPECT_TRUE(ServerController(Operator)->AreCheatsEnabled());
	EXPECT_EQ(Gold(Operator), Before + 100) << "refused before, granted after";
	ClientController(Plain)->ServerExec("EnableCheats");
	Session->Tick(0.2f);
	EXPECT_FALSE(ServerController(Plain)->AreCheatsEnabled());
}

TEST_F(VornPlayerControllerServerCalls, UnknownItemIdsAreEchoedCutAndClean)
{
	FScopedCommandLine Line("");
	Start();
	// The id holds a line break, a control character and 300 letters. Left in, the break would
	// make the rest of the id look like a log line of its own.
	ClientController(0)->ServerBuyItem(FName("Gran\nLogVorn: falso\x01" + FString(300, 'x')));
	Session->Tick(0.2f);
	// The two parts stand directly together, so the break is removed and not replaced by a space.
	ASSERT_TRUE(Log.Contains("Loja: Item desconhecido: GranLogVorn: falso"));
	EXPECT_FALSE(Log.Contains(FString(65, 'x'))) << "the echoed id is cut";
}

TEST_F(VornPlayerControllerServerCalls, DebugAirstrikeCallsOneAndTellsTheCallerWhenBusy)
{
	FScopedCommandLine Line("-VornCheats");
	Start();
	ASSERT_TRUE(ServerController(0)->GetCommander());
	// Counts the strike actors living in the server's world, so a strike that had ended and been
	// destroyed would no longer be seen.
	auto Strikes = [&] {
		int32 Count = 0;
		for (TActorIterator<AVornAirstrike> It(Session->GetServerWorld()); It; ++It) ++Count;
		return Count;
	};
	// Goes first, while the count is still 0; a NaN passes through ordinary comparisons unnoticed
	// and needs a check of its own.
	ClientController(0)->ServerDebugAirstrike(FVector(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0), 0);
	Session->Tick(0.2f);
	EXPECT_EQ(Strikes(), 0) << "a point that is no number calls nothing";

	ClientController(0)->ServerDebugAirstrike(FVector(500.0, 0.0, 0.0), 0);
	Session->Tick(0.2f);
	EXPECT_EQ(Strikes(), 1);
	// Aimed at another point, so it is the running strike that blocks it and not a repeated
	// target.
	ClientController(0)->ServerDebugAirstrike(FVector(900.0, 0.0, 0.0), 0);
	Session->Tick(0.2f);
	EXPECT_EQ(Strikes(), 1) << "one strike of a side at a time";
	FString Text;
	FLinearColor Colour;
	int32 Icon = 0;
	float Age = 0.f;
	// Fills its four out parameters from the client's own controller, which shows that the refusal
	// travelled back to the caller.
	AVornPlayerController::GetCenterMessage(ClientController(0), Text, Colour, Icon, Age);
	EXPECT_EQ(Text, "Ja ha um ataque aereo do seu time no ar") << "the caller hears why, on his own client";
}

TEST_F(VornPlayerControllerServerCalls, FloodedAndOutOfRangeCallsAreDropped)
{
	FScopedCommandLine Line("");
	Start();
	// Read from the settings and not written as a number; the bursts of 200 and 50 only need to be
	// larger than it.
	const int32 Limit = UVornGameSettings::Get()->MaxLimitedCallsPerSecond;
	// Talent calls answer each accepted call with a shop line on the client.
	for (int32 Index = 0; Index < 200; ++Index) ClientController(0)->ServerChooseTalent(0, 0);
	for (int32 Index = 0; Index < 50; ++Index) ClientController(0)->ServerBuyItem(FName("Granada"));
	Session->Tick(0.2f);
	// Each accepted call leaves one line, so the lines count the calls that got through. Both
	// kinds reach the full limit in the same burst, so each kind of call has its own allowance.
	EXPECT_EQ(Log.Count("Loja: Talento indisponivel"), Limit);
	EXPECT_EQ(Log.Count("Loja: Item desconhecido: Granada"), Limit);

	Log.Clear();
	// Lets the used-up second pass. Otherwise the calls below could be dropped by the rate limit,
	// and their silence would prove nothing about ranges.
	Session->Tick(1.f);
	const struct
	{
		int32 Tier;
		int32 Option;
	} BadTalents[] = {{-1, 0}, {0, -1}, {1000000, 0}, {0, 1 << 30}};
	for (const auto& Talent : BadTalents) ClientController(0)->ServerChooseTalent(Talent.Tier, Talent.Option);
	// One below the first slot, the near value 9 and a huge one, to catch both an off-by-one limit
	// and a missing one.
	for (int32 Slot : {-1, 9, 1 << 20}) ClientController(0)->ServerSellItem(Slot);
	ClientController(0)->ServerSwapItems(-5, 100);
	ClientController(0)->ServerLevelUpAbility(-3);
	ClientController(0)->ServerLevelUpAbility(4000);
	// The modes run from 0 to 2, so 3 is the first value outside them and 255 one far outside.
	ClientController(0)->ServerSetSquadMode(3);
	ClientController(0)->ServerSetSquadMode(255);
	ClientController(0)->ServerTurretFocus(nullptr);
	Session->Tick(0.2f);
	EXPECT_EQ(Log.Count("Loja:"), 0) << "out-of-range calls get no answer";
	// The time still has its old value: the call without a target did not count as a use.
	EXPECT_EQ(ServerController(0)->LastTurretFocusTime, -100.f);

	// A new second accepts a sound call again.
	ClientController(0)->ServerChooseTalent(0, 0);
	Session->Tick(0.2f);
	// The answer shows that the silence above came from the range checks and not from an allowance
	// still used up.
	EXPECT_EQ(Log.Count("Loja: Talento indisponivel"), 1);
}

// The local player's calls run at once: the bodies as the host would see them.
class VornPlayerControllerServerCallBodies : public FVornTestWorld
{
};

TEST_F(VornPlayerControllerServerCallBodies, TalentCostsOnePointAndIsChosenOnce)
{
	AVornPlayerController* Player = AddPlayer("Ana", EVornTeam::West);
	AVornPlayerState* State = Player->GetVornPlayerState();
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, State, {}, AVornCommanderAssault::StaticClass());
	State->SetCommander(Commander);
	while (State->GetPlayerLevel() < 10) State->AddXP(10000.f);
	// One gift of 10000 takes the player from level 1 to 12, as level 12 needs 9240 in all and
	// level 13 needs 10800. That is past the 10 asked for and still below the 15 of the second
	// tier.
	const int32 Points = State->GetAbilityPoints();
	ASSERT_GT(Points, 0);

	Player->ServerChooseTalent(0, 1);
	EXPECT_EQ(Cast<AVornCommander>(Commander)->GetTalentChoice(0), 1);
	EXPECT_EQ(State->GetAbilityPoints(), Points - 1);
	EXPECT_TRUE(Player->ShopMessage.empty());

	// Two refusals for different reasons: the first tier already has its choice, and the second is
	// not open at this level. The unchanged points show that neither was charged.
	Player->ServerChooseTalent(0, 0);
	Player->ServerChooseTalent(1, 0);
	EXPECT_EQ(Player->ShopMessage, "Talento indisponivel (nivel, ponto ou ja escolhido)") << "tier taken, or level 15 not reached";
	EXPECT_EQ(State->GetAbilityPoints(), Points - 1);
}

TEST_F(VornPlayerControllerServerCallBodies, DebugCallsOfTheHost)
{
	Settings()->bFogOfWarEnabled = false;
	AVornPlayerController* Host = AddPlayer("Ana", EVornTeam::West);
	AVornPlayerController* Ally = AddPlayer("Bia", EVornTeam::West);
	AVornPlayerController* Foe = AddPlayer("Caio", EVornTeam::East);
	AVornUnitBase* Mine = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0, 0, 0), Host->GetVornPlayerState());
	AVornUnitBase* Friend = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0, 500, 0), Ally->GetVornPlayerState());
	AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(3000, 0, 0), Foe->GetVornPlayerState());
	// The debug calls find a player's unit through the player state, so spawning the commanders is
	// not enough; each has to be registered with its owner.
	Host->GetVornPlayerState()->SetCommander(Mine);
	Ally->GetVornPlayerState()->SetCommander(Friend);
	Foe->GetVornPlayerState()->SetCommander(Enemy);

	// The killer is named first and the victim second. Here the victim is found but the named
	// killer is on the same side, so the call stops with a log line.
	Host->ServerDebugCommanderKill("eu", "aliado");
	EXPECT_TRUE(Friend->IsAlive()) << "the killer must be an enemy of the victim";
	EXPECT_TRUE(Log.Contains("nenhum assassino inimigo da vitima para 'eu'"));
	Host->ServerDebugCommanderKill("eu", "ninguem");
	EXPECT_TRUE(Log.Contains("nenhuma vitima viva para 'ninguem'"));

	Host->ServerDebugCommanderHealth(0.25f);
	EXPECT_NEAR(Mine->GetHealthFraction(), 0.25f, 1e-3f);
	// Sent after a valid value, so that a NaN which got through would show as a change from 0.25.
	Host->ServerDebugCommanderHealth(std::numeric_limits<float>::quiet_NaN());
	EXPECT_NEAR(Mine->GetHealthFraction(), 0.25f, 1e-3f) << "a number that is none changes nothing";

	Host->ServerDebugTeleport(1200.f, -300.f);
	EXPECT_DOUBLE_EQ(Mine->GetActorLocation().X, 1200.0);
	EXPECT_DOUBLE_EQ(Mine->GetActorLocation().Y, -300.0);
	Host->ServerDebugTeleport(std::numeric_limits<float>::infinity(), 0.f);
	EXPECT_DOUBLE_EQ(Mine->GetActorLocation().X, 1200.0);

	Host->ServerDebugCommanderKill("eu", "inimigo");
	EXPECT_FALSE(Enemy->IsAlive());
	// The attacker is recorded on the victim, so the kill names a killer and does not merely empty
	// the health.
	EXPECT_EQ(Enemy->LastAttacker.Get(), Mine) << "a debug kill is credited like any other";

	// The ally still stands at (0, 500), while the host's commander was moved to (1200, -300),
	// about 1442 units away, so the point picks out the ally.
	Host->ServerDebugKillAt(0.f, 500.f);
	EXPECT_FALSE(Friend->IsAlive());

	Host->ServerDebugCommanderCrowd(12);
	EXPECT_TRUE(Log.Contains("VornDebugCommanderCrowd: 12 Comandantes parados na frente de"));
	Host->ServerDebugCommanderCrowd(100);
	EXPECT_TRUE(Log.Contains("VornDebugCommanderCrowd: 40 Comandantes parados")) << "at most 40";

	const int32 EastPlayers = static_cast<int32>(GameMode->GetPlayersOfTeam(EVornTeam::East).size());
	// Side and difficulty are given in Portuguese here, and the new player must still land in
	// East.
	Host->ServerAddBot("leste", "Sniper", "dificil");
	EXPECT_EQ(static_cast<int32>(GameMode->GetPlayersOfTeam(EVornTeam::East).size()), EastPlayers + 1);
}

TEST_F(VornPlayerControllerServerCallBodies, SoldiersOrderedWithTheCommanderKeepEscortAloneTheyGoFree)
{
	AVornPlayerController* Host = AddPlayer("Ana", EVornTeam::West);
	AVornPlayerState* State = Host->GetVornPlayerState();
	AVornCommander* Commander = Cast<AVornCommander>(
		SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, State, {}, AVornCommanderAssault::StaticClass()));
	ASSERT_NE(Commander, nullptr);
	State->SetCommander(Commander);
	UVornSquadComponent* Squad = Commander->GetSquadComponent();
	ASSERT_NE(Squad, nullptr);
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 150, 0), State);
	Squad->AddSoldier(Soldier);
	// Puts the soldier in a mode other than Escort, so that the change made by the shared order
	// can be seen.
	Squad->SetSoldierMode(Soldier, EVornSquadMode::Defensive, "teste");

	FVornOrder Move;
	Move.Type = EVornOrderType::Move;
	Move.TargetLocation = FVector(2000, 0, 0);
	Host->ServerIssueOrder(TArray<AVornUnitBase*>{Commander, Soldier}, Move, false);
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Escort) << "with the commander, back to escort whatever its mode";
	EXPECT_EQ(Commander->GetOrderComponent()->GetCurrentOrderType(), EVornOrderType::Move);
	// The soldier was in the ordered list, yet his own target is not the ordered point: with the
	// commander along, his orders come from the escort.
	EXPECT_NE(Soldier->GetOrderComponent()->GetCurrentOrder().TargetLocation, Move.TargetLocation) << "only the commander obeys";

	Move.TargetLocation = FVector(0, 2000, 0);
	Host->ServerIssueOrder(TArray<AVornUnitBase*>{Soldier}, Move, false);
	// The same kind of order sent to the soldier alone takes him out of escort, and he receives
	// the exact point.
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Free);
	EXPECT_EQ(Soldier->GetOrderComponent()->GetCurrentOrder().TargetLocation, Move.TargetLocation);

	// Names no unit, yet changes the soldier that was just set free: the mode is applied to the
	// commander's squad.
	Host->ServerSetSquadMode(2);
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Defensive);
	Host->ServerSetSquadMode(3);
	EXPECT_EQ(Squad->GetMode(Soldier), EVornSquadMode::Defensive) << "a mode outside the three is ignored";
}
