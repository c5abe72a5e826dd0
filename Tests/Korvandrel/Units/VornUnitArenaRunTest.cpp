// The bounded headless run of the unit arena, as a person starts it from the command line: the game
// executable as a dedicated server on L_UnitArena with the shipped configuration, fixed steps for 120 s
// of simulated time. The placed riflemen fight by themselves until one side is gone. Also the walk of an
// attack order on the open field the unit benchmark fights on.
#include "Korvandrel/VornTestWorld.h"

#include "Common/VornGameProcess.h"

#include "Engine/Assets/MapLoader.h"
#include "Engine/Core/CoreTypes.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/AIController.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <regex>

namespace
{
	// A project folder of its own for one run: the project's Config/ and Content/ as they ship, and a
	// fresh Saved/ (no user settings, its own log file).
	struct FRunFolder
	{
		FRunFolder()
		{
			if (!Folder.IsValid()) return;
			const std::filesystem::path Project(FPaths::ProjectDir());
			std::error_code Error;
			std::filesystem::create_directory_symlink(Project / "Config", Root / "Config", Error);
			if (!Error) std::filesystem::create_directory_symlink(Project / "Content", Root / "Content", Error);
			bReady = !Error;
		}
		FVornTempFolder Folder{"vorn_arena_run"};
		std::filesystem::path Root = Folder.GetPath();
		bool bReady = false;
	};

	struct FRunResult
	{
		bool bStarted = false;
		bool bFinished = false;
		int Status = 0;
		FString Output;
	};

	// Runs the executable in Folder with Args, standard output and error into one file, for at most
	// MaxSeconds of real time (a run still going then is killed and reported unfinished).
	FRunResult RunGame(const FRunFolder& Folder, TArray<FString> Args, double MaxSeconds)
	{
		FVornGameLaunch Launch;
		Launch.Args = std::move(Args);
		Launch.Root = Folder.Root.string();
		Launch.OutputPath = (Folder.Root / "output.txt").string();
		FVornGameProcess Game(std::move(Launch));
		FRunResult Result;
		Result.bStarted = Game.Start();
		if (!Result.bStarted) return Result;
		Result.bFinished = Game.WaitForExit(MaxSeconds);
		Result.Status = Game.GetStatus();
		Result.Output = Game.ReadOutput();
		return Result;
	}

	struct FDeathLine
	{
		FString Victim;
		FString Team;
		FString Killer;
	};

	// The game's death lines ("%s (%s) morreu. Assassino: %s") in the order they were written.
	TArray<FDeathLine> FindDeathLines(const FString& Text)
	{
		static const std::regex Pattern(R"(LogVorn: (\S+) \((Oeste|Leste)\) morreu\. Assassino: (\S+))");
		TArray<FDeathLine> Lines;
		for (std::sregex_iterator It(Text.begin(), Text.end(), Pattern), End; It != End; ++It)
			Lines.push_back({(*It)[1].str(), (*It)[2].str(), (*It)[3].str()});
		return Lines;
	}

	int32 CountTeam(const TArray<FDeathLine>& Lines, const char* Team)
	{
		return static_cast<int32>(std::count_if(Lines.begin(), Lines.end(), [Team](const FDeathLine& Line) { return Line.Team == Team; }));
	}
}

TEST(VornUnitArenaRun, HeadlessServerRunFightsUntilOneSideIsDeadAndEndsCleanly)
{
	FRunFolder Folder;
	ASSERT_TRUE(Folder.bReady) << "no run folder under /tmp";
	const int32 Port = FindFreeUdpPort();
	ASSERT_GT(Port, 0);
	const TArray<FString> Args = {"L_UnitArena", "-VornServer", "-benchmark", "-fps=30", "-ExitAfter=120", Printf("-Port=%d", Port)};
	const FRunResult Run = RunGame(Folder, Args, 120.0);
	ASSERT_TRUE(Run.bStarted) << VORN_GAME_EXECUTABLE;
	ASSERT_TRUE(Run.bFinished) << "still running after 120 s of real time:\n" << Run.Output;
	EXPECT_TRUE(WIFEXITED(Run.Status) && WEXITSTATUS(Run.Status) == 0) << "status " << Run.Status << "\n" << Run.Output;

	// The map opened as a dedicated server and the whole bounded run took place.
	EXPECT_NE(Run.Output.find("Travel: opened L_UnitArena as dedicated server with VornGameMode"), FString::npos) << Run.Output;
	EXPECT_NE(Run.Output.find("EngineLoop: stopped after 3600 frames (120.000 s simulated"), FString::npos) << Run.Output;
	EXPECT_EQ(Run.Output.find(": Warning: "), FString::npos) << Run.Output;
	EXPECT_EQ(Run.Output.find(": Error: "), FString::npos) << Run.Output;

	// Every death is one line naming a rifleman of the other side as the killer, and one side lost all
	// of its riflemen (three West, two East) while the other still stands.
	const TArray<FDeathLine> Deaths = FindDeathLines(Run.Output);
	ASSERT_FALSE(Deaths.empty()) << Run.Output;
	for (const FDeathLine& Death : Deaths)
	{
		const char* VictimPrefix = Death.Team == "Oeste" ? "West_Rifleman_" : "East_Rifleman_";
		const char* KillerPrefix = Death.Team == "Oeste" ? "East_Rifleman_" : "West_Rifleman_";
		EXPECT_TRUE(Death.Victim.starts_with(VictimPrefix)) << Death.Victim;
		EXPECT_TRUE(Death.Killer.starts_with(KillerPrefix)) << Death.Victim << " killed by " << Death.Killer;
	}
	const int32 WestDeaths = CountTeam(Deaths, "Oeste");
	const int32 EastDeaths = CountTeam(Deaths, "Leste");
	EXPECT_TRUE((WestDeaths == 3 && EastDeaths < 2) || (EastDeaths == 2 && WestDeaths < 3))
		<< "West lost " << WestDeaths << " of 3, East " << EastDeaths << " of 2\n" << Run.Output;

	// The run's log file holds the same deaths.
	const FString LogFile = ReadWholeFile(Folder.Root / "Saved" / "Logs" / "Korvandrel.log");
	EXPECT_EQ(FindDeathLines(LogFile).size(), Deaths.size()) << LogFile;
}

