#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/KorvandrelModule.h"
#include "Korvandrel/VornMaps.h"

#include "Common/VornGameProcess.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/CsvProfiler.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ModuleManager.h"
#include "Engine/Core/Paths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <memory>

namespace
{
	const char* const SecondCopyLine = "Ja existe outra copia do jogo aberta (processo %u, janela ainda sem janela): esta fecha";
	const char* const MessageBoxText = "O jogo ja esta aberto (ou abrindo) neste computador. So pode haver uma copia rodando por vez.";
	const char* const ServerLine = "Modo servidor (-VornServer): sem janela nem jogador local";
	const char* const RunningLine = "EngineLoop: running";

	// The folder a run made for itself; a base of FGameProcess so that it is there before the run
	// starts and is removed only after the run has been stopped.
	struct FOwnedRoot
	{
		std::unique_ptr<FVornTempFolder> Folder;
	};

	// One run of the game executable in a project folder of its own (its Saved/ and log file), with its
	// standard error kept in a file.
	class FGameProcess : private FOwnedRoot, public FVornGameProcess
	{
	public:
		FGameProcess(TArray<FString> InArgs, FString InRoot = {})
			: FOwnedRoot{InRoot.empty() ? std::make_unique<FVornTempFolder>("vorn_startup") : nullptr},
			  FVornGameProcess(MakeLaunch(std::move(InArgs), Folder ? Folder->GetPath().string() : std::move(InRoot)))
		{
		}

		FString GetErrors() const { return ReadOutput(); }
		FString Describe() const
		{
			return Printf("args [%s] status %d%s, stderr:\n%s", StringUtil::Join(GetLaunch().Args, " ").c_str(), GetStatus(),
				WasKilled() ? " (killed after timeout)" : "", GetErrors().c_str());
		}
		const FString& GetRoot() const { return GetLaunch().Root; }

	private:
		static FVornGameLaunch MakeLaunch(TArray<FString> Args, FString Root)
		{
			static int32 Counter = 0;
			FVornGameLaunch Launch;
			Launch.Args = std::move(Args);
			Launch.OutputPath = Printf("%s/stderr_%d.txt", Root.c_str(), ++Counter);
			Launch.Root = std::move(Root);
			Launch.bDiscardStdout = true;
			return Launch;
		}
	};

	bool Contains(const FString& Text, std::string_view Part) { return Text.find(Part) != FString::npos; }
}

TEST(VornStartupModule, RegistersTheModuleAndItsCategoriesAtStart)
{
	EXPECT_TRUE(FModuleManager::Get().IsModuleRegistered("Korvandrel"));
	EXPECT_EQ(GetBuildTargetName(), "Korvandrel");

	const FLogCategory* Category = FLog::FindCategory("LogVorn");
	ASSERT_NE(Category, nullptr);
	EXPECT_EQ(Category, &LogVorn);
	EXPECT_EQ(LogVorn.GetVerbosity(), ELogVerbosity::Log);
	EXPECT_TRUE(LogVorn.IsActive(ELogVerbosity::Log));
	EXPECT_FALSE(LogVorn.IsActive(ELogVerbosity::Verbose));

	const int32 Hud = FCsvProfiler::Get().FindCategory("VornHud");
	ASSERT_GE(Hud, 0);
	EXPECT_EQ(Hud, VornCsv::GetHudCategory());
	EXPECT_TRUE(FCsvProfiler::Get().IsCategoryEnabled(Hud));

	EXPECT_TRUE(FKorvandrelModule().IsGameModule());
}

TEST(VornStartupModule, ServerSwitchMakesAServerWithoutWindow)
{
	const bool bWasClient = GIsClient;
	const bool bWasServer = GIsServer;
	const FString OldLine = FCommandLine::Get();

	FCommandLine::Set("L_Sandbox?BotsWest=5 -VornServer");
	GIsClient = true;
	GIsServer = false;
	FTestLogSink Sink;
	FKorvandrelModule Module;
	Module.StartupModule();
	EXPECT_FALSE(GIsClient);
	EXPECT_TRUE(GIsServer);
	EXPECT_TRUE(Sink.Contains(ServerLine, ELogVerbosity::Log));
	EXPECT_EQ(Sink.Count(ServerLine), 1);
	EXPECT_FALSE(Sink.Contains("Ja existe outra copia"));

	GIsClient = bWasClient;
	GIsServer = bWasServer;
	FCommandLine::Set(OldLine);
}

