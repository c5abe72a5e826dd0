// The match by time: the clock start, phases, passive gold, rain, runes, abandonment, automatic exits and
// the start-up commands, on the server's 1 s match tick.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/Console.h"
#include "Engine/Core/Paths.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Map/VornRune.h"
#include "Korvandrel/Map/VornRuneSpawner.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

// Drives the match by advancing the world's time and reads the game state and the log around
// chosen ticks. The clock starts on a tick that finds enough humans, often 1 s after the world is
// made, and match time then runs from -90 to 0 during the preparation, so match time 0 falls at 91
// s. Changes land on whole ticks, which is why many checks stand half a second or a second to
// either side of the expected moment.
class VornGameModeClock : public FVornTestWorld
{
};

TEST_F(VornGameModeClock, TheClockStartsWithEnoughHumansOrAfterNinetySeconds)
{
	Advance(200.0);
	EXPECT_FALSE(GameState->IsMatchClockRunning()) << "never without a human player";
	EXPECT_TRUE(Log.Contains("Aguardando jogadores: 0 de 1"));

	CreateTestWorld(NM_Standalone);
	Settings()->MinPlayersToStart = 2;
	AddPlayer("Ana", EVornTeam::West);
	World->SpawnActor<AVornBotController>();
	Advance(1.0);
	EXPECT_TRUE(Log.Contains("Aguardando jogadores: 1 de 2")) << "bots are no humans";
	// 1 + 88 = 89 s of waiting, one tick short of the limit.
	Advance(88.0);
	EXPECT_FALSE(GameState->IsMatchClockRunning());
	Advance(1.0);
	EXPECT_TRUE(GameState->IsMatchClockRunning()) << "a room whose players do not all come starts after 90 s";
	EXPECT_TRUE(Log.Contains("Relogio da partida iniciado com 1 jogador(es)"));
	EXPECT_EQ(GameState->GetPhase(), EVornMatchPhase::Preparation);
}

TEST_F(VornGameModeClock, PhasesAndPassiveGoldFollowTheMatchTime)
{
	AVornPlayerState* Player = AddPlayer("Ana", EVornTeam::West)->GetVornPlayerState();
	// Spawned straight from the world and not through SpawnBot, yet paid like the human player.
	AVornPlayerState* Kept = World->SpawnActor<AVornBotController>()->GetVornPlayerState();
	Advance(1.0); // the first tick starts the clock: match time 0 comes 90 s later, on a tick
	ASSERT_TRUE(GameState->IsMatchClockRunning());
	Advance(89.5);
	EXPECT_EQ(GameState->GetPhase(), EVornMatchPhase::Preparation);
	EXPECT_EQ(Player->GetGold(), 0) << "no gold during the preparation";
	Advance(10.0); // ten ticks from match time 0 at 1.5 a second
	EXPECT_EQ(Player->GetGold(), 15);
	EXPECT_EQ(Kept->GetGold(), 15);
	EXPECT_EQ(Player->GetReliableGold(), 15);
	EXPECT_EQ(GameState->GetPhase(), EVornMatchPhase::Laning);

	struct FCase
	{
		float MatchTime;
		EVornMatchPhase Phase;
	};
	const UVornGameSettings* GameSettings = UVornGameSettings::Get();
	const FCase Cases[] = {{GameSettings->MidGameStartSeconds - 1.f, EVornMatchPhase::Laning},
		{GameSettings->MidGameStartSeconds, EVornMatchPhase::MidGame}, {GameSettings->LateGameStartSeconds - 1.f, EVornMatchPhase::MidGame},
		{GameSettings->LateGameStartSeconds, EVornMatchPhase::LateGame}};
	for (const FCase& Case : Cases)
	{
		// Stops half a second past Case.MatchTime, after the tick that sees it. The step is
		// measured from the current match time, so the cases must stay in rising order.
		Advance(Case.MatchTime - GameState->GetMatchTime() + 0.5, 0.5f);
		EXPECT_EQ(GameState->GetPhase(), Case.Phase) << Case.MatchTime;
	}
}

TEST_F(VornGameModeClock, RainFallsTwiceOnItsPlan)
{
	AddPlayer("Ana", EVornTeam::West);
	Advance(92.0);
	const TArray<float> Plan = GameMode->GetRainStartTimes();
	ASSERT_EQ(Plan.size(), 2u);
	const UVornGameSettings* GameSettings = UVornGameSettings::Get();
	EXPECT_GE(Plan[0], GameSettings->FirstRainMinSeconds);
	EXPECT_LE(Plan[0], GameSettings->FirstRainMaxSeconds);
	EXPECT_GE(Plan[1], GameSettings->SecondRainMinSeconds);
	EXPECT_LE(Plan[1], GameSettings->SecondRainMaxSeconds);
	// A planned time can fall between two ticks; one second more makes sure that a tick has passed
	// it.
	Advance(Plan[0] - GameState->GetMatchTime() + 1.0, 0.5f);
	EXPECT_TRUE(GameState->IsRaining());
	// This ends 1 s before the rain is due to stop, and the 2 s after it end 1 s past that moment.
	Advance(GameSettings->RainDurationSeconds - 2.0, 0.5f);
	EXPECT_TRUE(GameState->IsRaining());
	Advance(2.0);
	EXPECT_FALSE(GameState->IsRaining());
	Advance(Plan[1] - GameState->GetMatchTime() + 1.0, 0.5f);
	EXPECT_TRUE(GameState->IsRaining());
}

