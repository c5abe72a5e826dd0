// The console commands of the interface and of the tutorial: the menu, shop, HUD tab and minimap switches,
// the Esc cascade, the tutorial's step list driven from the console, chat lines that reach the server's
// relay over the network, and the wheel over the open chat panel.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Korvandrel/Core/VornCameraPawn.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornInputTestSession.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornTutorialGameMode.h"
#include "Korvandrel/UI/VornChatInput.h"
#include "Korvandrel/UI/VornHUD.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/LocalPlayer.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"

#include <algorithm>

// ---- The tutorial from the console -----------------------------------------------------------------------

class VornTutorialCommands : public FVornTestWorld
{
protected:
	// The scoped project folder comes first, so options read or saved during the test use it.
	// Dropping the cached options then keeps values loaded by an earlier test from showing up in
	// this one.
	void SetUp() override
	{
		ProjectDir = std::make_unique<FVornScopedProjectDir>();
		FVornTestWorld::SetUp();
		VornInterfaceOptions::ForgetCachedOptions();
	}
	void TearDown() override
	{
		// Teardown runs in the opposite order: the world goes while the folder still exists, and
		// the cache is dropped so that nothing read from this folder outlives it.
		DestroyTestWorld();
		VornInterfaceOptions::ForgetCachedOptions();
		FVornTestWorld::TearDown();
		ProjectDir.reset();
	}

	// A tutorial of that part with StepCount steps (none completes by itself) and the player's commander.
	void MakeTutorial(int32 Part, int32 StepCount, bool bStart = true)
	{
		// Each call makes a new world, so a test may call this several times. Tutorial and Player
		// are then set again, and pointers kept from the call before must not be used.
		CreateTestWorld(NM_Standalone, AVornTutorialGameMode::StaticClass(), "?TutorialPart=" + std::to_string(Part));
		Tutorial = Cast<AVornTutorialGameMode>(GameMode);
		// Step names count from 1 while the chapter uses whole division, so two steps share each
		// chapter: passo1 and passo2 are in Capitulo 0, passo3 and passo4 in Capitulo 1.
		for (int32 Step = 0; Step < StepCount; ++Step)
			Tutorial->AddStep(FName("passo" + std::to_string(Step + 1)), "Capitulo " + std::to_string(Step / 2), "Faca isto", "Objetivo");
		Player = AddPlayer("Ana", EVornTeam::West);
		// With bStart false the part stays unstarted, which lets a test add its own steps or send
		// commands first and call StartPart later.
		if (bStart) StartPart();
	}
	// The part begins once the player has a commander and some time has passed, so both are
	// supplied here. A failed ASSERT in this helper leaves only the helper; the calling test goes
	// on.
	void StartPart()
	{
		AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Player->GetVornPlayerState());
		Player->GetVornPlayerState()->SetCommander(Commander);
		Advance(0.625);
		ASSERT_TRUE(Tutorial->bPartStarted);
	}

	std::unique_ptr<FVornScopedProjectDir> ProjectDir;
	AVornTutorialGameMode* Tutorial = nullptr;
	AVornPlayerController* Player = nullptr;
};

// Each step command must be accepted by the console yet do no more than log its own warning when
// the game mode is not a tutorial. VornTutorialExit is checked for the opposite: the line about
// leaving must not appear.
TEST_F(VornTutorialCommands, OutsideTheTutorialTheCommandsOnlyWarn)
{
	AVornPlayerController* Ana = AddPlayer("Ana", EVornTeam::West);
	const struct
	{
		const char* Line;
		const char* Warning;
	} Cases[] = {
		{"VornTutorialGoto 1", "VornTutorialGoto: fora do tutorial"},
		{"VornTutorialNext", "VornTutorialNext: fora do tutorial"},
		{"VornTutorialPart 2", "VornTutorialPart: fora do tutorial (no menu, use VornMenuTutorial <parte>)"},
	};
	for (const auto& C : Cases)
	{
		EXPECT_TRUE(Ana->ConsoleCommand(C.Line));
		EXPECT_TRUE(Log.Contains(C.Warning)) << C.Line;
	}
	Ana->ConsoleCommand("VornTutorialExit");
	EXPECT_FALSE(Log.Contains("Tutorial: saindo"));

	// A tutorial without steps has nowhere to go either.
	MakeTutorial(1, 0, false);
	// The loop above has already logged this same warning, so without the clear the check below
	// would pass whatever the command did.
	Log.Clear();
	Player->ConsoleCommand("VornTutorialGoto 2");
	EXPECT_TRUE(Log.Contains("VornTutorialGoto: fora do tutorial"));
}

