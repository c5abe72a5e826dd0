// The match's shared state on the server: the clock and its text, day and night, the trench bonus of a
// side behind on net worth, the abandonment countdown, the weather line, morale and the kill log.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/VornGameSettings.h"

class VornGameState : public FVornTestWorld
{
protected:
	// Starts the clock so that match time is T now (the preparation stays 90 s).
	void SetMatchTime(float T)
	{
		GameState->StartMatchClock(90.f);
		// The clock starts at match time -90, so reaching T takes 90 s more: a T of 300 advances
		// 390 s.
		Advance(90.0 + T);
	}
};

TEST_F(VornGameState, BeforeTheClockStartsThePreparationShowsWhole)
{
	EXPECT_FALSE(GameState->IsMatchClockRunning());
	EXPECT_EQ(GameState->GetMatchTime(), -90.f);
	EXPECT_EQ(GameState->GetClockString(), "-1:30");
	EXPECT_FALSE(GameState->IsNight());
	EXPECT_EQ(GameState->GetPhase(), EVornMatchPhase::Preparation);

	// World time moves on before the clock starts. The match time of exactly 0 at the end
	// therefore shows that the clock counts from its own start, not from the world's.
	Advance(10.0);
	GameState->StartMatchClock(-1.f);
	EXPECT_TRUE(GameState->IsMatchClockRunning());
	EXPECT_EQ(GameState->GetPreparationSeconds(), UVornGameSettings::Get()->PreparationSeconds);
	// A negative length and NaN both fall back to the setting. NaN needs its own case because
	// every ordered comparison with it is false, so a check for values below 0 alone would let it
	// through.
	GameState->StartMatchClock(std::nanf(""));
	EXPECT_EQ(GameState->GetPreparationSeconds(), UVornGameSettings::Get()->PreparationSeconds);
	GameState->StartMatchClock(0.f);
	EXPECT_EQ(GameState->GetMatchTime(), 0.f) << "no preparation starts the match at once";
}

TEST_F(VornGameState, TheClockTextCountsMinutesWithoutCap)
{
	struct Case
	{
		float Seconds; // since the clock started, with 90 s of preparation
		const char* Text;
	};
	// Seconds are cut, not rounded, and the sign stays until match time 0: 89.625 is match time
	// -0.375 and reads "-0:00". 165.875 is 75.875, so "1:15", and 3815 is 3725, so "62:05" with no
	// hours. The rows must ascend because the loop only moves time forward.
	const Case Cases[] = {{0.f, "-1:30"}, {89.625f, "-0:00"}, {90.f, "0:00"}, {165.875f, "1:15"}, {3815.f, "62:05"}};
	GameState->StartMatchClock(90.f);
	float Done = 0.f;
	for (const Case& C : Cases)
	{
		Advance(C.Seconds - Done);
		Done = C.Seconds;
		EXPECT_EQ(GameState->GetClockString(), C.Text) << C.Seconds;
	}
}

TEST_F(VornGameState, DayAndNightAlternateFromADay)
{
	struct Case
	{
		float CycleSeconds;
		float MatchTime;
		bool bNight;
	};
	// Day and night each last one full cycle length, starting with day: 599 / 300 is 1 whole
	// cycle, odd, so night, and 600 / 300 is 2, even, so day. The rows with 0 and -5 make sure
	// that such settings still give an answer; both results agree with a cycle of one second.
	const Case Cases[] = {{300.f, 0.f, false}, {300.f, 299.f, false}, {300.f, 300.f, true}, {300.f, 599.f, true}, {300.f, 600.f, false},
		{0.f, 1.f, true}, {-5.f, 2.f, false}};
	for (const Case& C : Cases)
	{
		Settings()->DayNightCycleSeconds = C.CycleSeconds;
		CreateTestWorld(NM_Standalone);
		SetMatchTime(C.MatchTime);
		EXPECT_EQ(GameState->IsNight(), C.bNight) << C.CycleSeconds << " " << C.MatchTime;
	}
}