TEST(VornStartupMaps, TableListsTheFourMapsInOrder)
{
	struct FCase
	{
		const char* Map;
		const char* Label;
		const char* Description;
	};
	const FCase Cases[] = {
		{"L_Sandbox", "Treino (1 lane)", "Uma lane so e partida curta: bom para aprender e testar Comandantes."},
		{"L_Zuzez", "Zuzez 5v5", "O mapa principal: 3 lanes, jungle, riacho e o Posto de Comando inimigo para destruir."},
		{"L_Ofensiva", "Ofensiva", "Mapa grande com 5 pontos de captura: segure os pontos para zerar a Moral inimiga."},
		{"L_ZuzezInverno", "Zuzez Inverno",
			"O Zuzez no inverno: barro escuro, neve e pinheiros. Mesmo layout e mesmas regras do mapa principal."},
	};
	const TArray<FVornPlayableMap>& Maps = VornMapUtil::PlayableMaps();
	ASSERT_EQ(Maps.size(), std::size(Cases));
	for (size_t Index = 0; Index < Maps.size(); ++Index)
	{
		EXPECT_EQ(Maps[Index].MapName.ToString(), Cases[Index].Map);
		EXPECT_EQ(Maps[Index].Label, Cases[Index].Label);
		EXPECT_EQ(Maps[Index].Description, Cases[Index].Description);
		EXPECT_EQ(VornMapUtil::FindPlayableMap(FName(Cases[Index].Map)), &Maps[Index]);
		EXPECT_EQ(VornMapUtil::GetMapLabel(FName(Cases[Index].Map)), Cases[Index].Label);
	}
	EXPECT_EQ(VornMapUtil::GetMapLabel(FName("L_Desconhecido")), "?");
	EXPECT_EQ(VornMapUtil::GetMapLabel(FName()), "?");
	EXPECT_EQ(VornMapUtil::FindPlayableMap(FName("L_Desconhecido")), nullptr);
}

// Every case that takes part in the one-copy rule runs here, one after another, so that no two of
// them ever race for the computer's marker.
TEST(VornStartupSingleCopy, SecondCopyClosesWhileExemptRunsGoOn)
{
	// Long enough to outlive every other run below even on a loaded machine.
	FGameProcess First({"-ExitAfter=10"});
	ASSERT_TRUE(First.Start());
	ASSERT_TRUE(First.WaitForOutput(RunningLine, 10)) << First.Describe();
	ASSERT_TRUE(First.IsRunning()) << First.Describe();
	const FString FirstPidLine = Printf(SecondCopyLine, static_cast<uint32>(First.GetPid()));

	// An ordinary second client closes at once, naming the first copy, and never reaches its loop.
	// "VornServer" without its dash is a map name to open, not the server switch.
	for (const TArray<FString>& Args : {TArray<FString>{"-ExitAfter=1"}, TArray<FString>{"VornServer", "-ExitAfter=1"}})
	{
		FGameProcess Second(Args);
		ASSERT_TRUE(Second.Start());
		ASSERT_TRUE(Second.WaitForExit(5)) << Second.Describe();
		const FString Errors = Second.GetErrors();
		EXPECT_TRUE(Second.ExitedCleanly()) << Second.Describe();
		EXPECT_TRUE(Contains(Errors, FirstPidLine)) << Second.Describe();
		EXPECT_TRUE(Contains(Errors, MessageBoxText)) << Second.Describe();
		EXPECT_FALSE(Contains(Errors, RunningLine)) << Second.Describe();
		EXPECT_TRUE(Contains(ReadWholeFile(Second.GetRoot() + "/Saved/Logs/Korvandrel.log"), FirstPidLine));
	}

	// Exempt runs go on beside the first copy and run their whole time.
	struct FExempt
	{
		TArray<FString> Args;
		bool bServer;
	};
	const FExempt Exempt[] = {
		{{"-VornAllowMultiple", "-ExitAfter=1"}, false},
		{{"-nullrhi", "-ExitAfter=1"}, false},
		{{"-VornServer", "-ExitAfter=1"}, true},
	};
	std::vector<std::unique_ptr<FGameProcess>> Runs;
	for (const FExempt& Case : Exempt)
	{
		Runs.push_back(std::make_unique<FGameProcess>(Case.Args));
		ASSERT_TRUE(Runs.back()->Start());
	}
	for (size_t Index = 0; Index < Runs.size(); ++Index)
	{
		FGameProcess& Run = *Runs[Index];
		ASSERT_TRUE(Run.WaitForExit(10)) << Run.Describe();
		const FString Errors = Run.GetErrors();
		EXPECT_TRUE(Run.ExitedCleanly()) << Run.Describe();
		EXPECT_GE(Run.GetRunSeconds(), 0.9) << Run.Describe();
		EXPECT_TRUE(Contains(Errors, RunningLine)) << Run.Describe();
		EXPECT_FALSE(Contains(Errors, "Ja existe outra copia")) << Run.Describe();
		EXPECT_EQ(Contains(Errors, ServerLine), Exempt[Index].bServer) << Run.Describe();
	}

	EXPECT_TRUE(First.IsRunning()) << "the first copy must outlive the others\n" << First.Describe();
	ASSERT_TRUE(First.WaitForExit(16)) << First.Describe();
	EXPECT_TRUE(First.ExitedCleanly()) << First.Describe();
	EXPECT_FALSE(Contains(First.GetErrors(), "Ja existe outra copia")) << First.Describe();

	// Once the first copy is gone the next start is a first copy again; without -ExitAfter a client
	// has nothing to run yet and ends at once.
	FGameProcess Next({});
	ASSERT_TRUE(Next.Start());
	ASSERT_TRUE(Next.WaitForExit(5)) << Next.Describe();
	EXPECT_TRUE(Next.ExitedCleanly()) << Next.Describe();
	EXPECT_FALSE(Contains(Next.GetErrors(), "Ja existe outra copia")) << Next.Describe();
}

