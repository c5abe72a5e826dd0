// Lane rotation on three parallel lanes of the West side (Bairro y 5000, Estrada y 0, Floresta y -5000):
// who counts on which lane, the advantage each difficulty wants, the tie between lanes, the way home and
// the conditions under which the planner only schedules its next look.
#include "Korvandrel/AI/VornBotTacticsTestWorld.h"

#include "Engine/Framework/PlayerStart.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Units/VornCommanderAssault.h"
#include "Korvandrel/Units/VornTurret.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	// The kind decides how Place creates the unit. Enemy and HumanAlly are bare commanders from
	// SpawnUnit with no controller behind them, while both ally bot kinds come from the game mode
	// and so carry a LaneName.
	enum class EPlaced : uint8
	{
		Enemy,
		// An allied bot assigned to the lane of Y, standing at X on Estrada.
		AllyBotOnEstrada,
		AllyBot,
		HumanAlly,
	};

	struct FPlaced
	{
		EPlaced What;
		// X runs along the lanes and Y across them. For AllyBotOnEstrada, Y picks the lane only
		// and the unit stands at y 0.
		double X, Y;
	};

	const FName Estrada("Estrada");
	const FName Bairro("Bairro");
	const FName Floresta("Floresta");

	// The limits lie halfway between neighbouring lanes, and a Y of exactly 2500 or -2500 still
	// belongs to Estrada.
	FName LaneAtY(double Y)
	{
		return Y > 2500.0 ? Bairro : (Y < -2500.0 ? Floresta : Estrada);
	}

	class VornBotRotation : public FVornBotTacticsTestWorld
	{
	protected:
		// A world 61 s into the match with both bases, and a West bot on Lane at (0, BotY).
		AVornBotController* StartWorld(EVornBotDifficulty Difficulty, FName Lane, double BotY = 0.0)
		{
			CreateTestWorld(NM_Standalone);
			World->SpawnActor<APlayerStart>(FVector(-8000.0, 0.0, 0.0))->PlayerStartTag = FName("West");
			World->SpawnActor<APlayerStart>(FVector(8000.0, 0.0, 0.0))->PlayerStartTag = FName("East");
			GameState->StartMatchClock(0.f);
			// With the clock this far on, Now() minus the 40 s of calm used below stays positive
			// and cannot be mistaken for -1, the value that means no calm has begun.
			Advance(61.0, 1.f);
			// MakeBot also sets Commander and stops the bot's think timer, so the planner runs
			// only when a test calls it.
			AVornBotController* Bot = MakeBot(Difficulty, FVector(0.0, BotY, 0.0));
			for (const FName Name : {Bairro, Estrada, Floresta})
			{
				const double Y = Name == Bairro ? 5000.0 : (Name == Floresta ? -5000.0 : 0.0);
				Bot->TeamLanes.push_back(FVornBotLane{Name, {FVector(-7000.0, Y, 0.0), FVector(7000.0, Y, 0.0)}});
			}
			Bot->LaneName = Lane;
			// Home is Estrada whatever Lane says, so a bot started on Bairro counts as a visitor
			// there.
			Bot->HomeLaneName = Estrada;
			return Bot;
		}

		void Place(const FPlaced& Placed)
		{
			const FVector Where(Placed.X, Placed.Y, 0.0);
			switch (Placed.What)
			{
			case EPlaced::Enemy: SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Where, nullptr, FUnitSetup(), AVornCommanderAssault::StaticClass()); break;
			case EPlaced::HumanAlly: SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, Where, nullptr, FUnitSetup(), AVornCommanderAssault::StaticClass()); break;
			case EPlaced::AllyBot:
			case EPlaced::AllyBotOnEstrada:
			{
				// SpawnBot is called directly because MakeBot would point Commander at this ally,
				// and the tests hand Commander to the planner as the unit of the bot under test.
				AVornBotController* Ally = GameMode->SpawnBot(EVornTeam::West, FName("Assault"), EVornBotDifficulty::Medium, NAME_None);
				World->GetTimerManager().ClearTimer(Ally->ThinkTimer);
				// The assigned lane and the place can differ: AllyBotOnEstrada at (300, 5000) gets
				// the lane Bairro but stands at (300, 0).
				Ally->LaneName = LaneAtY(Placed.Y);
				Ally->GetCommander()->SetActorLocation(Placed.What == EPlaced::AllyBot ? Where : FVector(Placed.X, 0.0, 0.0));
				break;
			}
			}
		}
	};
}

