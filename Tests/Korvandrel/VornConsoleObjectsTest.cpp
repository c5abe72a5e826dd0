/*
 * Checks the game's console variables and commands against tables of expected names, help texts,
 * start values and replies, plus the shared input and asset names. Most tests loop over a local
 * table of cases and look objects up by name in the one console manager of the process, or run a
 * console line through it and read the effect back. Replies are read from a log sink. As the
 * manager outlives each test, a test that changes a variable, a command body or the visual mode
 * puts it back, because the start-value checks read whatever is current.
 */
#include "Korvandrel/VornConsoleObjects.h"

#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornNames.h"
#include "Korvandrel/VornTypes.h"

#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
	struct FHelpCase
	{
		const char* Name;
		bool bVariable;
		const char* Help;
	};

	// The texts are compared in full, so a reworded help string has to be changed here too.
	// vorn.Hud.Batch has no row; its help is checked apart, by how it starts and ends.
	const FHelpCase HelpCases[] = {
		{"vorn.BotStatus", true,
			"Segundos entre os resumos de cada bot no LogVorn (estado, posicao, lane, vida). Menor = olhar o comeco da partida de perto."},
		{"vorn.FrameCap", true,
			"1 = o jogo controla o t.MaxFPS (limite escolhido, menu, segundo plano e bateria); 0 = nao mexe mais (medir FPS com t.MaxFPS)."},
		{"vorn.BlastMarks", true,
			"Marcas de explosao no chao: -1 = UVornGameSettings::bBlastMarks, 0 = nao cria e esconde as existentes, 1 = liga."},
		{"vorn.BlastMarks.Flat", true,
			"Marcas chapadas (modos cartoon): -1 = UVornGameSettings::bBlastMarksFlat, 0 = com normal map, 1 = chapadas (troca tambem as que existem)."},
		{"vorn.BlastMarks.Freeze", true,
			"1 = marcas de explosao sem fade nem fim (as que existem tambem): o pool cheio fica cheio durante a medicao."},
		{"vorn.BlastMarks.Lock", true,
			"1 = explosoes nao criam marcas novas (as que existem ficam; vorn.BlastMarks.Fill continua enchendo)."},
		{"vorn.BlastMarks.Pool", true,
			"Tamanho do pool (fila) das marcas de explosao: -1 = UVornGameSettings::BlastMarkPoolSize, 0 = nenhuma, N = ate N (maximo 256)."},
		{"vorn.TravaStats", true,
			"1 = mede quanto os Comandantes ficam parados com ordem de andar ou sem atirar com o alvo no alcance (LogVorn 'Travada:' e resumo a cada 60 s)"},
		{"vorn.Outline.Hover", true,
			"Contorno ao passar o mouse: -1 = segue UVornGameSettings::bHoverOutline, 0 = desligado, 1 = ligado."},
		{"vorn.Outline.Ink", true,
			"Contorno geral da cena (profundidade + normal): -1 = segue UVornGameSettings::bInkOutline, 0 = desligado, 1 = ligado."},
		{"vorn.Outline.Team", true,
			"Contorno de time em todas as unidades: -1 = segue UVornGameSettings::bTeamOutline, 0 = desligado, 1 = ligado."},
		{"vorn.Outline.TeamParts", true,
			"1 = contorno de time so no corpo e na arma (sem as pecas do US Soldier: mede o custo do custom depth); 0 = todas as malhas."},
		{"vorn.Outline.ViewTeam", true,
			"Time de quem olha para a cor por relacao so no replay (o espectador nao e jogador da partida): West ou East."},
		{"vorn.Hud.Skip", true,
			"Partes do HUD que nao sao desenhadas, para medir o custo de cada uma, separadas por virgula: sangue, chao, fps, barras, sobre, minimapa, chat, morte, topo, painel, feed, escolha, inventario, avisos, loja, tutorial, menu. Vazio = tudo (ShowHUD esconde o HUD inteiro)."},
		{"vorn.EspacoStats", true,
			"1 = mede o espacamento de tropas, soldados e Comandantes no combate (LogVorn 'Espaco (resumo' a cada 60 s e 'EspacoFoto' a cada 30 s)"},
		{"vorn.GiroStats", true,
			"1 = conta inversoes rapidas do giro das unidades (girando de um lado para outro) e resume no LogVorn a cada 60 s"},
		{"vorn.ChatFilter", false,
			"Mostra no log como o filtro de palavroes deixa o texto: vorn.ChatFilter <texto>."},
		{"vorn.ChatFilterTest", false,
			"Teste em lote do filtro de palavroes do chat (PT, EN, ES); 1 = lista cada frase no log."},
		{"vorn.BotRally", false,
			"vorn.BotRally X Y Segundos: todos os bots do servidor vao ao ponto em attack-move e lutam la pelo tempo dado, sem recuar (avaliacao visual do GDD 16.3: 10 Comandantes e explosoes no quadro). 0 cancela. Agende no DebugServerStartupCommand."},
		{"vorn.ReplayCam", false,
			"vorn.ReplayCam <nome> | follow <trecho do nome do jogador> | look X Y Z Braco Pitch Yaw FOV | rig | chase | dolly | off | list: camera da avaliacao visual (GDD 16.3; nomes em UVornGameSettings::BenchCameras) e das tomadas do trailer (Core/VornTrailer). Vale ao vivo e no replay; o pedido segue para os mapas seguintes ate o off."},
		{"vorn.ReplayCamOptions", false,
			"vorn.ReplayCamOptions Fstop [TremorGraus] [Firmeza]: desfoque (0 desliga), tremor de mao e firmeza do seguir das tomadas rig/chase/dolly."},
		{"vorn.ReplayInfo", false,
			"vorn.ReplayInfo: tempo de demo, quadro, camera e posicao de cada Comandante no LogVorn (escolher o instante dos prints)."},
		{"vorn.Trailer", false,
			"vorn.Trailer <roteiro.txt>: toca o roteiro de tomadas do trailer no replay (camera, aceleracao entre tomadas e um JPEG por quadro)."},
		{"vorn.TrailerBoost", false,
			"vorn.TrailerBoost <West|East|todos> XP [ouro]: XP e ouro para os jogadores do time (servidor com -VornCheats; partida filmada)."},
		{"vorn.TrailerStructure", false,
			"vorn.TrailerStructure X Y Fracao: estrutura viva mais perto do ponto com essa fracao da vida, 0 derruba (servidor com -VornCheats; encenar o fim do trailer)."},
		{"vorn.VisualMode", false,
			"vorn.VisualMode <A|B|C|D|E> [medir]: modo do comparativo cartoon (GDD 16.3). A base; B visual toon + marcas chapadas; C = B + contorno geral; D = C + contorno de time; E base + contorno de time. 'medir' desliga o contorno do mouse. O sombreamento toon vem do pacote com r.Substrate=1. Sem argumento mostra o modo atual."},
		{"vorn.BlastMarks.Clear", false,
			"vorn.BlastMarks.Clear: apaga todas as marcas de explosao (o pool volta a 0)."},
		{"vorn.BlastMarks.Fill", false,
			"vorn.BlastMarks.Fill <n|pool> [mix|granada|bomba|kamikaze|incendiaria|mina] [X Y [raio]] [semente]: enche o pool de marcas de explosao num disco (raio 1100) em volta de X Y ou do ponto do chao que a camera olha; deterministico pela semente (1). Ignora a nevoa e o vorn.BlastMarks.Lock."},
		{"vorn.Outline.Info", false,
			"Contornos: chaves, quem olha, volume e unidades marcadas por valor do stencil (no log)."},
		{"vorn.Outline.Param", false,
			"vorn.Outline.Param <Nome> [valor]: fixa um parametro escalar do M_Contornos nesta sessao (sem valor volta ao ini)."},
		{"vorn.Espaco.CameraNaLuta", false,
			"Leva a camera ao maior grupo de tropas e soldados lutando (capturas do experimento de espacamento)"},
	};

	// Puts a variable back to its start value when the test ends, so tests may run in one process.
	struct FRestoreVariable
	{
		// The lookup may give null for an unknown name. The guard then saves and restores nothing,
		// and the test itself has to notice the missing variable.
		explicit FRestoreVariable(const char* Name) : Variable(FConsoleManager::Get().FindVariable(Name))
		{
			// Saved as text, so one guard serves int, float and string variables alike.
			if (Variable) Saved = Variable->GetString();
		}
		// Also runs when a failed ASSERT returns early from the test body, so a failure there does
		// not leave its value behind for later tests.
		~FRestoreVariable()
		{
			if (Variable) Variable->Set(Saved);
		}
		IConsoleVariable* Variable;
		FString Saved;
	};
}