// These runs stay out of the one-copy rule (server, no rendering or opt-out), so they may run beside
// the test above.
TEST(VornStartupGame, AnyCommandLineEndsCleanly)
{
	const TArray<TArray<FString>> Cases = {
		{"-VornServer"},
		{"-VornServer", "-ExitAfter=abc"},
		{"-VornServer", "-ExitAfter="},
		{"-VornServer", "-ExitAfter=-3"},
		{"-VornServer", "-ExitAfter=nan"},
		{"-VornServer", "-ExitAfter=1e999"},
		{"-VornServer", "-benchmark", "-fps=0", "-ExitAfter=3"},
		{"-VornServer", "-benchmark", "-fps=99999999999999999999999", "-ExitAfter=0.5"},
		{"-VornServer", "-benchmark", "-fps=", "-fps=-30", "-ExitAfter=10"},
		{"-nullrhi", "garbage", "?a=b?", "", "=", "-", "--", "-=", "-ExitAfter=0.1"},
		{"-VornServer", "\"unterminated", "-ExitAfter=0.1"},
		{"-VornAllowMultiple", "%s%n%x%s", "-ExitAfter=99999999999999999999999999999999999999999999999999", "-NoStdErrLog", "-fps=x", "\"unterminated"},
	};
	std::vector<std::unique_ptr<FGameProcess>> Runs;
	for (const TArray<FString>& Args : Cases)
	{
		Runs.push_back(std::make_unique<FGameProcess>(Args));
		ASSERT_TRUE(Runs.back()->Start());
	}
	// The one with a year to run is stopped by the test: it must still be alive and well by then.
	FGameProcess& Year = *Runs.back();
	for (size_t Index = 0; Index + 1 < Runs.size(); ++Index)
	{
		ASSERT_TRUE(Runs[Index]->WaitForExit(10)) << Runs[Index]->Describe();
		// A dedicated server told to serve garbage says so and fails; every other run ends cleanly.
		if (Cases[Index].size() > 1 && Cases[Index][0] == "-VornServer" && Cases[Index][1] == "\"unterminated")
		{
			EXPECT_TRUE(WIFEXITED(Runs[Index]->GetStatus()) && WEXITSTATUS(Runs[Index]->GetStatus()) == 1) << Runs[Index]->Describe();
			EXPECT_TRUE(Contains(Runs[Index]->GetErrors(), "EngineLoop: a dedicated server cannot serve")) << Runs[Index]->Describe();
			continue;
		}
		EXPECT_TRUE(Runs[Index]->ExitedCleanly()) << Runs[Index]->Describe();
	}
	EXPECT_TRUE(Year.IsRunning()) << Year.Describe();
	kill(Year.GetPid(), SIGTERM);
	Year.WaitForExit(5);

	// Without -ExitAfter a server ends at once.
	EXPECT_LT(Runs[0]->GetRunSeconds(), 3.0) << Runs[0]->Describe();
	EXPECT_TRUE(Contains(Runs[0]->GetErrors(), ServerLine)) << Runs[0]->Describe();
}

TEST(VornStartupGame, ProcessesSharingAFolderKeepTheirOwnLogs)
{
	FGameProcess A({"-VornServer", "-ExitAfter=1"});
	ASSERT_TRUE(A.Start());
	ASSERT_TRUE(A.WaitForOutput(RunningLine, 10)) << A.Describe();
	FGameProcess B({"-VornServer", "-ExitAfter=0.2"}, A.GetRoot());
	ASSERT_TRUE(B.Start());
	ASSERT_TRUE(B.WaitForExit(10)) << B.Describe();
	ASSERT_TRUE(A.WaitForExit(10)) << A.Describe();
	EXPECT_TRUE(A.ExitedCleanly());
	EXPECT_TRUE(B.ExitedCleanly());

	const FString LogA = ReadWholeFile(A.GetRoot() + "/Saved/Logs/Korvandrel.log");
	const FString LogB = ReadWholeFile(A.GetRoot() + "/Saved/Logs/Korvandrel_2.log");
	EXPECT_TRUE(Contains(LogA, Printf("(process %u)", static_cast<uint32>(A.GetPid())))) << LogA;
	EXPECT_TRUE(Contains(LogA, "EngineLoop: exit")) << LogA;
	EXPECT_TRUE(Contains(LogB, Printf("(process %u)", static_cast<uint32>(B.GetPid())))) << LogB;
}
