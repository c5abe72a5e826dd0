// Bots stepping out of enemy grenades and air strikes: who reacts, whether the escape is possible, where
// the bot runs, what it reports at the blast, and when a corridor counts.
#include "Korvandrel/AI/VornBotTacticsTestWorld.h"

#include "Engine/Core/RandomStream.h"
#include "Korvandrel/Abilities/VornAbilityGeometry.h"
#include "Korvandrel/Abilities/VornAirstrike.h"
#include "Korvandrel/Abilities/VornGrenade.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// Fixture for threats made by hand. Grenades and strikes get their fields set directly and are
	// then shown to the bot, so radius, flight time and distance are exact in each case.
	class VornBotDodge : public FVornBotTacticsTestWorld
	{
	protected:
		// Fills in the fields without calling Launch, so the tests hand the grenade to the bot
		// themselves through ReactToGrenade.
		AVornGrenade* Grenade(EVornTeam Team, const FVector& Landing, float Radius, float Flight)
		{
			AVornGrenade* Thrown = World->SpawnActor<AVornGrenade>(Landing, FRotator::ZeroRotator);
			Thrown->Team = Team;
			Thrown->LandingPoint = Landing;
			Thrown->Radius = Radius;
			Thrown->FlightSeconds = Flight;
			return Thrown;
		}

		// The bot does not run at once: a decision to dodge first shows as this timer, which
		// stands for its reaction time.
		bool IsReactionPending(const AVornBotController* Bot) const { return World->GetTimerManager().IsTimerActive(Bot->GrenadeReactionTimer); }
	};
}

TEST_F(VornBotDodge, ReactsOnlyToEnemyGrenadesItCanStillOutrun)
{
	struct FCase
	{
		const char* Name;
		EVornTeam GrenadeTeam;
		double Distance;
		float Radius;
		float Flight;
		bool bRally;
		bool bExpectReaction;
		// Null leaves the log unchecked; only the hopeless case has a message to look for.
		const char* ExpectedLog;
	};
	// The limit is 250 + 40 = 290, which 289 and 291 enclose. In the hopeless case the commander
	// is 10 from the centre of a 300 blast, and the message asks for 310 more, which would take it
	// to 320, 20 past the radius, within half a second.
	const FCase Cases[] = {
		{"enemy grenade inside the blast", EVornTeam::East, 200.0, 250.f, 1.0f, false, true, nullptr},
		{"just within radius + 40", EVornTeam::East, 289.0, 250.f, 1.0f, false, true, nullptr},
		{"just beyond radius + 40", EVornTeam::East, 291.0, 250.f, 1.0f, false, false, nullptr},
		{"own side's grenade", EVornTeam::West, 100.0, 250.f, 1.0f, false, false, nullptr},
		{"neutral grenade", EVornTeam::Neutral, 100.0, 250.f, 1.0f, false, false, nullptr},
		{"no way out in time", EVornTeam::East, 10.0, 300.f, 0.5f, false, false,
			"granada sem saida (a 10 do centro, raio 300: faltam 310 e so da para andar"},
		{"during a rally", EVornTeam::East, 100.0, 250.f, 1.0f, true, false, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		Log.Clear();
		// A Hard bot, because an Easy one leaves some grenades to chance and would make single
		// cases unreliable.
		AVornBotController* Bot = MakeBot(EVornBotDifficulty::Hard);
		ASSERT_NE(Commander, nullptr);
		if (Case.bRally) Bot->StartRally(Commander->GetActorLocation(), 30.f);
		const AVornGrenade* Thrown = Grenade(Case.GrenadeTeam, Commander->GetActorLocation() + FVector(Case.Distance, 0.0, 0.0), Case.Radius, Case.Flight);
		Bot->ReactToGrenade(Thrown, Case.Flight);
		EXPECT_EQ(IsReactionPending(Bot), Case.bExpectReaction) << Case.Name;
		if (Case.ExpectedLog) { EXPECT_TRUE(Log.Contains(Case.ExpectedLog)) << Case.Name; }
		Bot->EndRally();
		// Each case makes its own bot and commander, so the old commander is removed before the
		// next one.
		Commander->Destroy();
	}
}

TEST_F(VornBotDodge, EasyBotsDodgeOnlySomeGrenades)
{
	FVornRand::Seed(7);
	int32 Reactions = 0;
	constexpr int32 Throws = 200;
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Easy);
	for (int32 Throw = 0; Throw < Throws; ++Throw)
	{
		// A reaction still pending from the previous throw would be counted again for this one.
		World->GetTimerManager().ClearTimer(Bot->GrenadeReactionTimer);
		Bot->ReactToGrenade(Grenade(EVornTeam::East, Commander->GetActorLocation() + FVector(200.0, 0.0, 0.0), 250.f, 1.f), 1.f);
		Reactions += IsReactionPending(Bot) ? 1 : 0;
	}
	// 200 throws at 0.35 give 70, and 50 to 90 pass.
	EXPECT_NEAR(Reactions, Throws * 0.35, Throws * 0.1) << "an Easy bot dodges about a third of the grenades";
}

