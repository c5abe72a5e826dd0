// Bot seats: the option bots at the start, names in creation order, the free commander classes, the
// think timer of each difficulty.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/CommandLine.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Map/VornLaneSpawner.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornCommanderDroneOperator.h"
#include "Korvandrel/Units/VornCommanderEngineer.h"
#include "Korvandrel/Units/VornCommanderSniper.h"
#include "Korvandrel/VornGameSettings.h"

// Seats bots through SpawnBot or through the options given to InitGame, then reads the player
// state, lane and timer each bot ends up with. Bot numbers, commander classes and lanes depend on
// who is already in the world, so the order of the spawns is part of each test. The option test
// makes a fresh world for each case and seats its humans before it calls InitGame and BeginPlay.
class VornGameModeBots : public FVornTestWorld
{
protected:
	// Gives nullptr for a missing bot or player state, so a failed spawn shows up as a class
	// mismatch and not as a crash.
	UClass* CommanderClassOf(const AVornBotController* Bot) const
	{
		const AVornPlayerState* State = Bot ? Bot->GetVornPlayerState() : nullptr;
		return State ? State->CommanderClass.Get() : nullptr;
	}
};

TEST_F(VornGameModeBots, BotsTakeTheFreeCommandersAndNumberedNames)
{
	AVornPlayerState* Human = AddPlayer("Ana", EVornTeam::West)->GetVornPlayerState();
	// Setting the class on the player state is enough to mark the Sniper as taken, so the three
	// bots below must skip it.
	Human->CommanderClass = AVornCommanderSniper::StaticClass();
	TArray<AVornBotController*> West;
	for (int32 I = 0; I < 3; ++I) West.push_back(GameMode->SpawnBot(EVornTeam::West, NAME_None, EVornBotDifficulty::Medium, NAME_None));
	EXPECT_EQ(CommanderClassOf(West[0]), AVornCommanderAssault::StaticClass());
	EXPECT_EQ(CommanderClassOf(West[1]), AVornCommanderDroneOperator::StaticClass());
	EXPECT_EQ(CommanderClassOf(West[2]), AVornCommanderEngineer::StaticClass());

	// West holds one human and three bots and East nobody, so None resolves to East. The bot
	// number runs on across both sides, which makes this one 4.
	AVornBotController* East = GameMode->SpawnBot(EVornTeam::None, FName("Medic"), EVornBotDifficulty::Hard, FName("Bairro"));
	ASSERT_NE(East, nullptr);
	const AVornPlayerState* EastState = East->GetVornPlayerState();
	EXPECT_EQ(EastState->GetTeam(), EVornTeam::East) << "no side asked: the smaller one";
	EXPECT_EQ(EastState->GetPlayerName(), "Bot 4 Cruz");
	EXPECT_TRUE(EastState->IsABot());
	EXPECT_EQ(EastState->GetGold(), UVornGameSettings::Get()->StartingGold);
	EXPECT_NE(EastState->GetCommander(), nullptr);
	EXPECT_EQ(EastState->GetSquad().size(), 2u);
	EXPECT_EQ(West[0]->GetVornPlayerState()->GetPlayerName(), "Bot 1 Martelo");
	EXPECT_EQ(GameMode->GetBots().size(), 4u);
	EXPECT_TRUE(Log.Contains("Bot Bot 4 Cruz entrou no time Leste (lane Bairro, dificuldade Dificil)"));
	EXPECT_EQ(East->LaneName, FName("Bairro"));
	EXPECT_EQ(West[0]->LaneName, NAME_None) << "a map without lanes leaves the lane open";

	// With every class played, the preferred order starts again.
	for (int32 I = 0; I < 2; ++I) GameMode->SpawnBot(EVornTeam::West, NAME_None, EVornBotDifficulty::Medium, NAME_None);
	// The sixth bot on West, but the seventh in the game mode, as one went to East. A direct
	// SpawnBot call is not held to five per side: with the human, West now has seven.
	AVornBotController* Sixth = GameMode->SpawnBot(EVornTeam::West, NAME_None, EVornBotDifficulty::Medium, NAME_None);
	EXPECT_EQ(CommanderClassOf(Sixth), AVornCommanderSniper::StaticClass());
}