// Step numbers on the console count from 1 and the index from 0. The number is first held to 1..4,
// so 99 becomes step 4 with index 3, and -7 becomes step 1 with index 0. Going past the end stops
// at the last step and does not finish the part.
TEST_F(VornTutorialCommands, GotoTakesTheStepNumberClampedToThePart)
{
	const struct
	{
		const char* Line;
		const char* Logged;
		int32 Index;
	} Cases[] = {
		{"VornTutorialGoto 0", "VornTutorialGoto: parte 2, passo 1/4", 0},
		{"VornTutorialGoto 1", "VornTutorialGoto: parte 2, passo 1/4", 0},
		{"VornTutorialGoto -7", "VornTutorialGoto: parte 2, passo 1/4", 0},
		{"VornTutorialGoto 3", "VornTutorialGoto: parte 2, passo 3/4", 2},
		{"VornTutorialGoto 99", "VornTutorialGoto: parte 2, passo 4/4", 3},
	};
	for (const auto& C : Cases)
	{
		// Each case needs a new tutorial because a goto only moves forward; after the case for
		// step 3, a later request for step 1 would be refused.
		MakeTutorial(2, 4);
		Log.Clear();
		Player->ConsoleCommand(C.Line);
		EXPECT_TRUE(Log.Contains(C.Logged)) << C.Line;
		EXPECT_EQ(Tutorial->GetCurrentStepIndex(), C.Index) << C.Line;
		EXPECT_FALSE(Tutorial->IsCompletionScreenShown()) << C.Line;
	}
	// The steps passed on the way are skipped; going back is refused.
	EXPECT_EQ(Tutorial->StepStatus, (TArray<uint8>{2, 2, 2, 0}));
	// Tutorial is still the one from the last case, standing on step 4 after the goto to 99. In
	// the status list above, 2 marks a skipped step and 0 the open one.
	Log.Clear();
	Player->ConsoleCommand("VornTutorialGoto 2");
	EXPECT_TRUE(Log.Contains("Tutorial: ir ao passo 2 ignorado (passo atual 4, so para frente)"));
	EXPECT_EQ(Tutorial->GetCurrentStepIndex(), 3);
}

// Before the start there is no current step, so the index is -1 and the request is kept in
// PendingGotoStep. Starting the part carries it out and sets the field back to -1, so it is used
// once.
TEST_F(VornTutorialCommands, AGotoBeforeThePartStartsWaitsForIt)
{
	MakeTutorial(1, 5, false);
	Player->ConsoleCommand("VornTutorialGoto 4");
	EXPECT_TRUE(Log.Contains("Tutorial: ir ao passo 4 quando a parte comecar"));
	EXPECT_EQ(Tutorial->GetCurrentStepIndex(), -1);
	StartPart();
	EXPECT_EQ(Tutorial->GetCurrentStepIndex(), 3);
	EXPECT_EQ(Tutorial->PendingGotoStep, -1);
}

// One command passes a limited number of steps. From index 0, 64 passes end at index 64, which is
// step 65, although step 70 (index 69) was asked for and exists.
TEST_F(VornTutorialCommands, GotoPassesAtMostSixtyFourSteps)
{
	MakeTutorial(1, 70);
	Player->ConsoleCommand("VornTutorialGoto 70");
	EXPECT_EQ(Tutorial->GetCurrentStepIndex(), 64);
}

// Follows one part from its first step to the completion screen, with one step completed by its
// condition and the other skipped by command, so that the summary has to tell the two apart.
TEST_F(VornTutorialCommands, StepsCompleteByTheirConditionAndPauseBeforeTheNext)
{
	MakeTutorial(1, 0, false);
	bool bDone = false;
	int32 Exits = 0;
	// The condition reads the local bDone by reference, so the test decides when the step is done.
	// The second step has no condition and can be left only by skipping.
	Tutorial->AddStep("mover", "Movimento", "Mova-se", "Ande ate o bunker").IsDone = [&] { return bDone; };
	Tutorial->AddStep("atacar", "Combate", "Ataque", "Derrube o alvo").OnExit = [&] { ++Exits; };
	StartPart();
	EXPECT_TRUE(Log.Contains("Tutorial: parte 1 passo 1/2 (mover): Ande ate o bunker"));
	Advance(1.0);
	EXPECT_EQ(Tutorial->GetCurrentStepIndex(), 0) << "a step without its condition stays open";
	bDone = true;
	// A short advance is enough for the condition to be noticed. Status 1 means completed, as
	// opposed to 2 for skipped, while the index has not moved yet.
	Advance(0.125);
	EXPECT_EQ(Tutorial->StepStatus[0], 1);
	Advance(0.75);
	EXPECT_EQ(Tutorial->GetCurrentStepIndex(), 0) << "the pause after a completed step";
	// The step is still current 0.875 seconds after bDone was set and has changed by 1.375
	// seconds. The pause may be retuned between those two without touching this test.
	Advance(0.5);
	EXPECT_EQ(Tutorial->GetCurrentStepIndex(), 1);

	// Skipping the last step ends the part at once.
	Player->ConsoleCommand("VornTutorialNext");
	EXPECT_TRUE(Log.Contains("Tutorial: parte 1 passo 2/2 (atacar) pulado"));
	ASSERT_TRUE(Tutorial->IsCompletionScreenShown());
	// OnExit has to run for a skipped step too, and just once, even though the same command also
	// ends the part.
	EXPECT_EQ(Exits, 1);
	EXPECT_EQ(Tutorial->Summary.CompletedSteps, 1);
	EXPECT_EQ(Tutorial->Summary.SkippedSteps, 1);
	EXPECT_EQ(Tutorial->Summary.Message, "Parte 2 liberada");
	EXPECT_EQ(Tutorial->FeatureLockMask, 0u) << "free play has every feature";
	EXPECT_TRUE(Log.Contains("Interface: progresso do tutorial 1 (partes concluidas: 1 )"));
	EXPECT_EQ(VornInterfaceOptions::GetTutorialProgress(), 1);
	// Without dropping the cache the second read could return the value held in memory and would
	// prove nothing about the file.
	VornInterfaceOptions::ForgetCachedOptions();
	EXPECT_EQ(VornInterfaceOptions::GetTutorialProgress(), 1) << "saved to the player's file";
}