TEST_F(VornGameModeClock, RunesComeOnEvenAndEveryThirdMinute)
{
	AVornRuneSpawner* Ordinary = World->SpawnActor<AVornRuneSpawner>(FVector(0, 0, 0));
	AVornRuneSpawner* Bounty = World->SpawnActor<AVornRuneSpawner>(FVector(500, 0, 0));
	Bounty->bBounty = true;
	TArray<FString> Spawned;
	for (const float T : {-5.f, 0.f, 30.f, 60.f, 120.f, 125.f, 180.f, 240.f, 360.f, 361.f})
	{
		const AVornRune* OrdinaryBefore = Ordinary->GetCurrent();
		const AVornRune* BountyBefore = Bounty->GetCurrent();
		// TickRunes takes the match time as an argument, so the world's own time stands still in
		// this loop. A changed pointer means a new rune: "120:10" reads as a new ordinary rune and
		// no new bounty rune at 120 s.
		GameMode->TickRunes(T);
		Spawned.push_back(Printf("%.0f:%d%d", T, Ordinary->GetCurrent() != OrdinaryBefore ? 1 : 0, Bounty->GetCurrent() != BountyBefore ? 1 : 0));
	}
	// Ordinary runes come at multiples of 120 s and bounty runes at multiples of 180 s, so 0 and
	// 360 give both. 125 and 361 show that a minute already served gives nothing more.
	const TArray<FString> Expected = {"-5:00", "0:11", "30:00", "60:00", "120:10", "125:00", "180:01", "240:10", "360:11", "361:00"};
	EXPECT_EQ(Spawned, Expected);
	ASSERT_NE(Bounty->GetCurrent(), nullptr);
	EXPECT_EQ(Bounty->GetCurrent()->GetRuneType(), EVornRuneType::Bounty);
}

TEST_F(VornGameModeClock, ATeamThatLeavesLosesByAbandonmentUnlessItComesBack)
{
	CreateTestWorld(NM_ListenServer);
	AVornPlayerController* West = AddPlayer("Ana", EVornTeam::West);
	AddPlayer("Bia", EVornTeam::East);
	Advance(1.0 + 90.0 + 100.0);
	ASSERT_NEAR(GameState->GetMatchTime(), 100.f, 0.01f);
	West->Destroy();
	Advance(1.0);
	EXPECT_TRUE(Log.Contains("Time Oeste sem jogadores conectados: perde por abandono em 5:00 se ninguem voltar."));
	EXPECT_EQ(GameState->GetAbandonTeam(), EVornTeam::West);
	Advance(100.0);
	AVornPlayerController* Back = AddPlayer("Ana", EVornTeam::West);
	Advance(1.0);
	EXPECT_TRUE(Log.Contains("Time Oeste voltou: contagem de abandono cancelada."));
	EXPECT_EQ(GameState->GetAbandonTeam(), EVornTeam::None);

	Back->Destroy();
	// The first tick after the exit starts a new full countdown of 300 s, so only 239.5 s of it
	// have run here. The next tick finds 60 s left and warns, and another 60 s bring it to its
	// end.
	Advance(240.5);
	EXPECT_FALSE(Log.Contains("Time Oeste perde por abandono em 1 minuto."));
	Advance(1.0);
	EXPECT_TRUE(Log.Contains("Time Oeste perde por abandono em 1 minuto."));
	EXPECT_NE(GameState->GetPhase(), EVornMatchPhase::Ended);
	Advance(60.0);
	EXPECT_TRUE(Log.Contains("Time Oeste abandonou a partida."));
	EXPECT_EQ(GameState->GetPhase(), EVornMatchPhase::Ended);
	EXPECT_EQ(GameState->GetWinnerTeam(), EVornTeam::East);
	EXPECT_TRUE(GameState->WasEndedByAbandon());
}

TEST_F(VornGameModeClock, AnEmptyServerCountsNoAbandonment)
{
	CreateTestWorld(NM_DedicatedServer);
	AVornPlayerController* West = AddPlayer("Ana", EVornTeam::West);
	AVornPlayerController* East = AddPlayer("Bia", EVornTeam::East);
	Advance(100.0);
	West->Destroy();
	East->Destroy();
	// Longer than the whole 300 s countdown, yet with both sides gone it must not even begin.
	Advance(400.0);
	EXPECT_NE(GameState->GetPhase(), EVornMatchPhase::Ended);
	// This fragment matches the opening message as well as the one-minute warning.
	EXPECT_FALSE(Log.Contains("abandono em"));
}

