// The capture-point match: held points pay gold by count and drain morale by weight (a central point
// weighs two), intel captures drain morale, and a side loses at zero morale or at the third capture.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornOffensiveGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"

// Scores the capture-point match by hand: tests pass made-up point states straight to the mode's
// scoring step, one call standing for one second, so no world time has to pass. A test starts the
// match clock first, since scoring is held back while preparation runs. Effects are then read from
// the game state's morale, the players' gold and the game mode's result.
class VornOffensiveGameMode : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Restart();
	}

	// A fresh capture-point match with one player a side.
	void Restart()
	{
		// Builds a new world, so the mode and both player states are fetched again below; pointers
		// kept from before a restart belong to the old match.
		CreateTestWorld(NM_Standalone, AVornOffensiveGameMode::StaticClass());
		Mode = Cast<AVornOffensiveGameMode>(GameMode);
		ASSERT_NE(Mode, nullptr);
		West = AddPlayer("Ana", EVornTeam::West)->GetVornPlayerState();
		// The last argument makes this player a bot, which lets the gold test cover bots.
		East = AddPlayer("Duda", EVornTeam::East, true)->GetVornPlayerState();
	}

	void Score(const TArray<FVornCapturePointState>& Points, int32 Seconds)
	{
		for (int32 Second = 0; Second < Seconds; ++Second) Mode->ScorePoints(Points);
	}

	AVornOffensiveGameMode* Mode = nullptr;
	AVornPlayerState* West = nullptr;
	AVornPlayerState* East = nullptr;
};

TEST_F(VornOffensiveGameMode, MoraleDrainsByTheDifferenceOfWeights)
{
	struct Case
	{
		TArray<FVornCapturePointState> Points;
		float WestLoss, EastLoss; // per second
	};
	// Nobody is a central point without a holder: beside East's plain point it adds no weight, so
	// West loses just 1 a second.
	const FVornCapturePointState WestCentral{EVornTeam::West, true}, WestPoint{EVornTeam::West, false}, EastPoint{EVornTeam::East, false},
		EastCentral{EVornTeam::East, true}, Nobody{EVornTeam::None, true};
	const Case Cases[] = {
		{{WestCentral}, 0.f, 2.f},
		{{WestCentral, WestPoint, WestPoint, EastPoint}, 0.f, 4.f},
		{{WestPoint, EastPoint}, 0.f, 0.f},
		{{EastCentral, WestPoint, WestPoint}, 0.f, 0.f},
		{{EastPoint, Nobody}, 1.f, 0.f},
	};
	for (const Case& C : Cases)
	{
		// Each case needs morale back at its starting 500, as the losses would otherwise add up
		// across cases.
		Restart();
		GameState->StartMatchClock(0.f);
		Score(C.Points, 10);
		EXPECT_FLOAT_EQ(GameState->GetMorale(EVornTeam::West), 500.f - 10.f * C.WestLoss);
		EXPECT_FLOAT_EQ(GameState->GetMorale(EVornTeam::East), 500.f - 10.f * C.EastLoss);
	}
}

TEST_F(VornOffensiveGameMode, HeldPointsPayEveryPlayerOfTheSideByCount)
{
	GameState->StartMatchClock(0.f);
	const FVornCapturePointState WestCentral{EVornTeam::West, true}, EastPoint{EVornTeam::East, false};
	// West's point is central yet pays like a plain one: six seconds give 3 gold, while East's two
	// points give 6.
	Score({WestCentral, EastPoint, EastPoint}, 6);
	EXPECT_EQ(West->GetReliableGold(), 3) << "one point: one gold every two seconds";
	EXPECT_EQ(East->GetReliableGold(), 6) << "two points pay twice, bots included";
	Score({WestCentral, EastPoint, EastPoint, EastPoint}, 2);
	EXPECT_EQ(East->GetReliableGold(), 6 + 3) << "three points pay 1 and 2 in turns";
}

TEST_F(VornOffensiveGameMode, NothingMovesDuringThePreparation)
{
	GameState->StartMatchClock(90.f);
	// With the clock past preparation, these 30 seconds would take 60 morale from East and pay
	// West 15 gold.
	Score({{EVornTeam::West, true}}, 30);
	EXPECT_EQ(GameState->GetMorale(EVornTeam::East), 500.f);
	EXPECT_EQ(West->GetGold(), 0);
}

TEST_F(VornOffensiveGameMode, ASideAtZeroMoraleLoses)
{
	GameState->StartMatchClock(0.f);
	// A central point drains 2 a second, so 249 seconds leave East with 2 morale and the next one
	// empties it.
	Score({{EVornTeam::West, true}}, 249);
	EXPECT_FALSE(GameMode->IsMatchOver());
	Score({{EVornTeam::West, true}}, 1);
	EXPECT_TRUE(GameMode->IsMatchWonByWest());
	EXPECT_TRUE(Log.Contains("Moral do time Leste zerada"));
	Score({{EVornTeam::East, true}}, 10);
	EXPECT_EQ(GameState->GetMorale(EVornTeam::West), 500.f) << "nothing is scored after the end";
}

TEST_F(VornOffensiveGameMode, TheThirdIntelCaptureWinsAndACaptureThatEmptiesMoraleToo)
{
	GameState->StartMatchClock(0.f);
	// The capturing side comes first, then the side that loses 100 morale. After three captures
	// West would still have 200, so it is the count that ends the match.
	Mode->OnIntelCaptured(EVornTeam::East, EVornTeam::West);
	Mode->OnIntelCaptured(EVornTeam::East, EVornTeam::West);
	EXPECT_EQ(GameState->GetMorale(EVornTeam::West), 300.f);
	EXPECT_FALSE(GameMode->IsMatchOver());
	Mode->OnIntelCaptured(EVornTeam::East, EVornTeam::West);
	EXPECT_TRUE(GameMode->IsMatchOver());
	EXPECT_EQ(GameState->GetWinnerTeam(), EVornTeam::East);
	EXPECT_TRUE(Log.Contains("Captura de Inteligencia: time Leste tem 3"));

	Restart();
	GameState->StartMatchClock(0.f);
	GameState->AddMorale(EVornTeam::East, -420.f);
	Mode->OnIntelCaptured(EVornTeam::West, EVornTeam::East);
	EXPECT_TRUE(GameMode->IsMatchWonByWest()) << "80 morale and a capture of 100";

	Restart();
	GameState->StartMatchClock(0.f);
	// This is the first capture of a fresh match and drains neither side, so neither the count nor
	// morale accounts for the win.
	Mode->OnIntelCaptured(EVornTeam::West, EVornTeam::Neutral);
	EXPECT_TRUE(GameMode->IsMatchWonByWest()) << "a case of neither side ends the match at once";
}

TEST_F(VornOffensiveGameMode, OutpostsOpenFromTheEndOfThePreparation)
{
	EXPECT_EQ(Mode->OutpostTeleportUnlockSeconds, 0.f);
	EXPECT_TRUE(AVornOffensiveGameMode::IsOffensiveMode(World));
	// The test arena has no capture points, so the mode gathers none and logs a count of 0.
	EXPECT_TRUE(Mode->GatherCapturePoints().empty());
	EXPECT_TRUE(Log.Contains("Modo Ofensiva: 0 ponto(s) de captura"));
}