// The same command means two things: during a part it skips the current step, and on the
// completion screen it moves on. Part 1 leads to part 2, while part 3 is the last and leads back
// to the menu.
TEST_F(VornTutorialCommands, NextOnTheCompletionScreenOpensTheNextPartOrTheMenu)
{
	MakeTutorial(1, 1);
	Player->ConsoleCommand("VornTutorialNext");
	ASSERT_TRUE(Tutorial->IsCompletionScreenShown());
	Player->ConsoleCommand("VornTutorialNext");
	EXPECT_TRUE(Log.Contains(
		"Tutorial: abrindo a parte 2 (L_Sandbox?Team=West?Commander=Assault?Bots=0?TutorialPart=2?game=/Script/Korvandrel.VornTutorialGameMode)"));

	// Two steps need two skips to reach the completion screen; the third command below is the one
	// that leaves.
	MakeTutorial(3, 2);
	Player->ConsoleCommand("VornTutorialNext");
	Player->ConsoleCommand("VornTutorialNext");
	ASSERT_TRUE(Tutorial->IsCompletionScreenShown());
	// The first half of the test logged that a part was being opened, so the log must be emptied
	// before checking that no such line appears.
	Log.Clear();
	Player->ConsoleCommand("VornTutorialNext");
	EXPECT_TRUE(Log.Contains("Tutorial: saindo para o menu (parte 3, passo 2/2)"));
	EXPECT_FALSE(Log.Contains("Tutorial: abrindo"));
}

// Part numbers are held to 1..3 both on the console and in the travel options: 5 and 7 become 3,
// and 0 becomes 1. Text that is not a number, or no option at all, gives part 1.
TEST_F(VornTutorialCommands, PartIsClampedAndTheTravelOptionReadsTheSameWay)
{
	MakeTutorial(1, 1);
	const struct
	{
		const char* Line;
		int32 Opened;
	} Cases[] = {{"VornTutorialPart 5", 3}, {"VornTutorialPart 0", 1}, {"VornTutorialPart 2", 2}};
	for (const auto& C : Cases)
	{
		// Clearing per case ties each match to its own command and keeps a line from an earlier
		// case from satisfying it.
		Log.Clear();
		Player->ConsoleCommand(C.Line);
		EXPECT_TRUE(Log.Contains("VornTutorialPart: abrindo a parte " + std::to_string(C.Opened))) << C.Line;
		// Including the start of the next option pins the whole number, so a longer one beginning
		// with the same digit would not match.
		EXPECT_TRUE(Log.Contains("TutorialPart=" + std::to_string(C.Opened) + "?game=")) << C.Line;
	}

	const struct
	{
		const char* Options;
		int32 Part;
	} Options[] = {{"?TutorialPart=7", 3}, {"?TutorialPart=0", 1}, {"?TutorialPart=dois", 1}, {"", 1}, {"?TutorialPart=2", 2}};
	for (const auto& O : Options)
	{
		CreateTestWorld(NM_Standalone, AVornTutorialGameMode::StaticClass(), O.Options);
		EXPECT_EQ(Cast<AVornTutorialGameMode>(GameMode)->Part, O.Part) << O.Options;
	}
}

// ---- Interface switches -----------------------------------------------------------------------------------

class VornInterfaceCommands : public FVornTestWorld
{
protected:
	// Builds by hand what the commands act on: a commander, so that the selection has something to
	// fall back to, a camera pawn, and a HUD. Controller and HUD are linked in both directions
	// because each may look up the other.
	void SetUp() override
	{
		ProjectDir = std::make_unique<FVornScopedProjectDir>();
		FVornTestWorld::SetUp();
		VornInterfaceOptions::ForgetCachedOptions();
		Player = AddPlayer("Ana", EVornTeam::West);
		Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, Player->GetVornPlayerState());
		Player->GetVornPlayerState()->SetCommander(Commander);
		Player->Possess(World->SpawnActor<AVornCameraPawn>());
		Player->MyHUD = World->SpawnActor<AVornHUD>();
		Player->MyHUD->PlayerOwner = Player;
	}
	void TearDown() override
	{
		DestroyTestWorld();
		VornInterfaceOptions::ForgetCachedOptions();
		FVornTestWorld::TearDown();
		ProjectDir.reset();
	}

	std::unique_ptr<FVornScopedProjectDir> ProjectDir;
	AVornPlayerController* Player = nullptr;
	AVornUnitBase* Commander = nullptr;
};

// Tab names match in any case. The order of the table matters: each name that should close the tab
// comes right after one that opened it, so an empty result shows a real change and not a tab that
// was closed already.
TEST_F(VornInterfaceCommands, HudTabOpensTheNamedTabAndAnythingElseClosesIt)
{
	AVornHUD* HUD = Player->GetVornHUD();
	const struct
	{
		const char* Line;
		const char* Tab;
	} Cases[] = {
		{"VornHudTab TALENTOS", "talentos"},
		{"VornHudTab selecao", "selecao"},
		{"VornHudTab Ajuda", "ajuda"},
		{"VornHudTab loja", ""},
		{"VornHudTab talentos", "talentos"},
		{"VornHudTab nenhuma", ""},
	};
	for (const auto& C : Cases)
	{
		Player->ConsoleCommand(C.Line);
		// An empty expected string stands for no open tab and is compared with a default FName.
		EXPECT_EQ(HUD->OpenInfoTab, C.Tab[0] ? FName(C.Tab) : FName()) << C.Line;
	}
	Player->ConsoleCommand("VornHudTab ajuda");
	Player->ConsoleCommand("VornHudTab");
	EXPECT_TRUE(Log.Contains("Uso: VornHudTab"));
	EXPECT_EQ(HUD->OpenInfoTab, FName("ajuda")) << "a line without its tab changes nothing";

	// Without the game's HUD the command does nothing.
	Player->MyHUD = nullptr;
	// The local HUD pointer still reaches the actor after the controller has let go of it, so the
	// test can see that its tab stayed as it was.
	Player->ConsoleCommand("VornHudTab selecao");
	EXPECT_EQ(HUD->OpenInfoTab, FName("ajuda"));
}