// "-FixedSeed" makes the run reproducible: every run of the same command line has the same deaths in the
// same order. Without it the combat rolls start from the clock and about one run in six ends otherwise,
// so enough runs are compared to catch a stream that is not fixed.
TEST(VornUnitArenaRun, RunsWithFixedSeedPlayOutAlike)
{
	FRunFolder Folder;
	ASSERT_TRUE(Folder.bReady) << "no run folder under /tmp";
	constexpr int32 Runs = 16;
	TArray<FString> Outcomes;
	for (int32 Run = 0; Run < Runs; ++Run)
	{
		const int32 Port = FindFreeUdpPort();
		ASSERT_GT(Port, 0);
		const TArray<FString> Args = {"L_UnitArena", "-VornServer", "-benchmark", "-fps=30", "-ExitAfter=120", "-FixedSeed", Printf("-Port=%d", Port)};
		const FRunResult Result = RunGame(Folder, Args, 120.0);
		ASSERT_TRUE(Result.bStarted && Result.bFinished) << Result.Output;
		ASSERT_NE(Result.Output.find("EngineLoop: random streams start from a fixed seed (-FixedSeed)"), FString::npos) << Result.Output;
		FString Outcome;
		for (const FDeathLine& Death : FindDeathLines(Result.Output)) Outcome += Death.Victim + " by " + Death.Killer + "\n";
		ASSERT_FALSE(Outcome.empty()) << Result.Output;
		Outcomes.push_back(Outcome);
	}
	for (int32 Run = 1; Run < Runs; ++Run) EXPECT_EQ(Outcomes[Run], Outcomes[0]) << "run " << Run;
}

// A unit sent at an enemy out of reach walks on when its walk ends short of the reach (the path
// following gives up on a unit that is blocked, as rear ranks are behind their own front), instead of
// standing with its order for good.
class VornAttackOrderWalk : public FVornTestWorld
{
};

TEST_F(VornAttackOrderWalk, AWalkThatEndedShortOfTheReachStartsAgain)
{
	Settings()->bFogOfWarEnabled = false;
	ASSERT_TRUE(FMapLoader::LoadMap(World, "L_UnitBench"));
	UNavigationSystemV1* Navigation = UNavigationSystemV1::GetCurrent(World);
	ASSERT_NE(Navigation, nullptr);
	Navigation->Build();
	AVornUnitBase* Hunter = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(-1800, 0, 100));
	AVornUnitBase* Prey = SpawnUnit(EVornTeam::East, EVornUnitKind::SquadSoldier, FVector(1800, 0, 100));
	Prey->GetOrderComponent()->bAutoAttack = false;
	FVornOrder Order;
	Order.Type = EVornOrderType::Attack;
	Order.TargetActor = Prey;
	Hunter->GetOrderComponent()->IssueOrder(Order, false);
	Advance(0.5, 1.f / 32.f);
	AAIController* AI = Hunter->GetController<AAIController>();
	ASSERT_NE(AI, nullptr);
	ASSERT_EQ(AI->GetMoveStatus(), EPathFollowingStatus::Moving);

	// The walk ends from outside, far out of reach.
	AI->StopMovement();
	const double Stopped = FVector::Dist2D(Hunter->GetActorLocation(), Prey->GetActorLocation());
	ASSERT_GT(Stopped, Hunter->GetAttackRange() + 300.0);
	Advance(0.5, 1.f / 32.f);
	EXPECT_LT(FVector::Dist2D(Hunter->GetActorLocation(), Prey->GetActorLocation()), Stopped - 50.0) << "it walks on";

	double Elapsed = 1.0;
	while (Hunter->AttackCount == 0 && Elapsed < 15.0)
	{
		Advance(0.25, 1.f / 32.f);
		Elapsed += 0.25;
	}
	EXPECT_GT(Hunter->AttackCount, 0);
	EXPECT_TRUE(Hunter->IsInAttackRange(Prey));
}