TEST_F(VornGameState, ASideBehindOnNetWorthDigsFaster)
{
	struct Case
	{
		int32 WestGold, EastGold;
		EVornTeam Team;
		float Bonus;
	};
	// The bonus follows the gap between the sides: 1500 gives nothing, 1501 gives 1.25, 4001 gives
	// 1.5 and 8001 gives 1.75. The richer side and those that are no side stay at 1.
	const Case Cases[] = {{1000, 2500, EVornTeam::West, 1.f}, {1000, 2501, EVornTeam::West, 1.25f}, {1000, 5001, EVornTeam::West, 1.5f},
		{1000, 9001, EVornTeam::West, 1.75f}, {1000, 9001, EVornTeam::East, 1.f}, {9001, 1000, EVornTeam::East, 1.75f},
		{1000, 9001, EVornTeam::None, 1.f}, {1000, 9001, EVornTeam::Neutral, 1.f}};
	for (const Case& C : Cases)
	{
		CreateTestWorld(NM_Standalone);
		AddPlayer("Ana", EVornTeam::West)->GetVornPlayerState()->AddGold(C.WestGold, true);
		AVornPlayerState* East = AddPlayer("Bia", EVornTeam::East)->GetVornPlayerState();
		// Paid in two parts with different flags, as net worth must count both. Subtracting the
		// half keeps odd totals whole: 2501 becomes 1250 and 1251.
		East->AddGold(C.EastGold / 2, false);
		East->AddGold(C.EastGold - C.EastGold / 2, true);
		// Large enough to upset either total if a neutral player's gold were counted.
		AddPlayer("Neutro", EVornTeam::Neutral)->GetVornPlayerState()->AddGold(99999, true);
		GameState->RecomputeNetWorth();
		EXPECT_EQ(GameState->GetNetWorth(EVornTeam::West), C.WestGold);
		EXPECT_EQ(GameState->GetNetWorth(EVornTeam::East), C.EastGold);
		EXPECT_EQ(GameState->GetTrenchBuildBonus(C.Team), C.Bonus) << C.WestGold << " " << C.EastGold;
	}
}

TEST_F(VornGameState, TheAbandonDeadlineMovesOnlyBeyondHalfASecond)
{
	GameState->SetAbandon(EVornTeam::East, 100.f);
	EXPECT_EQ(GameState->GetAbandonTeam(), EVornTeam::East);
	// 0.4 s from the stored deadline, so it is ignored. The next call is measured against the
	// stored 100, not against 100.4, and its 0.6 s is enough to move it.
	GameState->SetAbandon(EVornTeam::East, 100.4f);
	EXPECT_EQ(GameState->GetAbandonDeadlineServerTime(), 100.f);
	GameState->SetAbandon(EVornTeam::East, 100.6f);
	EXPECT_EQ(GameState->GetAbandonDeadlineServerTime(), 100.6f);
	// The same deadline with another team still has to be taken over.
	GameState->SetAbandon(EVornTeam::West, 100.6f);
	EXPECT_EQ(GameState->GetAbandonTeam(), EVornTeam::West);
	Advance(50.0);
	EXPECT_NEAR(GameState->GetAbandonSecondsLeft(), 50.6f, 1e-3f);
	// Server time is now 110, past the deadline of 100.6, and the time left stops at 0 instead of
	// going negative.
	Advance(60.0);
	EXPECT_EQ(GameState->GetAbandonSecondsLeft(), 0.f);
	GameState->SetAbandon(EVornTeam::None, 0.f);
	EXPECT_EQ(GameState->GetAbandonSecondsLeft(), 0.f);
}

