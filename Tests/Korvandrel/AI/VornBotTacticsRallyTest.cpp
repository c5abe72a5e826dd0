// The rally: the vorn.BotRally command's arguments, its cancel and usage lines, the server-only gate, the
// ground point under hills and valleys, and the fight at the rally point.
#include "Korvandrel/AI/VornBotTacticsTestWorld.h"

#include "Common/VornNetSession.h"
#include "Engine/Assets/Landscape.h"
#include "Engine/Core/Console.h"
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Korvandrel.h"

namespace
{
	// Fixture for rallies with one or more bots; the command is expected to reach all of them at
	// once.
	class VornBotRally : public FVornBotTacticsTestWorld
	{
	protected:
		TArray<AVornBotController*> MakeBots(int32 Count)
		{
			TArray<AVornBotController*> Bots;
			for (int32 Index = 0; Index < Count; ++Index) Bots.push_back(MakeBot(EVornBotDifficulty::Medium));
			return Bots;
		}
	};
}

// The commands run one after another on the same three bots, so each row starts from the rally
// state the previous row left.
TEST_F(VornBotRally, CommandStartsCancelsOrPrintsItsUsage)
{
	const TArray<AVornBotController*> Bots = MakeBots(3);
	// A dead bot still takes part: it is counted in the "3 bots" lines and gets the same rally
	// point and end time, but must not be revived by the end of a rally.
	Bots[2]->SetBotState(EVornBotState::Dead);
	struct FCase
	{
		const char* Command;
		const char* ExpectedLine;
		// Whether the bots are rallying after the command, not whether the command began it. The
		// usage rows expect true because the first rally goes on.
		bool bExpectRally;
		// A new rally starts: its point and end time are checked.
		bool bStarts;
		float ExpectedX, ExpectedY, ExpectedSeconds;
	};
	// Words in place of coordinates count as 0, "45s" counts as 45 and a fourth argument is
	// ignored. A duration of 0 or "inf" cancels, while one or two arguments print the usage,
	// except for a lone 0 or the word cancela.
	const FCase Cases[] = {
		{"vorn.BotRally 1200 -800 60", "Bots: rali em X=1200.000 Y=-800.000 Z=", true, true, 1200.f, -800.f, 60.f},
		{"vorn.BotRally 5", "Bots: uso vorn.BotRally X Y Segundos (0 cancela)", true, false, 0.f, 0.f, 0.f},
		{"vorn.BotRally 5 6", "Bots: uso vorn.BotRally X Y Segundos (0 cancela)", true, false, 0.f, 0.f, 0.f},
		{"vorn.BotRally 0", "Bots: rali cancelado (3 bots)", false, false, 0.f, 0.f, 0.f},
		{"vorn.BotRally oeste leste 30 extra", "Bots: rali em X=0.000 Y=0.000 Z=", true, true, 0.f, 0.f, 30.f},
		{"vorn.BotRally 1200 -800 0", "Bots: rali cancelado (3 bots)", false, false, 0.f, 0.f, 0.f},
		{"vorn.BotRally 300 400 45s", "por 45 s (3 bots)", true, true, 300.f, 400.f, 45.f},
		{"vorn.BotRally 300 400 inf", "Bots: rali cancelado (3 bots)", false, false, 0.f, 0.f, 0.f},
		{"vorn.BotRally cancela", "Bots: rali cancelado (3 bots)", false, false, 0.f, 0.f, 0.f},
	};
	for (const FCase& Case : Cases)
	{
		Log.Clear();
		Advance(0.5);
		ASSERT_TRUE(FConsoleManager::Get().Execute(Case.Command, World)) << Case.Command;
		EXPECT_TRUE(Log.Contains(Case.ExpectedLine)) << Case.Command;
		// Read after the command has run, so it compares the bots with each other and not with the
		// time before the command.
		const float Unchanged = Bots[0]->RallyEndTime;
		for (const AVornBotController* Bot : Bots)
		{
			EXPECT_EQ(Bot->IsRallying(), Case.bExpectRally) << Case.Command;
			EXPECT_EQ(Bot->RallyEndTime, Unchanged) << Case.Command << ": every bot ends together";
			if (!Case.bStarts) continue;
			EXPECT_EQ(Bot->RallyPoint.X, Case.ExpectedX) << Case.Command;
			EXPECT_EQ(Bot->RallyPoint.Y, Case.ExpectedY) << Case.Command;
			EXPECT_FLOAT_EQ(Bot->RallyEndTime, static_cast<float>(Now()) + Case.ExpectedSeconds) << Case.Command;
		}
	}
	EXPECT_EQ(Bots[0]->BotState, EVornBotState::Laning) << "a rally ends in Laning";
	// The last row cancels when no rally is running and must not renew the pause. The value still
	// dates from the "inf" row, one Advance of 0.5 s earlier, hence the subtraction.
	EXPECT_FLOAT_EQ(Bots[0]->EngageAllowedTime, static_cast<float>(Now()) - 0.5f + 3.f) << "not provoked into a fight for 3 s";
	EXPECT_EQ(Bots[2]->BotState, EVornBotState::Dead) << "a dead bot whose rally ends stays dead";
}