// Three things are set up together, a pending command, a temporary selection and an open shop, so
// that each Esc has a choice. They go in that order, one per press, and only when nothing is left
// to cancel does Esc open the game menu.
TEST_F(VornInterfaceCommands, EscRunsTheCancelCascadeOneStepAtATime)
{
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(200, 0, 0), Player->GetVornPlayerState());
	Player->SelectUnits({Soldier}, false);
	Player->SetPendingCommand(EVornPendingCommand::AttackMove, -1);
	Player->ConsoleCommand("VornShop");
	ASSERT_TRUE(Player->IsShopOpen());

	Player->ConsoleCommand("VornEsc");
	EXPECT_EQ(Player->GetPendingCommand(), EVornPendingCommand::None);
	EXPECT_EQ(Player->GetSelectedUnits(), (TArray<AVornUnitBase*>{Soldier})) << "only the pending command goes";
	Player->ConsoleCommand("VornEsc");
	// Cancelling the selection does not leave it empty: it returns to the player's commander.
	EXPECT_EQ(Player->GetSelectedUnits(), (TArray<AVornUnitBase*>{Commander})) << "then the temporary selection";
	EXPECT_TRUE(Player->IsShopOpen());
	Player->ConsoleCommand("VornEsc");
	EXPECT_FALSE(Player->IsShopOpen());
	EXPECT_FALSE(Player->IsGameMenuOpen());
	Player->ConsoleCommand("VornEsc");
	EXPECT_TRUE(Player->IsGameMenuOpen());
	Player->ConsoleCommand("VornGameMenu");
	EXPECT_FALSE(Player->IsGameMenuOpen());
}

// Dropping the cache after each command makes the getter read the saved value. A switch that
// changed only the value in memory would fail here.
TEST_F(VornInterfaceCommands, MinimapLargeIsSavedAtOnce)
{
	Player->ConsoleCommand("VornMinimapLarge 1");
	EXPECT_TRUE(Log.Contains("Interface: minimapa grande"));
	VornInterfaceOptions::ForgetCachedOptions();
	EXPECT_TRUE(VornInterfaceOptions::GetMinimapLarge());
	EXPECT_TRUE(Player->IsMinimapLarge());
	Player->ConsoleCommand("VornMinimapLarge 0");
	EXPECT_TRUE(Log.Contains("Interface: minimapa compacto"));
	VornInterfaceOptions::ForgetCachedOptions();
	EXPECT_FALSE(VornInterfaceOptions::GetMinimapLarge());
}

// ---- Chat from the console, over the network ------------------------------------------------------------------

class VornChatCommands : public testing::Test
{
protected:
	// These are client indexes, not player names. Index Bia is the player called Bianca, and index
	// Caio is the player called Bia on the other team. One name being the start of the other is
	// what the name search tests rely on.
	static constexpr int32 Ana = 0, Bia = 1, Caio = 2;

	void SetUp() override
	{
		ASSERT_TRUE(Session.IsReady());
		FLog::AddSink(&Log);
		VornInterfaceOptions::ForgetCachedOptions();
		const std::pair<int32, const char*> Names[] = {{Ana, "Ana"}, {Bia, "Bianca"}, {Caio, "Bia"}};
		for (const auto& [Index, Name] : Names)
		{
			// Team and name are set on the server's player states. The tick after the loop gives
			// them time to replicate, since the clients use their own copies to look up names.
			AVornPlayerState* State = Session.GetServerController(Index)->GetPlayerState<AVornPlayerState>();
			State->SetTeam(Index == Caio ? EVornTeam::East : EVornTeam::West);
			State->SetPlayerName(Name);
		}
		Session.Tick(0.5f);
	}
	void TearDown() override
	{
		// The log keeps the address of the sink, which is a member of this fixture, so it has to
		// be removed before the fixture is destroyed.
		FLog::RemoveSink(&Log);
		VornInterfaceOptions::ForgetCachedOptions();
	}

	AVornPlayerController* Client(int32 Index) const { return Cast<AVornPlayerController>(Session.GetClientController(Index)); }
	TArray<FString> Texts(int32 Index) const
	{
		TArray<FString> Lines;
		// The history holds answers from the game as well as chat from players, so a test reading
		// the last line sees whichever came later.
		for (const FVornChatHistoryEntry& Entry : Client(Index)->ChatHistory) Lines.push_back(Entry.Message.Text);
		return Lines;
	}
	void Type(int32 Index, const FString& Line)
	{
		Client(Index)->ConsoleCommand(Line);
		// The tick gives the line time to reach the server and come back, so the next one starts
		// with this one settled and the order in each history is fixed.
		Session.Tick(0.25f);
	}

	// Static because it supplies the argument for the Session member while the fixture is still
	// being built.
	static FVornNetSessionSettings Settings()
	{
		FVornNetSessionSettings S;
		S.GameModeClass = AVornGameMode::StaticClass();
		S.NumClients = 3;
		VornTest::WithoutPlayerUnits(S);
		return S;
	}