TEST_F(VornGameModeBots, ThinkTimersFollowTheDifficultyAndTheIndex)
{
	for (int32 I = 0; I < 3; ++I) GameMode->SpawnBot(EVornTeam::West, NAME_None, EVornBotDifficulty::Easy, NAME_None);
	AVornBotController* Fourth = GameMode->SpawnBot(EVornTeam::East, NAME_None, EVornBotDifficulty::Hard, NAME_None);
	ASSERT_NE(Fourth, nullptr);
	EXPECT_EQ(Fourth->BotIndex, 4);
	EXPECT_EQ(Fourth->Difficulty, EVornBotDifficulty::Hard);
	FTimerManager& Timers = World->GetTimerManager();
	// The first delay and the repeat rate are separate values: 1.52 s until the first thought,
	// then one every 0.3 s.
	EXPECT_NEAR(Timers.GetTimerRemaining(Fourth->ThinkTimer), 1.52f, 1e-4);
	EXPECT_NEAR(Timers.GetTimerRate(Fourth->ThinkTimer), 0.3f, 1e-6);
	EXPECT_NEAR(Timers.GetTimerRate(GameMode->GetBots()[0]->ThinkTimer), 1.0f, 1e-6);

	// Its first thought (it builds its lane route first) comes 1.52 s after the spawn.
	Advance(1.5);
	EXPECT_FALSE(Log.Contains("Bot 4: lane"));
	Advance(0.125);
	EXPECT_TRUE(Log.Contains("Bot 4: lane"));
}

TEST_F(VornGameModeBots, OptionBotsFillUpToFivePerSide)
{
	struct FCase
	{
		const char* Options;
		int32 HumansWest;
		bool bEditor;
		int32 West;
		int32 East;
	};
	// Two humans leave three of the five West seats, so asking for 5 gives 3 bots. Without options
	// the editor flag fills both sides: 5 - 1 = 4 and 5. An explicit Bots=0 turns that filling
	// off.
	const FCase Cases[] = {{"?BotsWest=5?BotsEast=1", 2, false, 3, 1}, {"", 1, true, 4, 5}, {"?Bots=0", 1, true, 0, 0}};
	for (const FCase& Case : Cases)
	{
		CreateTestWorld(NM_Standalone);
		for (int32 I = 0; I < Case.HumansWest; ++I) AddPlayer("Humano", EVornTeam::West);
		// The command line is shared by the whole process, so it is put back right after InitGame
		// and the flag does not reach the next case.
		const FString SavedLine = FCommandLine::Get();
		if (Case.bEditor) FCommandLine::Set("-PIEVIACONSOLE");
		FString Error;
		GameMode->InitGame("L_Test", Case.Options, Error);
		FCommandLine::Set(SavedLine);
		GameMode->BeginPlay();
		int32 West = 0, East = 0;
		for (const TObjectPtr<AVornBotController>& Bot : GameMode->GetBots())
			(Bot->GetVornPlayerState()->GetTeam() == EVornTeam::West ? West : East) += 1;
		EXPECT_EQ(West, Case.West) << Case.Options;
		EXPECT_EQ(East, Case.East) << Case.Options;
	}
}

TEST_F(VornGameModeBots, BotsSpreadOverTheirSideLanesPreferredFirst)
{
	// Construction is deferred so that team, lane name and the disabled flag are in place before
	// FinishSpawning completes the actor.
	const auto AddLane = [this](EVornTeam Team, const char* Name) {
		FActorSpawnParameters Deferred;
		Deferred.bDeferConstruction = true;
		AVornLaneSpawner* Spawner = World->SpawnActor<AVornLaneSpawner>(FTransform(FVector::ZeroVector), Deferred);
		Spawner->Team = Team;
		Spawner->LaneName = FName(Name);
		Spawner->bEnabled = false;
		Spawner->FinishSpawning(FTransform(FVector::ZeroVector));
	};
	AddLane(EVornTeam::West, "Floresta");
	AddLane(EVornTeam::West, "Estrada");
	AddLane(EVornTeam::West, "Rio");
	// A second spawner on the same lane adds no lane: with one bot on each of the three names, the
	// fourth bot starts over at Estrada.
	AddLane(EVornTeam::West, "Estrada");
	AddLane(EVornTeam::East, "Bairro");
	TArray<FName> Lanes;
	for (int32 I = 0; I < 4; ++I)
		Lanes.push_back(GameMode->SpawnBot(EVornTeam::West, NAME_None, EVornBotDifficulty::Easy, NAME_None)->LaneName);
	const TArray<FName> Expected = {FName("Estrada"), FName("Floresta"), FName("Rio"), FName("Estrada")};
	EXPECT_EQ(Lanes, Expected);
	EXPECT_EQ(GameMode->ChooseBotLane(EVornTeam::East), FName("Bairro"));
	EXPECT_EQ(GameMode->ChooseBotLane(EVornTeam::Neutral), NAME_None);
}