// Looks each row up directly and also in the listing for the prefix, so an object that can be
// found but is not listed fails as well.
TEST(VornConsole, ListsEveryObjectWithItsHelpText)
{
	const TArray<FString> Listing = FConsoleManager::Get().GetHelpListing("vorn.");
	for (const FHelpCase& Case : HelpCases)
	{
		SCOPED_TRACE(Case.Name);
		const IConsoleObject* Object = FConsoleManager::Get().FindObject(Case.Name);
		// ASSERT rather than EXPECT, because the lines below dereference the pointer.
		ASSERT_NE(Object, nullptr);
		EXPECT_EQ(Object->GetName(), Case.Name);
		EXPECT_EQ(Object->IsVariable(), Case.bVariable);
		EXPECT_EQ(Object->GetHelp(), Case.Help);
		// A listing line must match as a whole: the name, " - ", then the help text, as in
		// "vorn.BotRally - vorn.BotRally X Y Segundos: ...".
		const FString Line = FString(Case.Name) + " - " + Case.Help;
		EXPECT_NE(std::find(Listing.begin(), Listing.end(), Line), Listing.end());
	}

	const IConsoleObject* Batch = FConsoleManager::Get().FindObject("vorn.Hud.Batch");
	ASSERT_NE(Batch, nullptr);
	EXPECT_TRUE(Batch->GetHelp().starts_with(
		"1 = o HUD passa pela fila de desenho: lotes do Canvas agrupados por textura sem mudar o que fica por cima"));
	EXPECT_TRUE(Batch->GetHelp().ends_with("0 (padrao) = cada desenho vai na hora para o Canvas."));
}