	// Saved options (the ignore list, the filter) go to a folder of the test's own.
	std::unique_ptr<FVornScopedProjectDir> ProjectDir = std::make_unique<FVornScopedProjectDir>();
	// Members are built in the order they are declared, so the project folder above is in place
	// before the session starts, and it is removed only after the session has been destroyed.
	FVornNetSession Session{Settings()};
	FVornTestLogSink Log;
};

TEST_F(VornChatCommands, ChatLinesReachTheServerRelayByChannel)
{
	Type(Ana, "VornChat  vamos   pelo meio");
	Type(Caio, "VornChatAll boa sorte a todos");
	Type(Ana, "VornChatAll /time so para o time");
	Type(Bia, "VornChat /TODOS para todos mesmo");
	EXPECT_EQ(Texts(Bia), (TArray<FString>{"vamos pelo meio", "boa sorte a todos", "so para o time", "para todos mesmo"}));
	EXPECT_EQ(Texts(Caio), (TArray<FString>{"boa sorte a todos", "para todos mesmo"}));
	EXPECT_TRUE(Log.Contains("Chat: [Time Oeste] Ana"));
	EXPECT_TRUE(Log.Contains("Chat: [Todos] Bianca"));

	// Nothing to send: nothing reaches the server and the recall list stays as it was.
	const TArray<FString> Sent = Client(Ana)->SentLines;
	// The channel prefix is removed first and leaves no text, so there is nothing to send.
	Type(Ana, "VornChatAll /todos");
	EXPECT_EQ(Client(Ana)->SentLines, Sent);
	EXPECT_EQ(Texts(Bia).size(), 4u);
	Type(Ana, "VornChat");
	EXPECT_TRUE(Log.Contains("Uso: VornChat <texto>"));
}

// Answers to slash commands are written into the sender's own history, so the last line there is
// the reply. Each case also checks how a name is resolved: an exact match, several partial
// matches, the player's own name, and no name.
TEST_F(VornChatCommands, SlashCommandsAreAnsweredOnThePlayersOwnMachine)
{
	Type(Ana, "VornChat /mute Bia");
	EXPECT_EQ(Texts(Ana).back(), "Bia silenciado ate o fim da partida.") << "an exact name wins over a longer one";
	// "bi" begins both Bianca and Bia and equals neither, so the command asks for more and mutes
	// nobody.
	Type(Ana, "VornChat /mute bi");
	EXPECT_EQ(Texts(Ana).back(), "Mais de um jogador: Bianca, Bia. Escreva mais do nome.");
	Type(Ana, "VornChat /mute Ana");
	EXPECT_EQ(Texts(Ana).back(), "Nenhum jogador com \"Ana\" no nome.") << "never oneself";
	Type(Ana, "VornChat /mute");
	EXPECT_EQ(Texts(Ana).back(), "Use /mute nome ou /mute todos.");
	Type(Ana, "VornChat /xyz a b");
	EXPECT_EQ(Texts(Ana).back(), "Comando desconhecido: /xyz. /ajuda mostra a lista.");
	Type(Ana, "VornChat /ajuda mais palavras");
	// Help adds several lines, so the last one is compared. The extra words after the command make
	// no difference.
	EXPECT_EQ(Texts(Ana).back(), VornChat::GetHelpLines().back());
	EXPECT_TRUE(Texts(Bia).empty()) << "no command reaches the others";

	// The muted player's lines are hidden on this machine only; own lines always show.
	Type(Caio, "VornChatAll oi de longe");
	Type(Bia, "VornChatAll oi de perto");
	const TArray<FString> Seen = Texts(Ana);
	// The muted line must be missing from the whole history, not only from its end, because the
	// line sent after it would cover it.
	EXPECT_EQ(std::count(Seen.begin(), Seen.end(), "oi de longe"), 0);
	EXPECT_EQ(Texts(Ana).back(), "oi de perto");
	EXPECT_EQ(Texts(Bia).back(), "oi de perto");
	// The hidden line is sent after Ana's own, so if muting everyone failed it would be the last
	// entry. Ana's line still being there shows that the player's own text is exempt.
	Type(Ana, "VornChat /mute ALL");
	Type(Ana, "VornChatAll ainda me vejo");
	Type(Bia, "VornChatAll escondido");
	EXPECT_EQ(Texts(Ana).back(), "ainda me vejo");
}

