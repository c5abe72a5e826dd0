// Which map objective a bot takes in a situation, how many bots of a side share one, and when a bot
// gives one up. Bots here do not think on their own: each test asks for one decision at a time.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/PlayerStart.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornOffensiveGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Map/VornCapturePoint.h"
#include "Korvandrel/Map/VornIntelCase.h"
#include "Korvandrel/Map/VornRune.h"
#include "Korvandrel/Units/VornHangar.h"
#include "Korvandrel/Units/VornUnitBase.h"

// Builds a map situation, asks a bot for one objective decision and checks the objective, its
// target, its deadline or the log line that names the reason. StartWorld comes first in a test,
// because it replaces the world and runs the match clock; points, cases and bots are added
// afterwards and so do not live through that time. Decide then runs UpdateObjectives for a single
// bot. Bots of a side see each other's objectives, so the order in which a test lets them decide
// is part of the situation.
class VornBotObjectives : public FVornTestWorld
{
protected:
	// A fresh world of GameModeClass with the clock at MatchSeconds of match time and a West base.
	void StartWorld(double MatchSeconds = 10.0, UClass* GameModeClass = nullptr)
	{
		CreateTestWorld(NM_Standalone, GameModeClass);
		World->SpawnActor<APlayerStart>(FVector(-8000.0, 0.0, 0.0))->PlayerStartTag = FName("West");
		World->SpawnActor<APlayerStart>(FVector(8000.0, 0.0, 0.0))->PlayerStartTag = FName("East");
		// The clock starts at zero and is then advanced, so MatchSeconds is the match time at
		// which the test begins to add things.
		GameState->StartMatchClock(0.f);
		Advance(MatchSeconds, 1.f);
	}

	// A Medium bot whose commander stands at Where; its own timer is stopped.
	AVornBotController* AddBot(EVornTeam Team, const FVector& Where, int32 Level = 1)
	{
		AVornBotController* Bot = GameMode->SpawnBot(Team, FName("Assault"), EVornBotDifficulty::Medium, NAME_None);
		if (!Bot) return nullptr;
		World->GetTimerManager().ClearTimer(Bot->ThinkTimer);
		// The loop below grants just the XP missing for the next level until Level is reached; the
		// default of 1 grants nothing.
		AVornPlayerState* State = Bot->GetVornPlayerState();
		while (State->GetPlayerLevel() < Level) State->AddXP(State->GetXPToNextLevel() - State->GetXP());
		Bot->GetCommander()->SetActorLocation(Where);
		Bot->NextObjectiveCheckTime = 0.f;
		return Bot;
	}

	// Clearing the next check time lets the bot choose right away, even when it has decided a
	// moment before. Without that, a second Decide at the same match time could be put off.
	static void Decide(AVornBotController* Bot)
	{
		Bot->NextObjectiveCheckTime = 0.f;
		Bot->UpdateObjectives(Bot->GetCommander(), FVornBotPerception());
	}

	static void SetHealthFraction(AVornUnitBase* Unit, float Fraction)
	{
		Unit->Attributes->SetHealth(Unit->Attributes->GetMaxHealth() * Fraction);
	}

	AVornCapturePoint* AddPoint(const FVector& Where, bool bCentral = false)
	{
		AVornCapturePoint* Point = World->SpawnActor<AVornCapturePoint>(Where);
		Point->bIsCentral = bCentral;
		return Point;
	}

	// Takes the point fully for Owner, then lets the other side win back Loss of it.
	static void HoldPoint(AVornCapturePoint* Point, EVornTeam Owner, float Loss)
	{
		// An Owner of None would count as East here, so callers have to leave unowned points
		// alone.
		const bool bWest = Owner == EVornTeam::West;
		// A lone unit of the owner for the full solo time takes the point. With a Loss of 0.1 a
		// lone opponent then works for a tenth of that time, which wears the hold down without
		// turning the point over.
		Point->StepServer(Point->SoloCaptureSeconds, bWest ? 1 : 0, bWest ? 0 : 1);
		if (Loss > 0.f) Point->StepServer(Point->SoloCaptureSeconds * Loss, bWest ? 0 : 1, bWest ? 1 : 0);
	}