// Reads current values, so it holds only while no console setting has been changed beforehand;
// FRestoreVariable keeps the other tests from doing that.
TEST(VornConsole, VariablesStartAtTheirDefaults)
{
	using EType = IConsoleVariable::EType;
	struct FCase
	{
		const char* Name;
		EType Type;
		// One double holds the expected value of both int and float rows and is cast to the
		// variable's own type when compared. String rows ignore it.
		double Number;
		// Null in the numeric rows; it is read only when the row's type is String.
		const char* Text;
	};
	const FCase Cases[] = {
		{"vorn.BotStatus", EType::Float, 30, nullptr},
		{"vorn.FrameCap", EType::Int, 1, nullptr},
		{"vorn.BlastMarks", EType::Int, -1, nullptr},
		{"vorn.BlastMarks.Flat", EType::Int, -1, nullptr},
		{"vorn.BlastMarks.Freeze", EType::Int, 0, nullptr},
		{"vorn.BlastMarks.Lock", EType::Int, 0, nullptr},
		{"vorn.BlastMarks.Pool", EType::Int, -1, nullptr},
		{"vorn.TravaStats", EType::Int, 0, nullptr},
		{"vorn.Outline.Hover", EType::Int, -1, nullptr},
		{"vorn.Outline.Ink", EType::Int, -1, nullptr},
		{"vorn.Outline.Team", EType::Int, -1, nullptr},
		{"vorn.Outline.TeamParts", EType::Int, 0, nullptr},
		{"vorn.Outline.ViewTeam", EType::String, 0, "West"},
		{"vorn.Hud.Batch", EType::Int, 0, nullptr},
		{"vorn.Hud.Skip", EType::String, 0, ""},
		{"vorn.EspacoStats", EType::Int, 0, nullptr},
		{"vorn.GiroStats", EType::Int, 0, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const IConsoleVariable* Variable = FConsoleManager::Get().FindVariable(Case.Name);
		ASSERT_NE(Variable, nullptr);
		EXPECT_EQ(Variable->GetType(), Case.Type);
		if (Case.Type == EType::Int)
		{
			EXPECT_EQ(Variable->GetInt(), static_cast<int32>(Case.Number));
		}
		if (Case.Type == EType::Float)
		{
			EXPECT_FLOAT_EQ(Variable->GetFloat(), static_cast<float>(Case.Number));
		}
		if (Case.Type == EType::String)
		{
			EXPECT_EQ(Variable->GetString(), Case.Text);
		}
	}
	// Reads the same variables through their typed handles, which shows that handle and name lead
	// to one value.
	EXPECT_EQ(CVarVornOutlineViewTeam.GetValueOnGameThread(), "West");
	EXPECT_TRUE(CVarVornHudSkip.GetValueOnGameThread().empty());
}

// Covers the three-way switch: below zero takes the project setting, zero is off, above zero is
// on.
TEST(VornConsole, OverrideVariablesFollowTheSettingBelowZero)
{
	FRestoreVariable Restore("vorn.BlastMarks");
	struct FCase
	{
		int32 Value;
		bool bSetting;
		bool bExpected;
	};
	// The rows with -7 and 5 show that the sign decides, not the exact numbers -1 and 1: -7 with
	// the setting on gives on, and 5 with the setting off gives on.
	const FCase Cases[] = {
		{-1, true, true}, {-1, false, false}, {-7, true, true}, {0, true, false},
		{0, false, false}, {1, false, true}, {5, false, true}, {1, true, true},
	};
	for (const FCase& Case : Cases)
	{
		CVarVornBlastMarks->Set(Case.Value);
		EXPECT_EQ(VornConsoleVars::ResolveSwitch(CVarVornBlastMarks, Case.bSetting), Case.bExpected)
			<< "value " << Case.Value << " setting " << Case.bSetting;
	}

	// Off at the console hides the marks whatever the setting says; back to -1 follows it again.
	const bool bSetting = GetDefault<UVornGameSettings>()->bBlastMarks;
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.BlastMarks 0"));
	EXPECT_FALSE(VornConsoleVars::AreBlastMarksEnabled());
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.BlastMarks -1"));
	// Compared with the setting read above instead of a fixed value, so the test holds whichever
	// way the project is configured.
	EXPECT_EQ(VornConsoleVars::AreBlastMarksEnabled(), bSetting);
}

// Checks the pure calculation first, with both numbers passed in, then the getter that reads the
// live variable and setting.
TEST(VornConsole, PoolSizeFollowsTheSettingAndStaysWithinLimits)
{
	struct FCase
	{
		int32 Value;
		int32 Setting;
		int32 Expected;
	};
	// The 0 to 256 limit applies to whichever number wins. With -3 the setting 300 is taken and
	// cut to 256; with -1 the setting -5 becomes 0; a console value of 257 ignores the setting 48
	// and becomes 256.
	const FCase Cases[] = {
		{-1, 48, 48}, {-3, 300, 256}, {-1, -5, 0}, {0, 48, 0}, {12, 48, 12}, {256, 0, 256}, {257, 48, 256}, {100000, 48, 256},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(VornConsoleVars::ResolveBlastMarkPoolSize(Case.Value, Case.Setting), Case.Expected)
			<< "value " << Case.Value << " setting " << Case.Setting;
	}

	FRestoreVariable Restore("vorn.BlastMarks.Pool");
	const int32 Setting = GetDefault<UVornGameSettings>()->BlastMarkPoolSize;
	// Expects the variable to be negative still at this point, so that the size comes from the
	// setting.
	EXPECT_EQ(VornConsoleVars::GetBlastMarkPoolSize(), std::clamp(Setting, 0, 256));
	CVarVornBlastMarksPool->Set(999);
	EXPECT_EQ(VornConsoleVars::GetBlastMarkPoolSize(), 256);
}

// Counts listener calls while console lines change the variables, one line at a time.
TEST(VornConsole, BlastMarkVariablesAskTheMarksToReapply)
{
	FRestoreVariable RestoreMarks("vorn.BlastMarks");
	FRestoreVariable RestoreFlat("vorn.BlastMarks.Flat");
	FRestoreVariable RestoreFreeze("vorn.BlastMarks.Freeze");
	FRestoreVariable RestoreLock("vorn.BlastMarks.Lock");
	FRestoreVariable RestorePool("vorn.BlastMarks.Pool");

	int32 Calls = 0;
	const int32 Handle = VornConsoleVars::AddBlastMarkSettingsListener([&Calls] { ++Calls; });

	struct FCase
	{
		const char* Line;
		int32 ExpectedCalls;
	};
	// Each line moves its variable off its start value and must notify exactly once. Lock is the
	// exception: it concerns new marks only, so existing ones have nothing to reapply.
	const FCase Cases[] = {
		{"vorn.BlastMarks 0", 1},
		{"vorn.BlastMarks.Flat 1", 1},
		{"vorn.BlastMarks.Freeze 1", 1},
		{"vorn.BlastMarks.Pool 12", 1},
		{"vorn.BlastMarks.Lock 1", 0},
	};
	for (const FCase& Case : Cases)
	{
		Calls = 0;
		ASSERT_TRUE(FConsoleManager::Get().Execute(Case.Line));
		EXPECT_EQ(Calls, Case.ExpectedCalls) << Case.Line;
	}
	// Proves that the Lock line did set its value, so the zero calls counted for it do not come
	// from a line that had no effect.
	EXPECT_EQ(CVarVornBlastMarksLock.GetValueOnGameThread(), 1);

	// Must come before the test ends: the listener refers to the local Calls, which is destroyed
	// before the guards above set their variables back.
	VornConsoleVars::RemoveBlastMarkSettingsListener(Handle);
	Calls = 0;
	// Moves the value from 0 to 1, a change that would have raised the count with the listener
	// still in place.
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.BlastMarks 1"));
	EXPECT_EQ(Calls, 0);
}

// With no body set, a command still checks its arguments: bad ones print the help text, good ones
// print the placeholder message.
TEST(VornConsole, CommandsAnswerBeforeTheirSubsystemRuns)
{
	struct FCase
	{
		const char* Line;
		bool bUsage;
	};
	// bUsage marks the lines whose arguments are refused. For example, "look" with three numbers
	// is too short while all seven pass, "norte" is not a team, and "muitas" is neither a count
	// nor "pool".
	const FCase Cases[] = {
		{"vorn.ChatFilter", true},
		{"vorn.ChatFilter ola mundo", false},
		{"vorn.ChatFilterTest", false},
		{"vorn.ChatFilterTest 1", false},
		{"vorn.ChatFilterTest sim", true},
		{"vorn.ReplayCam", true},
		{"vorn.ReplayCam follow", true},
		{"vorn.ReplayCam look 1 2 3", true},
		{"vorn.ReplayCam look 1 2 3 2600 -40 0 45", false},
		{"vorn.ReplayCam lane_meio", false},
		{"vorn.ReplayCamOptions", true},
		{"vorn.ReplayCamOptions 2.8 0.5", false},
		{"vorn.ReplayInfo", false},
		{"vorn.Trailer", true},
		{"vorn.Trailer roteiro.txt", false},
		{"vorn.TrailerBoost West", true},
		{"vorn.TrailerBoost norte 100", true},
		{"vorn.TrailerBoost todos 500 200", false},
		{"vorn.TrailerStructure 1 2", true},
		{"vorn.TrailerStructure 1 2 0.5", false},
		{"vorn.BlastMarks.Clear", false},
		{"vorn.BlastMarks.Fill", false},
		{"vorn.BlastMarks.Fill pool bomba", false},
		{"vorn.BlastMarks.Fill muitas", true},
		{"vorn.Espaco.CameraNaLuta", false},
	};
	FTestLogSink Sink;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Line);
		// One sink serves all rows, so without this an earlier row's message could satisfy, or
		// break, the checks of the next.
		Sink.Clear();
		// True is expected for refused arguments too, so the result does not tell whether the
		// arguments were good; only the log does.
		ASSERT_TRUE(FConsoleManager::Get().Execute(Case.Line));
		// The first word is the command name: "vorn.ReplayCam look 1 2 3" gives "vorn.ReplayCam".
		const FString Name = StringUtil::Split(Case.Line, ' ')[0];
		const IConsoleObject* Command = FConsoleManager::Get().FindCommand(Name);
		ASSERT_NE(Command, nullptr);
		if (Case.bUsage)
		{
			EXPECT_TRUE(Sink.Contains(Command->GetHelp(), ELogVerbosity::Display));
			EXPECT_FALSE(Sink.Contains("ainda nao roda"));
		}
		else
		{
			EXPECT_TRUE(Sink.Contains(Name + ": ", ELogVerbosity::Display));
			EXPECT_TRUE(Sink.Contains("ainda nao roda nesta versao", ELogVerbosity::Display));
			EXPECT_FALSE(Sink.Contains(Command->GetHelp()));
		}
	}
}