TEST_F(VornChatCommands, IgnoredNamesStayHiddenAcrossMatchesAndTheFilterFlips)
{
	Type(Ana, "VornChat /ignorados");
	EXPECT_EQ(Texts(Ana).back(), "Ninguem ignorado. /ignore nome ignora um jogador em todas as partidas.");
	// Both the command and the name match in any case, and the answer shows the name as the player
	// has it.
	Type(Ana, "VornChat /IGNORE bianca");
	EXPECT_EQ(Texts(Ana).back(), "Bianca ignorado: as mensagens somem nesta e nas proximas partidas. /ignore Bianca de novo desfaz.");
	Type(Bia, "VornChatAll sou eu");
	EXPECT_NE(Texts(Ana).back(), "sou eu");
	EXPECT_TRUE(Log.Contains("Chat: mensagem de Bianca escondida (ignorado)"));
	EXPECT_EQ(Texts(Bia).back(), "sou eu") << "the ignored player still sees the own line";
	VornInterfaceOptions::ForgetCachedOptions();
	EXPECT_TRUE(VornChat::IsNameIgnored("BIANCA")) << "the list is saved for the next matches";
	Type(Ana, "VornChat /ignorados");
	EXPECT_EQ(Texts(Ana).back(), "Ignorados (1): Bianca");

	// Someone no longer in the match comes off the list by the full name; a full list refuses more.
	TArray<FString> Full{"Bianca"};
	// Bianca plus Ausente1 to Ausente99 makes 100 names, the limit quoted in the answer below.
	// Adding one more is refused, and taking Ausente7 off leaves 99.
	for (int32 Name = 1; Name < VornInterfaceOptions::MaxIgnoredPlayers; ++Name) Full.push_back("Ausente" + std::to_string(Name));
	VornInterfaceOptions::SetIgnoredPlayers(Full);
	Type(Ana, "VornChat /ignore Bia");
	EXPECT_EQ(Texts(Ana).back(), "A lista de ignorados esta cheia (100 nomes): tire alguem com /ignore nome.");
	Type(Ana, "VornChat /ignore ausente7");
	EXPECT_EQ(Texts(Ana).back(), "Ausente7 saiu da lista de ignorados.");
	EXPECT_EQ(VornInterfaceOptions::GetIgnoredPlayers().size(), 99u);
	// A hand-edited list is read as far as names are kept: two long names alike in that part are one.
	const FString Long(size_t(VornInterfaceOptions::MaxIgnoredNameLength), 'x');
	// Both entries are one character too long, and the second also starts with spaces. Once
	// trimmed and cut they are the same name, so reading the list again gives a single entry.
	VornInterfaceOptions::SetIgnoredPlayers({Long + "a", "  " + Long + "b"});
	VornInterfaceOptions::ForgetCachedOptions();
	EXPECT_EQ(VornInterfaceOptions::GetIgnoredPlayers(), TArray<FString>{Long});

	// The filter starts switched on, so the first command turns it off and the second, under its
	// other name, turns it on again.
	Type(Ana, "VornChat /filtro");
	EXPECT_EQ(Texts(Ana).back(), "Filtro de palavroes desligado (tambem nas Configuracoes > Interface).");
	VornInterfaceOptions::ForgetCachedOptions();
	EXPECT_FALSE(VornInterfaceOptions::GetChatFilter());
	Type(Ana, "VornChat /filter");
	EXPECT_EQ(Texts(Ana).back(), "Filtro de palavroes ligado.");
}

// The recall list ignores case when looking for repeats: sending UM after um removes the old entry
// and puts the new spelling in front, leaving UM, tres, dois.
TEST_F(VornChatCommands, SentLinesAreRecalledNewestFirstWithoutRepeats)
{
	AVornPlayerController* Own = Client(Ana);
	for (const char* Line : {"VornChat um", "VornChat dois", "VornChat tres", "VornChat UM"}) Type(Ana, Line);
	EXPECT_EQ(Own->SentLines, (TArray<FString>{"UM", "tres", "dois"}));
	FString Text;
	// Positive steps go back to older lines and negative ones forward. At dois, the oldest,
	// another step back changes nothing. From tres, -5 runs past the newest line to empty text,
	// and a further -1 has nowhere to go.
	const struct
	{
		int32 Step;
		bool bChanged;
		const char* Text;
	} Steps[] = {{1, true, "UM"}, {1, true, "tres"}, {1, true, "dois"}, {1, false, "dois"}, {-1, true, "tres"}, {-5, true, ""}, {-1, false, ""}};
	for (const auto& S : Steps)
	{
		// Text starts from a value found in no sent line, so a match shows that the call wrote it.
		// When no change is reported the text is not compared.
		Text = "antes";
		const bool bChanged = Own->StepChatHistory(S.Step, Text);
		EXPECT_EQ(bChanged, S.bChanged) << S.Text;
		if (bChanged) { EXPECT_EQ(Text, S.Text); }
	}
	// The 25 new lines exceed the limit of 20. The newest are kept, 24 down to 5, and the earlier
	// UM, tres and dois are dropped with the rest.
	for (int32 Line = 0; Line < 25; ++Line) Own->SubmitChatText("linha " + std::to_string(Line), EVornChatChannel::Team);
	ASSERT_EQ(Own->SentLines.size(), 20u);
	EXPECT_EQ(Own->SentLines.front(), "linha 24");
	EXPECT_EQ(Own->SentLines.back(), "linha 5");
}

// ---- The wheel over the open chat --------------------------------------------------------------------------

class VornChatWheel : public FVornInputTest
{
protected:
	// The played client looks through the game's camera pawn, which the wheel zooms.
	void AdjustSession(FVornNetSessionSettings& Settings) override
	{
		// The fixture may already have its own game mode setup. It is copied into the lambda and
		// run first, so that setup is kept and only the pawn class is changed afterwards.
		Settings.AdjustGameMode = [Adjust = Settings.AdjustGameMode](AGameModeBase& GameMode) {
			if (Adjust) Adjust(GameMode);
			GameMode.DefaultPawnClass = AVornCameraPawn::StaticClass();
		};
	}
	void Wheel(float Delta)
	{
		Local->GetInputSubsystem()->GetEventQueue().PushMouseWheel(Delta);
		Frame();
	}
};