TEST_F(VornBotRotation, MovesWhereVisibleEnemiesOutnumberTheAllies)
{
	struct FCase
	{
		const char* Name;
		EVornBotDifficulty Difficulty;
		float CalmSeconds; // below 0: the own lane's calm starts now
		bool bPushing;
		TArray<FPlaced> Units;
		FName ExpectedLane;
		// Part of the logged reason; null where the bot stays and no reason is looked for.
		const char* ExpectedReason;
	};
	// In the logged reasons "la" leaves the bot out and "aqui" counts it, so "1 contra 2" is one
	// enemy against the bot and one ally. Easy wants one more enemy than allies over there: 2
	// against 1 moves it, 1 against 1 does not. In the crowded case 4 against 3 would be enough,
	// so only the three allies already there hold it back. The enemy at x 6500 would pin the bot
	// as in the first case if it counted.
	const FCase Cases[] = {
		{"outnumbered on its own lane: it stays", EVornBotDifficulty::Easy, -1.f, false,
			{{EPlaced::Enemy, 2000.0, 0.0}, {EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::Enemy, 2100.0, 5000.0}}, Estrada, nullptr},
		{"even on its own lane with an allied bot: it may still go", EVornBotDifficulty::Easy, -1.f, false,
			{{EPlaced::Enemy, 2000.0, 0.0}, {EPlaced::AllyBot, 500.0, 0.0}, {EPlaced::Enemy, 2000.0, 5000.0}}, Bairro,
			"reforco: 1 inimigo(s) a vista contra 0 aliado(s) la; aqui 1 contra 2"},
		{"Easy: two enemies against one ally", EVornBotDifficulty::Easy, 40.f, false,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::Enemy, 2100.0, 5000.0}, {EPlaced::AllyBot, 0.0, 5000.0}}, Bairro,
			"reforco: 2 inimigo(s) a vista contra 1 aliado(s) la; aqui 0 contra 1"},
		{"Easy: one enemy against one ally is no reason", EVornBotDifficulty::Easy, 40.f, false,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::AllyBot, 0.0, 5000.0}}, Estrada, nullptr},
		{"Hard, calm for 25 s: an even lane is an ambush", EVornBotDifficulty::Hard, 25.f, false,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::AllyBot, 0.0, 5000.0}}, Bairro,
			"emboscada: 1 inimigo(s) a vista contra 1 aliado(s) la; aqui 0 contra 1"},
		{"Hard with an enemy structure in sight: no ambush", EVornBotDifficulty::Hard, 25.f, true,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::AllyBot, 0.0, 5000.0}}, Estrada, nullptr},
		{"Medium, calm for only 25 s: no ambush", EVornBotDifficulty::Medium, 25.f, false,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::AllyBot, 0.0, 5000.0}}, Estrada, nullptr},
		{"more than two allies there already", EVornBotDifficulty::Easy, 40.f, false,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::Enemy, 2100.0, 5000.0}, {EPlaced::Enemy, 2200.0, 5000.0}, {EPlaced::Enemy, 2300.0, 5000.0},
				{EPlaced::AllyBot, 0.0, 5000.0}, {EPlaced::AllyBot, 100.0, 5000.0}, {EPlaced::HumanAlly, 200.0, 5000.0}},
			Estrada, nullptr},
		{"an enemy at its own base counts on no lane", EVornBotDifficulty::Easy, -1.f, false,
			{{EPlaced::Enemy, 6500.0, 0.0}, {EPlaced::Enemy, 2000.0, 5000.0}}, Bairro, "reforco: 1 inimigo(s)"},
		{"an allied bot counts on its lane wherever it stands", EVornBotDifficulty::Easy, 40.f, false,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::AllyBotOnEstrada, 300.0, 5000.0}}, Estrada, nullptr},
		{"equal lanes: the one passing nearer wins", EVornBotDifficulty::Easy, 40.f, false,
			{{EPlaced::Enemy, 2000.0, 5000.0}, {EPlaced::Enemy, 2000.0, -5000.0}}, Floresta, "reforco: 1 inimigo(s)"},
	};
	for (const FCase& Case : Cases)
	{
		// With the fog off, enemies 5000 away on another lane count as in sight without any ally
		// near them.
		Settings()->bFogOfWarEnabled = false;
		// Standing at y -200 the bot is 4800 from Floresta and 5200 from Bairro. That settles the
		// case of equal lanes, and since Bairro comes first in TeamLanes the result cannot come
		// from list order.
		AVornBotController* Bot = StartWorld(Case.Difficulty, Estrada, -200.0);
		for (const FPlaced& Placed : Case.Units) Place(Placed);
		Bot->CalmLaneSince = Case.CalmSeconds < 0.f ? -1.f : static_cast<float>(Now()) - Case.CalmSeconds;
		FVornBotPerception Seen;
		// Near measures from Commander, so the turret stands 1500 ahead of the bot. Only the
		// turret goes into Seen; the planner finds the enemy commanders in the world by itself.
		AVornUnitBase* Turret = Case.bPushing ? Near(EVornTeam::East, EVornUnitKind::Structure, 1500.0, 0.0, AVornTurret::StaticClass()) : nullptr;
		if (Turret) Seen.EnemyArmedStructures = {Turret};
		// Clearing the log here means a matching reason can only come from the call below.
		Log.Clear();
		Bot->PlanLaneRotation(Commander, Seen);
		EXPECT_EQ(Bot->LaneName, Case.ExpectedLane) << Case.Name;
		if (Case.ExpectedReason) { EXPECT_TRUE(Log.Contains(Case.ExpectedReason)) << Case.Name << "\n" << Log.Find("troca de lane"); }
		const float Cooldown = Case.Difficulty == EVornBotDifficulty::Easy ? 120.f : 50.f;
		const bool bMoved = Case.ExpectedLane != Estrada;
		// A move blocks the next look for the whole cooldown. Otherwise the wait is 6 to 7.6 s
		// depending on the bot's index, for example 7.2 s for index 3, so bots with different
		// remainders look at different times.
		EXPECT_FLOAT_EQ(Bot->NextLaneCheckTime, static_cast<float>(Now()) + (bMoved ? Cooldown : 6.f + static_cast<float>(Bot->BotIndex % 5) * 0.4f))
			<< Case.Name;
		// StartWorld creates a new world for each case, so the old one has to go first.
		DestroyTestWorld();
	}
}