// Sets a body, runs the command, clears the body and runs the same line again. The body refers to
// locals of this test, so it has to be cleared before they go.
TEST(VornConsole, ACommandBodyTakesOverFromThePlaceholder)
{
	TArray<FString> Received;
	int32 Calls = 0;
	VornConsoleCommands::SetCommandBody("vorn.Trailer", [&](const TArray<FString>& Args, UWorld*) { Received = Args; ++Calls; });

	FTestLogSink Sink;
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.Trailer roteiro.txt"));
	EXPECT_EQ(Calls, 1);
	// The body gets the arguments without the command name in front.
	EXPECT_EQ(Received, TArray<FString>{"roteiro.txt"});
	// Has to be checked before the second run, which logs this very text into the same sink.
	EXPECT_FALSE(Sink.Contains("ainda nao roda"));

	VornConsoleCommands::ClearCommandBody("vorn.Trailer");
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.Trailer roteiro.txt"));
	// Still 1 from the first run: the cleared body was not called again.
	EXPECT_EQ(Calls, 1);
	EXPECT_TRUE(Sink.Contains("ainda nao roda nesta versao", ELogVerbosity::Display));
}

TEST(VornConsole, VisualModeShowsAndKeepsTheMode)
{
	// The mode is no console variable that FRestoreVariable could hold, so it is kept here and set
	// back by hand at the end.
	const EVornVisualMode Original = VornConsoleCommands::GetVisualMode();
	EXPECT_EQ(Original, GetDefault<UVornGameSettings>()->VisualMode);
	// Indexed by the enum's value, so the modes must run from 0 for A to 4 for E.
	const char* const Letters = "ABCDE";
	FTestLogSink Sink;

	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.VisualMode"));
	EXPECT_TRUE(Sink.Contains(Printf("Visual: modo %c", Letters[static_cast<int>(Original)]), ELogVerbosity::Display));
	EXPECT_TRUE(Sink.Contains("Uso: vorn.VisualMode <A|B|C|D|E> [medir]", ELogVerbosity::Display));

	struct FCase
	{
		const char* Line;
		char Shown;
	};
	// The rows depend on their order, as the mode carries over. Letters work in either case, and a
	// digit counts from zero, so 4 is E and 5 is out of range. F, BC and 5 are refused and keep
	// the A set before them; the last row shows that a valid letter still works afterwards.
	const FCase Cases[] = {
		{"vorn.VisualMode b medir", 'B'},
		{"vorn.VisualMode 4", 'E'},
		{"vorn.VisualMode A", 'A'},
		{"vorn.VisualMode F", 'A'},    // unknown: the mode stays
		{"vorn.VisualMode BC", 'A'},
		{"vorn.VisualMode 5", 'A'},
		{"vorn.VisualMode d", 'D'},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Line);
		ASSERT_TRUE(FConsoleManager::Get().Execute(Case.Line));
		// Drops what the change itself logged, so the letter found below comes from the query
		// alone.
		Sink.Clear();
		ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.VisualMode"));
		EXPECT_TRUE(Sink.Contains(Printf("Visual: modo %c", Case.Shown), ELogVerbosity::Display));
	}

	Sink.Clear();
	ASSERT_TRUE(FConsoleManager::Get().Execute("vorn.VisualMode F"));
	// A refused mode is logged as a warning that quotes the argument, while the plain query
	// answers at Display level.
	EXPECT_TRUE(Sink.Contains("Visual: modo 'F' desconhecido. Uso: vorn.VisualMode <A|B|C|D|E> [medir]", ELogVerbosity::Warning));

	VornConsoleCommands::SetVisualMode(Original);
}