TEST_F(VornChatWheel, WheelOverTheOpenChatScrollsItAndDoesNotZoom)
{
	AVornPlayerController* Controller = ClientController();
	AVornHUD* HUD = Controller->GetVornHUD();
	AVornCameraPawn* Pawn = Controller->GetCameraPawn();
	ASSERT_TRUE(HUD && Pawn);
	// Five lines allow four steps back, since the oldest must remain in view. That is the limit
	// checked further down.
	for (int32 Line = 0; Line < 5; ++Line) Controller->ShowSystemChatLine("linha " + std::to_string(Line));
	Controller->OpenChatInput(EVornChatChannel::Team);
	ASSERT_TRUE(Controller->IsChatInputOpen());
	// The panel is placed by hand, so the test does not depend on drawing. Its edges are in HUD
	// units and the mouse in pixels: at scale 2, the right edge of 300 lies at pixel 600.
	HUD->HudScale = 2.f;
	HUD->bChatPanelValid = true;
	HUD->ChatPanelLeft = 10;
	HUD->ChatPanelRight = 300;
	HUD->ChatPanelTop = 100;
	HUD->ChatPanelBottom = 250;
	const float Arm = Pawn->GetDesiredArmLength();

	MoveMouse(300, 400); // (150, 200) in the panel's units
	Wheel(1.f);
	Wheel(1.f);
	EXPECT_EQ(Controller->ChatScrollOffset, 2);
	EXPECT_EQ(Pawn->GetDesiredArmLength(), Arm) << "the camera does not zoom";
	// Two notches plus six would give 8, but the offset is held at 4.
	for (int32 Notch = 0; Notch < 6; ++Notch) Wheel(1.f);
	EXPECT_EQ(Controller->ChatScrollOffset, 4) << "no further back than the oldest line";

	// A line arriving while scrolled back keeps the view and marks what is below.
	Controller->ShowSystemChatLine("nova");
	// The offset counts from the newest line, so a new line raises it from 4 to 5 to keep the same
	// lines in view.
	EXPECT_EQ(Controller->ChatScrollOffset, 5);
	EXPECT_TRUE(Controller->bChatNewBelow);
	// Seven notches from 5 would pass the newest line; the offset stops at 0 and does not go
	// negative.
	for (int32 Notch = 0; Notch < 7; ++Notch) Wheel(-1.f);
	EXPECT_EQ(Controller->ChatScrollOffset, 0);
	EXPECT_FALSE(Controller->bChatNewBelow) << "back at the newest line the mark goes";

	// Outside the panel, or with the chat closed, the wheel zooms.
	MoveMouse(700, 400);
	Wheel(1.f);
	EXPECT_LT(Pawn->GetDesiredArmLength(), Arm);
	const float Zoomed = Pawn->GetDesiredArmLength();
	// Back at the point that scrolled before. Only the closed chat is different now, so this shows
	// that the panel's area alone does not hold the wheel.
	MoveMouse(300, 400);
	Controller->CloseChatInput(false);
	Wheel(1.f);
	EXPECT_LT(Pawn->GetDesiredArmLength(), Zoomed);
	EXPECT_EQ(Controller->ChatScrollOffset, 0);
}

// ---- Typing into the chat through the window's input -------------------------------------------------------

class VornChatTyping : public FVornInputTest
{
protected:
	// As a window reports them: through the viewport, where a focused text box takes the keyboard.
	void WindowKey(FKey Key)
	{
		// Press and release fall in separate frames, so the game sees a full keystroke. Typed
		// characters do not come from here; they arrive through WindowText, as a window reports
		// them apart from keys.
		Viewport->GetInputQueue().PushKeyDown(Key);
		Frame();
		Viewport->GetInputQueue().PushKeyUp(Key);
		Frame();
	}
	void WindowText(const FString& Text)
	{
		Viewport->GetInputQueue().PushText(Text);
		Frame();
	}
	TArray<FString> Texts(int32 Client) const
	{
		TArray<FString> Lines;
		for (const FVornChatHistoryEntry& Entry : ClientController(Client)->ChatHistory) Lines.push_back(Entry.Message.Text);
		return Lines;
	}
	bool Relayed(int32 Client, const FString& Text)
	{
		// Waiting for the line itself spares the tests from knowing how many frames the relay
		// takes. It gives false if the line has not come within the limit.
		return FramesUntil([&] {
			const TArray<FString> Lines = Texts(Client);
			return std::find(Lines.begin(), Lines.end(), Text) != Lines.end();
		}, 0.5f);
	}
};