TEST_F(VornGameState, WeatherLogsOnceAndSaysSnowOnSnowMaps)
{
	GameState->SetRaining(true);
	// A repeat of the current state must not log a second line.
	GameState->SetRaining(true);
	EXPECT_EQ(Log.Count("Clima: comecou a chover"), 1);
	GameState->SetRaining(false);
	EXPECT_EQ(Log.Count("Clima: parou de chover"), 1);
	EXPECT_FALSE(GameState->IsSnowing());

	// Set before the new world is made, because its game state works out the snow answer once and
	// then keeps it.
	Settings()->SnowMaps = {"L_Other", "L_ZuzezInverno"};
	CreateTestWorld(NM_Standalone);
	// The editor's play prefix and the letter case must not matter: this has to match
	// "L_ZuzezInverno" in the list.
	World->SetMapName("UEDPIE_0_l_zuzezinverno");
	GameState->SetRaining(true);
	EXPECT_TRUE(Log.Contains("Clima: comecou a nevar"));
	EXPECT_TRUE(GameState->IsSnowMap());
	EXPECT_TRUE(GameState->IsSnowing());
	World->SetMapName("L_Sandbox");
	EXPECT_TRUE(GameState->IsSnowMap()) << "the answer is computed once";
}

TEST_F(VornGameState, TeamCountersIgnoreOtherSidesAndMoraleStopsAtZero)
{
	EXPECT_EQ(GameState->GetMorale(EVornTeam::West), UVornGameSettings::Get()->StartingMorale);
	GameState->AddMorale(EVornTeam::East, -1000.f);
	EXPECT_EQ(GameState->GetMorale(EVornTeam::East), 0.f);
	GameState->AddMorale(EVornTeam::Neutral, 50.f);
	EXPECT_EQ(GameState->GetMorale(EVornTeam::Neutral), 0.f);
	// West appears twice and East once, so counters swapped between the sides would show.
	for (EVornTeam Team : {EVornTeam::West, EVornTeam::West, EVornTeam::East, EVornTeam::None, EVornTeam::Neutral})
	{
		GameState->AddKill(Team);
		GameState->AddIntelCapture(Team);
	}
	EXPECT_EQ(GameState->GetKills(EVornTeam::West), 2);
	EXPECT_EQ(GameState->GetKills(EVornTeam::East), 1);
	EXPECT_EQ(GameState->GetKills(EVornTeam::None), 0);
	EXPECT_EQ(GameState->GetIntelCaptures(EVornTeam::West), 2);
	EXPECT_EQ(GameState->GetIntelCaptures(EVornTeam::Neutral), 0);

	TArray<EVornMatchPhase> Heard;
	// Records each broadcast. Setting Laning twice must be heard once, since only a real change is
	// announced.
	GameState->OnPhaseChanged.AddLambda([&](EVornMatchPhase Phase) { Heard.push_back(Phase); });
	GameState->SetPhase(EVornMatchPhase::Laning);
	GameState->SetPhase(EVornMatchPhase::Laning);
	GameState->SetPhase(EVornMatchPhase::Ended);
	EXPECT_EQ(Heard, (TArray<EVornMatchPhase>{EVornMatchPhase::Laning, EVornMatchPhase::Ended}));
}

TEST_F(VornGameState, TheKillLogKeepsTheLatest24WithTheirIds)
{
	// Ids start at 1 and Gold is the index, so an entry's Id is its Gold plus 1. The 25th event
	// pushes out Id 1, and the rest keep their numbers, leaving 2 to 25.
	for (int32 Index = 0; Index < 25; ++Index)
	{
		FVornKillEvent Event;
		Event.Gold = Index;
		GameState->MulticastKillEvent(Event);
	}
	const TArray<FVornKillEventEntry>& Entries = GameState->GetKillEvents();
	ASSERT_EQ(Entries.size(), 24u);
	EXPECT_EQ(Entries.front().Id, 2);
	EXPECT_EQ(Entries.front().Event.Gold, 1);
	EXPECT_EQ(Entries.back().Id, 25);
}