// Follows one dodge from reaction to report, then calls DodgeGrenade directly for the case where
// there is no direction away from the blast.
TEST_F(VornBotDodge, RunsStraightAwayAndReportsTheOutcomeAtTheBlast)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Hard);
	ASSERT_NE(Commander, nullptr);
	const FVector Start = Commander->GetActorLocation();
	const FVector Landing = Start + FVector(100.0, 0.0, 0.0);
	Bot->ReactToGrenade(Grenade(EVornTeam::East, Landing, 250.f, 1.f), 1.f);
	// Taken before the world advances, because the flight time counts from the moment of the
	// throw.
	const float Blast = static_cast<float>(Now()) + 1.f;
	Advance(0.25);
	EXPECT_EQ(CurrentOrder().Type, EVornOrderType::MoveNoAttack) << "the reaction came within 0.16 s";
	// 250 + 140 = 390. The commander started 100 on the -X side of the landing point, so it goes
	// on in that direction.
	EXPECT_NEAR(CurrentOrder().TargetLocation.X, Landing.X - 390.0, 0.01) << "radius + 140 beyond the landing point, straight away from it";
	EXPECT_NEAR(CurrentOrder().TargetLocation.Y, Landing.Y, 0.01);
	EXPECT_FLOAT_EQ(Bot->DodgeUntil, Blast + 0.05f);

	Commander->GetOrderComponent()->IssueOrder(FVornOrder{EVornOrderType::Stop}, false);
	// Places the commander 300 from the centre by hand, so the reported distance does not depend
	// on how far it really walked.
	Commander->SetActorLocation(Landing + FVector(-300.0, 0.0, 0.0));
	// Together with the 0.25 s before, this passes both the blast at 1 s and the end of the dodge
	// at 1.05 s.
	Advance(1.0);
	EXPECT_TRUE(Log.Contains("Bot 1: granada desviada (estava a 100 do centro, terminou a 300; raio 250)"));
	EXPECT_EQ(Bot->LastOrderType, EVornOrderType::None);

	// Standing on the landing point: the way home is the way out.
	const FVector Here = Commander->GetActorLocation();
	Bot->DodgeGrenade(Here, 250.f, static_cast<float>(Now()) + 1.f);
	const FVector Home = VornAbilityGeometry::HorizontalDirection(Bot->GetBaseLocation() - Here);
	// Without a usable direction home, the two checks below could not tell the way out from
	// standing still.
	ASSERT_GT(Home.Size2D(), 0.5) << "the base lies elsewhere";
	EXPECT_NEAR(CurrentOrder().TargetLocation.X, Here.X + Home.X * 390.0, 0.01);
	EXPECT_NEAR(CurrentOrder().TargetLocation.Y, Here.Y + Home.Y * 390.0, 0.01);
}