TEST_F(VornBotRotation, GoesHomeOnceTheVisitedLaneHasStayedCalm)
{
	Settings()->bFogOfWarEnabled = false;
	AVornBotController* Bot = StartWorld(EVornBotDifficulty::Medium, Bairro, 5000.0);
	// The two waits of 19 s and 21 s enclose the limit for going home. No enemy is placed, so calm
	// is the only thing that changes between the calls.
	Bot->CalmLaneSince = static_cast<float>(Now()) - 19.f;
	Bot->PlanLaneRotation(Commander, FVornBotPerception());
	EXPECT_EQ(Bot->LaneName, Bairro) << "calm for 19 s";
	Bot->CalmLaneSince = static_cast<float>(Now()) - 21.f;
	// This call comes at the same moment as the first, so it also shows that the planner itself
	// does not wait for NextLaneCheckTime.
	Bot->PlanLaneRotation(Commander, FVornBotPerception());
	EXPECT_EQ(Bot->LaneName, Estrada);
	EXPECT_TRUE(Log.Contains("troca de lane Bairro -> Estrada (lane visitada calma: volta para a de origem)"));
	EXPECT_EQ(Bot->CalmLaneSince, -1.f) << "a lane change restarts the calm";
}

TEST_F(VornBotRotation, OnlySchedulesItsNextLookWhenItMayNotMove)
{
	struct FCase
	{
		const char* Name;
		bool bFog;
		float Health;
		bool bOneLane;
	};
	// Two unopposed enemies on Bairro would be reason enough for an Easy bot to move, so each case
	// spoils exactly one other condition.
	const FCase Cases[] = {
		{"the enemies hide in the fog", true, 1.f, false},
		{"below 60 % health", false, 0.59f, false},
		{"a single lane", false, 1.f, true},
	};
	for (const FCase& Case : Cases)
	{
		Settings()->bFogOfWarEnabled = Case.bFog;
		AVornBotController* Bot = StartWorld(EVornBotDifficulty::Easy, Estrada);
		Place({EPlaced::Enemy, 2000.0, 5000.0});
		Place({EPlaced::Enemy, 2100.0, 5000.0});
		Advance(0.5);
		// Health is set after the half second has passed, so nothing in that time can shift the
		// fraction away from 0.59.
		SetHealthFraction(Commander, Case.Health);
		// This keeps the first lane pushed by StartWorld, which is Bairro.
		if (Case.bOneLane) Bot->TeamLanes.resize(1);
		Bot->PlanLaneRotation(Commander, FVornBotPerception());
		EXPECT_EQ(Bot->LaneName, Estrada) << Case.Name;
		EXPECT_FLOAT_EQ(Bot->NextLaneCheckTime, static_cast<float>(Now()) + 6.f + static_cast<float>(Bot->BotIndex % 5) * 0.4f) << Case.Name;
		DestroyTestWorld();
	}
}