TEST(VornConsoleNames, InputActionsAndSharedNamesAreBuiltAtStart)
{
	const TArray<FName>& Actions = VornInputActions::All();
	// The list size and the number of distinct names must both be 46, which rules out duplicates.
	// A new action means raising both numbers.
	ASSERT_EQ(Actions.size(), 46u);
	TSet<FName> Distinct(Actions.begin(), Actions.end());
	EXPECT_EQ(Distinct.size(), 46u);
	for (int32 Group = 1; Group <= 9; ++Group) EXPECT_TRUE(Distinct.contains(FName(Printf("Group%d", Group))));
	for (int32 Item = 1; Item <= 6; ++Item) EXPECT_TRUE(Distinct.contains(FName(Printf("Item%d", Item))));

	struct FCase
	{
		// A reference, so the row reads the shared name itself instead of a copy.
		const FName& Name;
		const char* Text;
	};
	const FCase Cases[] = {
		{VornInputActions::Ability1, "Ability1"}, {VornInputActions::AbilityF, "AbilityF"},
		{VornInputActions::CycleSelection, "CycleSelection"}, {VornInputActions::ToggleShop, "ToggleShop"},
		{VornInputActions::Group9, "Group9"}, {VornInputActions::Item6, "Item6"},
		{VornNames::ItemBandagem, "bandagem"}, {VornNames::ItemBotasLama, "botas_lama"},
		{VornNames::ItemOrdemRetorno, "ordem_retorno"}, {VornNames::ItemDroneObservador, "drone_observador"},
		{VornNames::LaneEstrada, "Estrada"}, {VornNames::ColorOwn, "ColorOwn"}, {VornNames::ColorAlly, "ColorAlly"},
		{VornNames::ColorEnemy, "ColorEnemy"}, {VornNames::ColorNeutral, "ColorNeutral"}, {VornNames::BoneHandR, "hand_r"},
		{VornNames::BoneHandL, "hand_l"}, {VornNames::BoneLowerArmL, "lowerarm_l"}, {VornNames::BoneUpperArmL, "upperarm_l"},
		{VornNames::PropCollision, "PropCollision"}, {VornNames::VisionBlocker, "VisionBlocker"},
		{VornNames::MapSandbox, "L_Sandbox"}, {VornNames::MapZuzez, "L_Zuzez"}, {VornNames::MapOfensiva, "L_Ofensiva"},
		{VornNames::MapZuzezInverno, "L_ZuzezInverno"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Case.Name.ToString(), Case.Text);
		// Beyond the spelling, a name built later from the same text must equal the shared one, so
		// code may compare either form.
		EXPECT_EQ(Case.Name, FName(Case.Text));
	}
}