// Goes through opening, switching channel, sending and discarding, both by console and by keys.
// Each part starts from the state the one before left behind, so the order of the steps matters.
TEST_F(VornChatTyping, ChatOpenTakesItsModeInAnyCaseAndTheBoxTakesTheKeyboard)
{
	AVornPlayerController* Own = ClientController();
	Own->ConsoleCommand("VornChatOpen ALL");
	ASSERT_TRUE(Own->IsChatInputOpen());
	EXPECT_EQ(Own->GetChatInputChannel(), EVornChatChannel::All);
	WindowText("vamos q");
	// F9 is the shop's key in the game, as the end of this test shows, so the shop staying closed
	// proves that the box took it. Q adds no letter because no text comes with the key press.
	WindowKey(EKeys::F9);
	WindowKey(EKeys::Q);
	EXPECT_FALSE(Own->IsShopOpen()) << "keys typed into the chat reach no binding of the game";
	EXPECT_EQ(Own->GetChatInputText(), "vamos q");
	// Two deletions take away the q and the space before it, leaving "vamos".
	WindowKey(EKeys::BackSpace);
	WindowKey(EKeys::BackSpace);
	Own->ConsoleCommand("VornChatOpen time");
	EXPECT_EQ(Own->GetChatInputChannel(), EVornChatChannel::Team) << "opening again switches the channel";
	EXPECT_EQ(Own->GetChatInputText(), "vamos") << "and keeps the text";
	WindowKey(EKeys::Tab);
	EXPECT_EQ(Own->GetChatInputChannel(), EVornChatChannel::All);
	// The second Tab returns the channel to the team, so the line sent next must not reach the
	// other side.
	WindowKey(EKeys::Tab);
	Own->ConsoleCommand("VornChatOpen Enviar");
	EXPECT_FALSE(Own->IsChatInputOpen());
	EXPECT_TRUE(Relayed(West, "vamos"));
	// This is checked after the teammate has received the line, so an empty history here is not
	// just a matter of looking too soon.
	EXPECT_TRUE(Texts(East).empty()) << "a team line stays with the side";

	// Enter sends from the box; Esc and "fechar" discard and remember nothing.
	WindowKey(EKeys::Enter);
	ASSERT_TRUE(Own->IsChatInputOpen()) << "the game's Enter opens the chat";
	WindowText("para todos");
	// The chat opened by Enter starts on the team channel, and one Tab switches it to everyone.
	WindowKey(EKeys::Tab);
	WindowKey(EKeys::Enter);
	EXPECT_FALSE(Own->IsChatInputOpen());
	EXPECT_TRUE(Relayed(East, "para todos"));
	Own->ConsoleCommand("VornChatOpen todos");
	WindowText("descartado");
	Own->ConsoleCommand("VornChatOpen FECHAR");
	WindowKey(EKeys::Enter);
	WindowText("tambem descartado");
	WindowKey(EKeys::Escape);
	EXPECT_FALSE(Own->IsChatInputOpen());
	EXPECT_FALSE(Own->IsGameMenuOpen()) << "Esc in the box is the box's";
	// Leaves time for a discarded line to arrive if it had been sent by mistake; checking at once
	// could miss it.
	Frames(10);
	EXPECT_EQ(Texts(East), (TArray<FString>{"para todos"}));
	EXPECT_EQ(Own->SentLines, (TArray<FString>{"para todos", "vamos"}));

	// Once closed, the keys are the game's again.
	WindowKey(EKeys::F9);
	EXPECT_TRUE(Own->IsShopOpen());
}

TEST_F(VornChatTyping, TheBoxRecallsSentLinesCutsLongTextAndGetsTheKeyboardBack)
{
	AVornPlayerController* Own = ClientController();
	// Sent without the box, these lines still enter the same recall list that the Up and Down keys
	// walk through.
	for (const char* Line : {"um", "dois", "tres"}) Own->SubmitChatText(Line, EVornChatChannel::Team);
	WindowKey(EKeys::Enter);
	ASSERT_TRUE(Own->IsChatInputOpen());
	// Up stops at the oldest line, so the fourth press still shows "um". Down past the newest
	// empties the box, which also gives the length check below an empty start.
	const struct
	{
		FKey Key;
		const char* Text;
	} Steps[] = {{EKeys::Up, "tres"}, {EKeys::Up, "dois"}, {EKeys::Up, "um"}, {EKeys::Up, "um"}, {EKeys::Down, "dois"},
		{EKeys::Down, "tres"}, {EKeys::Down, ""}};
	for (const auto& S : Steps)
	{
		WindowKey(S.Key);
		EXPECT_EQ(Own->GetChatInputText(), S.Text);
	}

	// A single long piece of text is cut to the first 150 characters and not refused as a whole.
	WindowText(FString(400, 'x'));
	EXPECT_EQ(Own->GetChatInputText(), FString(150, 'x'));
	WindowText("y");
	EXPECT_EQ(Own->GetChatInputText(), FString(150, 'x')) << "typing beyond the limit has no effect";

	// The window loses the keyboard and gets it back: the box has it again on the next frame.
	Viewport->SetFocus(false);
	Frame();
	EXPECT_EQ(Viewport->GetKeyboardFocus(), nullptr);
	Viewport->SetFocus(true);
	Frame();
	EXPECT_EQ(Viewport->GetKeyboardFocus().get(), Own->ChatInput.get());
	WindowKey(EKeys::Escape);
	EXPECT_FALSE(Own->IsChatInputOpen());
	// Closing the box gives up the keyboard, so later keys go to the game.
	EXPECT_EQ(Viewport->GetKeyboardFocus(), nullptr);
}

// Unlike the earlier wheel test, the panel's edges come from real drawing. They are updated by
// Draw, so the viewport has to be drawn again after the chat opens and before the edges are used.
TEST_F(VornChatTyping, TheOpenPanelIsWhereTheWheelScrollsIt)
{
	AVornPlayerController* Own = ClientController();
	AVornHUD* HUD = Own->GetVornHUD();
	ASSERT_TRUE(HUD);
	for (int32 Line = 0; Line < 3; ++Line) Own->ShowSystemChatLine("linha " + std::to_string(Line));
	Viewport->Draw(Session->GetClientWorld(West));
	EXPECT_FALSE(HUD->bChatPanelValid) << "no panel while the chat is closed";
	WindowKey(EKeys::Enter);
	Viewport->Draw(Session->GetClientWorld(West));
	ASSERT_TRUE(HUD->bChatPanelValid);
	// The edges are in HUD units, and multiplying by the scale gives mouse pixels. The points are
	// taken a little inside the edges, so the test holds for whatever size and scale the HUD
	// chooses.
	const double Scale = HUD->HudScale;
	EXPECT_TRUE(HUD->IsPointOverHud(FVector2D((HUD->ChatPanelLeft + 20) * Scale, (HUD->ChatPanelBottom - 5) * Scale)));
	MoveMouse((HUD->ChatPanelLeft + 20) * Scale, (HUD->ChatPanelTop + 30) * Scale);
	Local->GetInputSubsystem()->GetEventQueue().PushMouseWheel(1.f);
	Frame();
	EXPECT_EQ(Own->ChatScrollOffset, 1);
}