	AVornIntelCase* AddCase(EVornTeam Owner, const FVector& Where)
	{
		AVornIntelCase* Case = World->SpawnActor<AVornIntelCase>(Where);
		Case->OwnerTeam = Owner;
		return Case;
	}

	// A case of Owner lying on the ground at Where, dropped by a fallen enemy carrier.
	AVornIntelCase* AddDroppedCase(EVornTeam Owner, const FVector& Where)
	{
		AVornIntelCase* Case = AddCase(Owner, Where);
		AVornUnitBase* Carrier = SpawnUnit(VornTeamUtil::GetOpposingTeam(Owner), EVornUnitKind::Commander, Where);
		// The touch must come before the death: only a carried case can be dropped. The handlers
		// are called directly, so no fight or walk is needed to get there.
		Case->HandleTouch(Carrier);
		Case->HandleCarrierDied(Carrier, nullptr);
		EXPECT_EQ(Case->GetIntelState(), EIntelState::Dropped);
		return Case;
	}
};

TEST_F(VornBotObjectives, TakesACapturePointOnlyWithinReachAndWhenItHasWorkThere)
{
	struct FCase
	{
		const char* Label;
		EVornTeam Owner;
		float Loss;
		double Distance;
		float Health;
		const char* Reason; // null: no objective
	};
	// The rows come in pairs around each limit: reach lies between 3000 and 4300, a loss of 0.01
	// is ignored while 0.1 calls for defence, and an enemy point asks for more health than 0.65.
	// At 0.45 even a free point is refused.
	const FCase Cases[] = {
		{"free point in reach", EVornTeam::None, 0.f, 3000.0, 1.f, "ponto livre ou do inimigo"},
		{"free point out of reach", EVornTeam::None, 0.f, 4300.0, 1.f, nullptr},
		{"own point firmly held", EVornTeam::West, 0.01f, 2000.0, 1.f, nullptr},
		{"own point being taken", EVornTeam::West, 0.1f, 2000.0, 1.f, "ponto do time sendo tomado"},
		{"enemy point, healthy", EVornTeam::East, 0.f, 2000.0, 0.8f, "ponto livre ou do inimigo"},
		{"enemy point, hurt", EVornTeam::East, 0.f, 2000.0, 0.65f, nullptr},
		{"free point, too hurt for any", EVornTeam::None, 0.f, 2000.0, 0.45f, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		StartWorld();
		AVornCapturePoint* Point = AddPoint(FVector(Case.Distance, 0.0, 0.0));
		if (Case.Owner != EVornTeam::None) HoldPoint(Point, Case.Owner, Case.Loss);
		AVornBotController* Bot = AddBot(EVornTeam::West, FVector::ZeroVector);
		SetHealthFraction(Bot->GetCommander(), Case.Health);
		// Drops what was logged during the setup, so a match further down comes from this
		// decision.
		Log.Clear();
		Decide(Bot);
		if (!Case.Reason)
		{
			EXPECT_EQ(Bot->Objective, EVornBotObjective::None);
			continue;
		}
		EXPECT_EQ(Bot->Objective, EVornBotObjective::CapturePoint);
		EXPECT_EQ(Bot->ObjectiveTarget.Get(), Point);
		// The time allowed is 45 seconds plus the walk at 280 units per second: 3000 away gives
		// about 55.7 seconds, 2000 away about 52.1.
		EXPECT_NEAR(Bot->ObjectiveDeadline - Bot->ObjectiveStartTime, 45.0 + Case.Distance / 280.0, 0.01);
		EXPECT_TRUE(Log.Contains(Printf("objetivo capturar ponto em %s (%s)", Point->GetName().c_str(), Case.Reason))) << Log.Find("objetivo");
	}
}

TEST_F(VornBotObjectives, ASideSharesMapObjectivesByItsNumberOfBots)
{
	struct FCase
	{
		int32 SideBots;
		int32 AlreadyOn;
		bool bTakes;
	};
	// Outside the capture-point match: one at a time below four bots, two from four on.
	const FCase Cases[] = {{3, 0, true}, {3, 1, false}, {4, 1, true}, {4, 2, false}, {5, 2, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Printf("%d bots, %d on objectives", Case.SideBots, Case.AlreadyOn));
		StartWorld();
		AVornRune* Rune = World->SpawnActor<AVornRune>(FVector(1000.0, 0.0, 0.0));
		TArray<AVornBotController*> Bots;
		for (int32 Index = 0; Index < Case.SideBots; ++Index) Bots.push_back(AddBot(EVornTeam::West, FVector(0.0, 300.0 * Index, 0.0)));
		// Starts at 1 so that the deciding bot stays free. Odd bots are put on a capture point and
		// even ones on a rune, which shows that both kinds fill the same quota.
		for (int32 Index = 1; Index <= Case.AlreadyOn; ++Index)
			Bots[Index]->Objective = Index % 2 ? EVornBotObjective::CapturePoint : EVornBotObjective::Rune;
		// A bot of the other side counts for nothing.
		AddBot(EVornTeam::East, FVector(0.0, -3000.0, 0.0))->Objective = EVornBotObjective::Rune;
		Decide(Bots[0]);
		EXPECT_EQ(Bots[0]->Objective, Case.bTakes ? EVornBotObjective::Rune : EVornBotObjective::None);
		if (Case.bTakes) { EXPECT_EQ(Bots[0]->ObjectiveTarget.Get(), Rune); }
	}
}

TEST_F(VornBotObjectives, TakesARuneNearerThanThreeThousand)
{
	// The limit is strict: at 2999 the rune is taken, at exactly 3000 it is not.
	for (const double Distance : {2999.0, 3000.0})
	{
		StartWorld();
		World->SpawnActor<AVornRune>(FVector(0.0, Distance, 0.0));
		AVornBotController* Bot = AddBot(EVornTeam::West, FVector::ZeroVector);
		Decide(Bot);
		EXPECT_EQ(Bot->Objective, Distance < 3000.0 ? EVornBotObjective::Rune : EVornBotObjective::None) << Distance;
	}
}

TEST_F(VornBotObjectives, InTheCapturePointMatchACentralPointWeighsDoubleAndTakesThreeBots)
{
	StartWorld(10.0, AVornOffensiveGameMode::StaticClass());
	AVornCapturePoint* Central = AddPoint(FVector(4000.0, 0.0, 0.0), true);
	AVornCapturePoint* Plain = AddPoint(FVector(0.0, 2500.0, 0.0));
	TArray<AVornBotController*> Bots;
	for (int32 Index = 0; Index < 5; ++Index) Bots.push_back(AddBot(EVornTeam::West, FVector::ZeroVector));
	// Score: (others x 0.6 + 1) x distance, halved when central: 2000, 3200, 4400 against 2500, 4000.
	const AActor* Expected[] = {Central, Plain, Central, Plain, nullptr};
	for (int32 Index = 0; Index < 5; ++Index)
	{
		// Each decision counts the bots placed before it. Bot 1 takes the central point (2000
		// against 2500), bot 2 the plain one (2500 against 3200), bot 3 the central one (3200
		// against 4000) and bot 4 the plain one (4000 against 4400).
		Decide(Bots[Index]);
		EXPECT_EQ(Bots[Index]->ObjectiveTarget.Get(), Expected[Index]) << "bot " << Index + 1;
	}
	// Both points would still have a score for the fifth bot, so it is the side's quota that
	// leaves it without one.
	EXPECT_EQ(Bots[4]->Objective, EVornBotObjective::None) << "four of five bots at most are on map objectives";
}

TEST_F(VornBotObjectives, AnIntelCaseInReachOutranksACapturePoint)
{
	for (const double CaseDistance : {4000.0, 5000.0})
	{
		SCOPED_TRACE(CaseDistance);
		StartWorld();
		AVornCapturePoint* Point = AddPoint(FVector(3000.0, 0.0, 0.0));
		AVornBotController* Bot = AddBot(EVornTeam::West, FVector::ZeroVector);
		// No case exists yet, so the bot settles on the point first; the next decision then has to
		// break off an objective already under way.
		Decide(Bot);
		ASSERT_EQ(Bot->Objective, EVornBotObjective::CapturePoint);
		AVornIntelCase* Case = AddDroppedCase(EVornTeam::West, FVector(0.0, CaseDistance, 0.0));
		Log.Clear();
		Decide(Bot);
		if (CaseDistance > 4500.0)
		{
			EXPECT_EQ(Bot->ObjectiveTarget.Get(), Point) << "a case beyond 4500 leaves the point alone";
			continue;
		}
		EXPECT_EQ(Bot->Objective, EVornBotObjective::IntelReturn);
		EXPECT_EQ(Bot->ObjectiveTarget.Get(), Case);
		EXPECT_TRUE(Log.Contains(Printf("Bot %d (%s): larga capturar ponto pela Carga", Bot->BotIndex, Bot->LaneName.ToString().c_str())));

		// A second bot of the side does not go for the same case; it may hunt the carrier later.
		AVornBotController* Second = AddBot(EVornTeam::West, FVector(0.0, 200.0, 0.0));
		// Asked directly, so the side's quota plays no part. At 3800 from the case this bot is
		// nearer than the first one, so distance is not why it is refused.
		EXPECT_FALSE(Second->TryIntelObjective(Second->GetCommander()));
	}
}

TEST_F(VornBotObjectives, OneBotStealsAnEnemyCaseAndCarriesItHomeEvenWhenRetreating)
{
	StartWorld();
	AVornIntelCase* Case = AddCase(EVornTeam::East, FVector(3000.0, 0.0, 0.0));
	AVornBotController* Thief = AddBot(EVornTeam::West, FVector::ZeroVector);
	AVornBotController* Other = AddBot(EVornTeam::West, FVector(0.0, 100.0, 0.0));
	Decide(Thief);
	// Standing only 100 aside, this bot has the case in reach too; it is turned away because the
	// thief decided first. It may still choose something else, hence the check for inequality
	// alone.
	Decide(Other);
	EXPECT_EQ(Thief->Objective, EVornBotObjective::IntelSteal);
	EXPECT_NE(Other->Objective, EVornBotObjective::IntelSteal);

	Case->HandleTouch(Thief->GetCommander());
	ASSERT_EQ(Case->GetIntelState(), EIntelState::Carried);
	Log.Clear();
	// Called without the reset that Decide makes: the change from stealing to carrying must not
	// wait for the next check time.
	Thief->UpdateObjectives(Thief->GetCommander(), FVornBotPerception());
	EXPECT_EQ(Thief->Objective, EVornBotObjective::IntelCarry);
	// Carrying gets a flat 900 seconds, not a time worked out from the distance.
	EXPECT_NEAR(Thief->ObjectiveDeadline - Thief->ObjectiveStartTime, 900.f, 0.01f);
	EXPECT_TRUE(Log.Contains("objetivo levar a Carga em"));
	EXPECT_TRUE(Log.Contains("(pegou a Carga)"));
	Thief->SetBotState(EVornBotState::Retreating);
	// The exception to the rule that a retreat ends an objective: the bot is falling back, yet
	// keeps the case and its errand.
	Thief->UpdateObjectives(Thief->GetCommander(), FVornBotPerception());
	EXPECT_EQ(Thief->Objective, EVornBotObjective::IntelCarry);
}

TEST_F(VornBotObjectives, AnObjectiveEndsForItsReasonAndALateTargetWaitsAMinute)
{
	StartWorld();
	AVornRune* Rune = World->SpawnActor<AVornRune>(FVector(1000.0, 0.0, 0.0));
	AVornBotController* Bot = AddBot(EVornTeam::West, FVector::ZeroVector);
	Decide(Bot);
	ASSERT_EQ(Bot->Objective, EVornBotObjective::Rune);
	// Long enough to pass the deadline of a rune 1000 away, so the next decision ends the
	// objective for lateness.
	Advance(14.0, 1.f);
	Log.Clear();
	Decide(Bot);
	EXPECT_TRUE(Log.Contains("fim do objetivo pegar runa em " + Rune->GetName())) << Log.Find("fim do objetivo");
	EXPECT_TRUE(Log.Contains("(prazo)"));
	// The rune is still there and in reach, so only the memory of having given it up keeps the bot
	// from choosing it again.
	Decide(Bot);
	EXPECT_EQ(Bot->Objective, EVornBotObjective::None) << "the only rune is given up for a minute";
	// One second more than the minute, after which the same rune can be chosen again.
	Advance(61.0, 1.f);
	Decide(Bot);
	EXPECT_EQ(Bot->Objective, EVornBotObjective::Rune);

	// A retreat ends any objective but carrying a case.
	Bot->SetBotState(EVornBotState::Retreating);
	// Clears the earlier ending by deadline from the log, so the reason found below belongs to the
	// retreat.
	Log.Clear();
	Decide(Bot);
	EXPECT_EQ(Bot->Objective, EVornBotObjective::None);
	EXPECT_TRUE(Log.Contains("(recuou)"));
}

TEST_F(VornBotObjectives, AHangarGroupFormsLateWithEnoughWillingAllies)
{
	struct FCase
	{
		double MatchSeconds;
		int32 LeaderLevel;
		int32 WillingAllies;
		bool bForms;
	};
	// Against the second row, the first lacks an ally and the third makes up for that with a
	// leader of level 13 instead of 12. The last has level and allies enough but comes too early:
	// the start time lies between 470 and 500 seconds.
	const FCase Cases[] = {
		{500.0, 12, 1, false},
		{500.0, 12, 2, true},
		{500.0, 13, 1, true},
		{470.0, 13, 2, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Printf("%.0f s, level %d, %d allies", Case.MatchSeconds, Case.LeaderLevel, Case.WillingAllies));
		StartWorld(Case.MatchSeconds);
		AVornUnitBase* Hangar = SpawnUnit(EVornTeam::East, EVornUnitKind::Structure, FVector(5000.0, 0.0, 0.0), nullptr, FUnitSetup(),
			AVornHangar::StaticClass());
		AVornBotController* Leader = AddBot(EVornTeam::West, FVector::ZeroVector, Case.LeaderLevel);
		TArray<AVornBotController*> Allies;
		// Level 7 is high enough to be called, while the bot of level 6 added below is not.
		for (int32 Index = 0; Index < Case.WillingAllies; ++Index) Allies.push_back(AddBot(EVornTeam::West, FVector(0.0, 500.0 * (Index + 1), 0.0), 7));
		// Too low a level to be called.
		AVornBotController* Green = AddBot(EVornTeam::West, FVector(0.0, -500.0, 0.0), 6);
		// Only the leader decides. The allies receive their objective from within this call, which
		// is why their own Decide is never run.
		Decide(Leader);
		if (!Case.bForms)
		{
			EXPECT_NE(Leader->Objective, EVornBotObjective::Hangar);
			continue;
		}
		EXPECT_EQ(Leader->Objective, EVornBotObjective::Hangar);
		EXPECT_EQ(Leader->ObjectiveTarget.Get(), Hangar);
		for (const AVornBotController* Ally : Allies)
		{
			EXPECT_EQ(Ally->Objective, EVornBotObjective::Hangar);
			// Called allies get 15 seconds more than the leader, so their objective does not run
			// out before the leader's.
			EXPECT_NEAR(Ally->ObjectiveDeadline - Leader->ObjectiveDeadline, 15.f, 0.01f);
		}
		// This bot stands 500 from the leader, as near as the first ally, so its level is what
		// keeps it out.
		EXPECT_EQ(Green->Objective, EVornBotObjective::None);
		EXPECT_TRUE(Log.Contains("(chamado por um aliado)"));
	}
}