// Uses ground of two heights, so that a trace begun below the plateau would miss its surface.
TEST_F(VornBotRally, GroundPointIsTracedFromAboveTheHighestGround)
{
	// A plain at height 0 with a plateau 1500 high on its east half.
	FHeightField Field;
	Field.Origin = FVector(-4000.0, -4000.0, 0.0);
	Field.CellSize = 200.0;
	Field.Columns = 41;
	Field.Rows = 41;
	Field.Heights.resize(static_cast<size_t>(Field.Columns) * Field.Rows);
	// Heights are stored row by row. Column 25 lies at X = -4000 + 25 * 200 = 1000, so the sample
	// at 2000 is well on the plateau and the one at -2000 well on the plain.
	for (int32 Row = 0; Row < Field.Rows; ++Row)
		for (int32 Column = 0; Column < Field.Columns; ++Column) Field.Heights[Row * Field.Columns + Column] = Column >= 25 ? 1500.f : 0.f;
	FActorSpawnParameters Deferred;
	// The spawn is left open so that the height field is in place before FinishSpawning completes
	// the landscape.
	Deferred.bDeferConstruction = true;
	ALandscape* Landscape = World->SpawnActor<ALandscape>(FTransform::Identity, Deferred);
	Landscape->SetHeightField(std::move(Field));
	Landscape->FinishSpawning(FTransform::Identity);

	EXPECT_NEAR(AVornBotController::GetRallyGroundZ(World, 2000.0, 0.0), 1500.f, 1.f) << "on the plateau";
	EXPECT_NEAR(AVornBotController::GetRallyGroundZ(World, -2000.0, 0.0), 0.f, 1.f) << "on the plain";
}

TEST_F(VornBotRally, RallyingBotsFightNearThePointAndNeverRetreat)
{
	AVornBotController* Bot = MakeBot(EVornBotDifficulty::Medium);
	ASSERT_NE(Commander, nullptr);
	// The commander stands 1400 from the point, so the two enemies below are only 100 and 50 away
	// from it. Both are next to the bot, and only their distance from the rally point can explain
	// the different orders.
	const FVector Point = Commander->GetActorLocation() - FVector(1400.0, 0.0, 0.0);
	Bot->StartRally(Point, 60.f);
	struct FCase
	{
		double EnemyFromPoint;
		bool bExpectAttack;
	};
	for (const FCase& Case : {FCase{1500.0, false}, FCase{1450.0, true}})
	{
		AVornUnitBase* Enemy = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, Point + FVector(Case.EnemyFromPoint, 0.0, 0.0));
		FVornBotPerception Seen;
		Seen.EnemyCommanders = {Enemy};
		// Clears the memory of the last order, so the second case is not influenced by the move
		// ordered in the first.
		Bot->LastOrderType = EVornOrderType::None;
		Bot->TickRally(Commander, Seen);
		if (Case.bExpectAttack)
		{
			EXPECT_EQ(CurrentOrder().Type, EVornOrderType::Attack) << Case.EnemyFromPoint;
			EXPECT_EQ(CurrentOrder().TargetActor.Get(), Enemy);
		}
		else
		{
			EXPECT_EQ(CurrentOrder().Type, EVornOrderType::AttackMove) << Case.EnemyFromPoint << ": the bot goes to the point instead";
			EXPECT_NEAR(CurrentOrder().TargetLocation.X, Point.X, 0.01);
		}
		Enemy->Destroy();
	}

	// Low enough to show that the rally, and not good health, keeps the bot in the fight.
	SetHealthFraction(Commander, 0.1f);
	Bot->ThinkTick();
	EXPECT_EQ(Bot->BotState, EVornBotState::Fighting) << "10 % health in a rally keeps fighting";
	// One second past the 60 s of the rally. The end is not noticed until the next think tick,
	// which is called by hand.
	Advance(61.0);
	Bot->ThinkTick();
	EXPECT_FALSE(Bot->IsRallying());
	EXPECT_EQ(Bot->RallyEndTime, -1.f) << "the think tick ends a rally whose time is up";
	EXPECT_TRUE(Log.Contains("Bot 1 (None): fim do rali, volta para a lane"));
}

// Needs a real server with a remote client, so it runs its own session and log sink instead of the
// fixture. The two refused attempts come first, while the bot has never rallied, so a false
// IsRallying really means a refusal.
TEST(VornBotRallyGate, OnlyTheServerAndItsConsoleStartARally)
{
	FVornTestLogSink Log;
	FLog::AddSink(&Log);
	FVornNetSessionSettings Settings;
	Settings.GameModeClass = AVornGameMode::StaticClass();
	Settings.NumClients = 1;
	FVornNetSession Session(Settings);
	ASSERT_TRUE(Session.IsReady());
	AVornBotController* Bot = Cast<AVornGameMode>(Session.GetGameMode())->SpawnBot(EVornTeam::West, FName("Assault"),
		EVornBotDifficulty::Medium, NAME_None);
	ASSERT_NE(Bot, nullptr);

	Cast<AVornPlayerController>(Session.GetClientController(0))->ServerExec("vorn.BotRally 100 200 30");
	// The request has to travel from client to server, so the session must tick before the result
	// can be read.
	Session.Tick(0.2f);
	EXPECT_FALSE(Bot->IsRallying()) << "a remote client does not reach the server's console";
	EXPECT_TRUE(Log.Contains("ServerExec recusado"));

	// The console manager is shared by both sides of this session; the world passed in tells the
	// command where it was typed.
	FConsoleManager::Get().Execute("vorn.BotRally 100 200 30", Session.GetClientWorld(0));
	EXPECT_TRUE(Log.Contains("Bots: vorn.BotRally so vale no servidor (dedicado, de escuta ou jogo local)"));
	EXPECT_FALSE(Bot->IsRallying());

	FConsoleManager::Get().Execute("vorn.BotRally 100 200 30", Session.GetServerWorld());
	EXPECT_TRUE(Bot->IsRallying()) << "the server's own console (and its start-up commands) may";
	FLog::RemoveSink(&Log);
}