TEST_F(VornGameModeClock, ADedicatedServerQuitsByItselfWhenAsked)
{
	CreateTestWorld(NM_DedicatedServer);
	Settings()->DebugAutoQuitSeconds = 5.f;
	// The exit request belongs to the process, so it is cleared before the test and again after
	// it; otherwise it would carry over into other tests.
	FPlatformMisc::ResetExitRequest();
	Advance(4.0);
	EXPECT_FALSE(FPlatformMisc::IsExitRequested());
	Advance(1.0);
	EXPECT_TRUE(FPlatformMisc::IsExitRequested());
	EXPECT_TRUE(Log.Contains("Servidor: saida automatica apos 5 s"));
	FPlatformMisc::ResetExitRequest();
}

TEST_F(VornGameModeClock, StartUpCommandsRunInTheirOrderAtTheirTimes)
{
	TArray<FString> Runs;
	FConsoleManager& Console = FConsoleManager::Get();
	IConsoleCommand* Command = Console.RegisterCommand("VornTestScheduled", "test", [&](const TArray<FString>& Args, UWorld*) {
		Runs.push_back(Printf("%s@%.1f", Args.empty() ? "?" : Args[0].c_str(), Now()));
	});
	// Must be set before the world is made, because the schedule is checked right after
	// CreateTestWorld. The text is split at each bar and blank pieces are dropped, so seven pieces
	// leave six commands. A command without a time gets 0 s.
	Settings()->DebugServerStartupCommand = " @5 VornTestScheduled A | VornTestScheduled B|| @2 VornTestScheduled C |@ VornTestScheduled D|@7|@x VornTestScheduled E";
	CreateTestWorld(NM_DedicatedServer);
	const TArray<FVornScheduledCommand>& Scheduled = GameMode->GetScheduledCommands();
	ASSERT_EQ(Scheduled.size(), 6u);
	// The schedule ends with its latest command, A at 5 s. Had "@7" been read as a time, it would
	// stand here instead.
	EXPECT_EQ(Scheduled.back().Command, "VornTestScheduled A");
	EXPECT_TRUE(Log.Contains("Servidor: 6 comando(s) agendado(s) pelo DebugServerStartupCommand"));
	Advance(6.0);
	// The command's lambda refers to the local Runs, so it must be gone before this test returns.
	Console.Unregister(Command);
	// "@7" alone is a command of its own (unknown to the console), "@x" reads as 0 seconds.
	const TArray<FString> Expected = {"B@0.1", "D@0.1", "E@0.1", "C@2.0", "A@5.0"};
	// Commands of equal time keep their written order, B, D, E, and those at 0 s run at 0.1 s.
	EXPECT_EQ(Runs, Expected);
	EXPECT_TRUE(Log.Contains("Servidor: comando @5.0: VornTestScheduled A"));
	EXPECT_TRUE(GameMode->GetScheduledCommands().empty());
}

TEST_F(VornGameModeClock, FrequentAirstrikesHandARadioRoundToEachSide)
{
	FString Error;
	GameMode->InitGame("L_Test", "?Airstrike=Frequent", Error);
	// No commander is spawned for either player, so nobody can take the radio and the refusal
	// message marks each round.
	AddPlayer("Ana", EVornTeam::West);
	AddPlayer("Bia", EVornTeam::East);
	const FString NoRoom = "Radio de Apoio Aereo do time %s: ninguem com lugar no inventario";
	Advance(1.0);
	const float First = UVornGameSettings::Get()->AirstrikeFrequentFirstSeconds;
	const float Every = UVornGameSettings::Get()->AirstrikeFrequentSeconds;
	// The four checks stand at First - 0.5, First + 0.5, First + Every - 0.5 and First + Every +
	// 0.5, so each round is caught between two of them.
	Advance(First - GameState->GetMatchTime() - 0.5, 0.5f);
	EXPECT_EQ(Log.Count(Printf(NoRoom.c_str(), "Oeste")), 0);
	Advance(1.0, 0.5f);
	EXPECT_EQ(Log.Count(Printf(NoRoom.c_str(), "Oeste")), 1) << "one round at the first time";
	EXPECT_EQ(Log.Count(Printf(NoRoom.c_str(), "Leste")), 1);
	Advance(Every - 1.0, 0.5f);
	EXPECT_EQ(Log.Count(Printf(NoRoom.c_str(), "Oeste")), 1);
	Advance(1.0, 0.5f);
	EXPECT_EQ(Log.Count(Printf(NoRoom.c_str(), "Oeste")), 2);
}