TEST_F(VornBotDodge, StepsSidewaysOutOfAnEnemyCorridorOnceItsReactionTimeHasPassed)
{
	// A run along +X from (5000, -6000) to (7000, -6000): four bombs, one every 500 units.
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	ASSERT_NE(Commander, nullptr);
	AVornAirstrike* Strike = World->SpawnActor<AVornAirstrike>(FVector(6000.0, -6000.0, 0.0), FRotator::ZeroRotator);
	Strike->StartPoint = FVector(5000.0, -6000.0, 0.0);
	Strike->EndPoint = FVector(7000.0, -6000.0, 0.0);
	Strike->BombCount = 4;
	Strike->BombRadius = 260.f;
	Strike->WarningSeconds = 2.5f;
	// Half of this gap after the 2.5 s warning lies between the first and the second bomb, which
	// the last two cases use.
	const float FirstGap = Strike->GetBombInterval();

	struct FCase
	{
		const char* Name;
		EVornTeam Team;
		double X, Y;
		float SinceWarning;
		bool bExpectEscape;
		double ExpectedY;
	};
	// The way out ends 260 + 180 = 440 from the centre line, on the side where the bot already
	// stands: from Y -5900 to -5560, from -6100 to -6440. The rows at 50 and 91 past the edge lie
	// on either side of the margin in which the corridor still counts.
	const FCase Cases[] = {
		{"Medium bot before its 0.6 s reaction", EVornTeam::East, 6000.0, -5900.0, 0.5f, false, 0.0},
		{"after the reaction: out on its own side", EVornTeam::East, 6000.0, -5900.0, 0.7f, true, -6000.0 + 440.0},
		{"on the other side", EVornTeam::East, 6000.0, -6100.0, 0.7f, true, -6000.0 - 440.0},
		{"own side's strike", EVornTeam::West, 6000.0, -5900.0, 0.7f, false, 0.0},
		{"beside the corridor, 91 beyond the bomb radius", EVornTeam::East, 6000.0, -6000.0 + 351.0, 0.7f, false, 0.0},
		{"50 beyond the corridor's end", EVornTeam::East, 7050.0, -5900.0, 0.7f, true, -6000.0 + 440.0},
		{"91 beyond the corridor's end", EVornTeam::East, 7091.0, -5900.0, 0.7f, false, 0.0},
		{"behind the bomb that already fell", EVornTeam::East, 5100.0, -5900.0, 2.5f + FirstGap * 0.5f, false, 0.0},
		{"ahead of the next bomb", EVornTeam::East, 5600.0, -5900.0, 2.5f + FirstGap * 0.5f, true, -6000.0 + 440.0},
	};
	for (const FCase& Case : Cases)
	{
		Strike->Team = Case.Team;
		// Moves the start of the strike into the past instead of advancing the world, so one
		// strike serves every case at any moment of its run.
		Strike->StartServerTime = static_cast<float>(AVornGameState::GetServerTime(World)) - Case.SinceWarning;
		Commander->GetOrderComponent()->IssueOrder(FVornOrder{EVornOrderType::Stop}, false);
		Commander->SetActorLocation(FVector(Case.X, Case.Y, Commander->GetActorLocation().Z));
		// Together with the Stop order this makes the bot forget the escape of the previous case,
		// so the order read below belongs to this one.
		Bot->LastOrderType = EVornOrderType::None;
		EXPECT_EQ(Bot->TryEscapeAirstrike(Commander), Case.bExpectEscape) << Case.Name;
		if (!Case.bExpectEscape) continue;
		EXPECT_EQ(CurrentOrder().Type, EVornOrderType::MoveNoAttack) << Case.Name;
		// The corridor runs along X, so a purely sideways step leaves X as it was.
		EXPECT_NEAR(CurrentOrder().TargetLocation.X, Case.X, 0.01) << Case.Name;
		EXPECT_NEAR(CurrentOrder().TargetLocation.Y, Case.ExpectedY, 0.01) << Case.Name << ": 180 beyond the bomb radius";
	}
}

// The only test here that uses Launch, and so the only one to cover the path from a thrown grenade
// to the bot's reaction.
TEST_F(VornBotDodge, LaunchedGrenadesAreAnnouncedToBotsUnlessTheSettingIsOff)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Hard);
	ASSERT_NE(Commander, nullptr);
	AVornUnitBase* Thrower = Near(EVornTeam::East, EVornUnitKind::Commander, 600.0);
	for (const bool bAnnounce : {true, false})
	{
		Settings()->bBotsDodgeGrenades = bAnnounce;
		// The first pass leaves a reaction pending, which would look like a reaction in the second
		// pass with the setting off.
		World->GetTimerManager().ClearTimer(Bot->GrenadeReactionTimer);
		AVornGrenade* Thrown = World->SpawnActor<AVornGrenade>(Thrower->GetActorLocation(), FRotator::ZeroRotator);
		// Lands 50 from the commander, well inside the 250 radius, so only the setting can decide
		// the outcome.
		Thrown->Launch(Thrower, Thrower->GetActorLocation(), Commander->GetActorLocation() + FVector(50.0, 0.0, 0.0), 100.f, 250.f, 1.f, 200.f);
		EXPECT_EQ(IsReactionPending(Bot), bAnnounce) << (bAnnounce ? "setting on" : "setting off");
	}
}
