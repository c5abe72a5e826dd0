/*
 * Static objects here register the console variables and commands while the program loads. A
 * variable is read where its value is needed, and the resolvers weigh it against the matching
 * setting; the scorch-mark variables bound to a handler also push each change out to subscribed
 * listeners. A command looks up its body by lower-case name at the moment it runs, so a subsystem
 * can plug one in or take it out later without touching the registration. With no body it checks
 * its arguments and logs a reply. The listener list, the body table and the current visual mode
 * live as long as the program, not as long as a world.
 */
#include "Korvandrel/VornConsoleObjects.h"

#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTypes.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// Console variables

TAutoConsoleVariable<float> CVarVornBotStatus("vorn.BotStatus", 30.f, "Segundos entre os resumos de cada bot no LogVorn (estado, posicao, lane, vida). Menor = olhar o comeco da partida de perto.");
TAutoConsoleVariable<int32> CVarVornFrameCap("vorn.FrameCap", 1, "1 = o jogo controla o t.MaxFPS (limite escolhido, menu, segundo plano e bateria); 0 = nao mexe mais (medir FPS com t.MaxFPS).");
// Takes effect through AreBlastMarksEnabled, which weighs it against the setting. The handler
// bound further down makes a change reach existing marks as well.
TAutoConsoleVariable<int32> CVarVornBlastMarks("vorn.BlastMarks", -1, "Marcas de explosao no chao: -1 = UVornGameSettings::bBlastMarks, 0 = nao cria e esconde as existentes, 1 = liga.");
TAutoConsoleVariable<int32> CVarVornBlastMarksFlat("vorn.BlastMarks.Flat", -1, "Marcas chapadas (modos cartoon): -1 = UVornGameSettings::bBlastMarksFlat, 0 = com normal map, 1 = chapadas (troca tambem as que existem).");
// Has no matching setting and so no -1 state, but it shares the change handler of the other
// scorch-mark variables, because marks already on the ground must react to it.
TAutoConsoleVariable<int32> CVarVornBlastMarksFreeze("vorn.BlastMarks.Freeze", 0, "1 = marcas de explosao sem fade nem fim (as que existem tambem): o pool cheio fica cheio durante a medicao.");
// Read at each explosion, so it needs no change handler.
TAutoConsoleVariable<int32> CVarVornBlastMarksLock("vorn.BlastMarks.Lock", 0, "1 = explosoes nao criam marcas novas (as que existem ficam; vorn.BlastMarks.Fill continua enchendo).");
// The raw value may lie outside the usable range; GetBlastMarkPoolSize returns the clamped size,
// so use that rather than reading the variable directly.
TAutoConsoleVariable<int32> CVarVornBlastMarksPool("vorn.BlastMarks.Pool", -1, "Tamanho do pool (fila) das marcas de explosao: -1 = UVornGameSettings::BlastMarkPoolSize, 0 = nenhuma, N = ate N (maximo 256).");
TAutoConsoleVariable<int32> CVarVornTravaStats("vorn.TravaStats", 0, "1 = mede quanto os Comandantes ficam parados com ordem de andar ou sem atirar com o alvo no alcance (LogVorn 'Travada:' e resumo a cada 60 s)");
// The hover, ink and team outline variables share the -1/0/1 rule and are resolved by the
// Is...OutlineEnabled functions. No change handler is attached to them here, so a reader sees a
// new value only when it asks again.
TAutoConsoleVariable<int32> CVarVornOutlineHover("vorn.Outline.Hover", -1, "Contorno ao passar o mouse: -1 = segue UVornGameSettings::bHoverOutline, 0 = desligado, 1 = ligado.");
TAutoConsoleVariable<int32> CVarVornOutlineInk("vorn.Outline.Ink", -1, "Contorno geral da cena (profundidade + normal): -1 = segue UVornGameSettings::bInkOutline, 0 = desligado, 1 = ligado.");
TAutoConsoleVariable<int32> CVarVornOutlineTeam("vorn.Outline.Team", -1, "Contorno de time em todas as unidades: -1 = segue UVornGameSettings::bTeamOutline, 0 = desligado, 1 = ligado.");
TAutoConsoleVariable<int32> CVarVornOutlineTeamParts("vorn.Outline.TeamParts", 0, "1 = contorno de time so no corpo e na arma (sem as pecas do US Soldier: mede o custo do custom depth); 0 = todas as malhas.");
TAutoConsoleVariable<FString> CVarVornOutlineViewTeam("vorn.Outline.ViewTeam", FString("West"), "Time de quem olha para a cor por relacao so no replay (o espectador nao e jogador da partida): West ou East.");
TAutoConsoleVariable<int32> CVarVornHudBatch("vorn.Hud.Batch", 0, "1 = o HUD passa pela fila de desenho: lotes do Canvas agrupados por textura sem mudar o que fica por cima (ver a secao de desempenho do HUD no documento de design); 0 (padrao) = cada desenho vai na hora para o Canvas.");
TAutoConsoleVariable<FString> CVarVornHudSkip("vorn.Hud.Skip", FString(), "Partes do HUD que nao sao desenhadas, para medir o custo de cada uma, separadas por virgula: sangue, chao, fps, barras, sobre, minimapa, chat, morte, topo, painel, feed, escolha, inventario, avisos, loja, tutorial, menu. Vazio = tudo (ShowHUD esconde o HUD inteiro).");
TAutoConsoleVariable<int32> CVarVornEspacoStats("vorn.EspacoStats", 0, "1 = mede o espacamento de tropas, soldados e Comandantes no combate (LogVorn 'Espaco (resumo' a cada 60 s e 'EspacoFoto' a cada 30 s)");
TAutoConsoleVariable<int32> CVarVornGiroStats("vorn.GiroStats", 0, "1 = conta inversoes rapidas do giro das unidades (girando de um lado para outro) e resume no LogVorn a cada 60 s");

namespace
{
	// The subscribers to scorch-mark changes, kept in the order they were added, which is also the
	// order they are called in.
	struct FBlastMarkListeners
	{
		// Counts up from 1 and is not wound back when a listener leaves, so an old handle does not
		// come to mean a newer listener, and 0 can serve a caller as "not subscribed".
		int32 NextHandle = 1;
		TArray<std::pair<int32, VornConsoleVars::FBlastMarkSettingsListener>> Entries;
	};

	// The list is built on the first call rather than at namespace scope, so it exists even if
	// another file's static initialiser subscribes before this file's statics have run.
	FBlastMarkListeners& GetBlastMarkListeners()
	{
		static FBlastMarkListeners Listeners;
		return Listeners;
	}

	// A changed scorch-mark variable must show on the marks already on the ground, not only on new ones.
	const bool GBlastMarkHandlersBound = []
	{
		// Which variable changed is dropped on purpose: listeners take no argument and have to
		// read again whatever they depend on.
		const auto Reapply = [](IConsoleVariable*) { VornConsoleVars::ReapplyBlastMarkSettings(); };
		// The variables are defined higher up in this same file, and statics within one file are
		// initialised in order, so they are constructed by now. Moving this block above them would
		// break that.
		CVarVornBlastMarks->SetOnChangedCallback(Reapply);
		CVarVornBlastMarksFlat->SetOnChangedCallback(Reapply);
		CVarVornBlastMarksFreeze->SetOnChangedCallback(Reapply);
		CVarVornBlastMarksPool->SetOnChangedCallback(Reapply);
		// The value only gives the constant something to be initialised with; the binding itself
		// is the side effect of running the lambda once at load.
		return true;
	}();
}

namespace VornConsoleVars
{
	bool ResolveSwitch(const TAutoConsoleVariable<int32>& Variable, bool bSetting)
	{
		// Reads the game-thread value, so this function and the switches built on it belong on the
		// game thread.
		return ResolveConsoleSwitch(Variable.GetValueOnGameThread(), bSetting);
	}

	// Takes plain numbers instead of reading the variable and the settings itself, so the rule can
	// be worked out for given values without either of them.
	int32 ResolveBlastMarkPoolSize(int32 VariableValue, int32 SettingPoolSize)
	{
		// 0 is a real choice here, not "unset". With a setting of 64, a variable of -1 gives 64, 0
		// gives 0 and 300 gives 300 before the clamp.
		const int32 Size = VariableValue < 0 ? SettingPoolSize : VariableValue;
		// The clamp covers both sources: 300 from the console becomes 256, and a negative setting
		// becomes 0 rather than a negative size.
		return std::clamp(Size, 0, MaxBlastMarkPoolSize);
	}

	bool AreBlastMarksEnabled() { return ResolveSwitch(CVarVornBlastMarks, GetDefault<UVornGameSettings>()->bBlastMarks); }
	bool AreBlastMarksFlat() { return ResolveSwitch(CVarVornBlastMarksFlat, GetDefault<UVornGameSettings>()->bBlastMarksFlat); }
	int32 GetBlastMarkPoolSize()
	{
		return ResolveBlastMarkPoolSize(CVarVornBlastMarksPool.GetValueOnGameThread(), GetDefault<UVornGameSettings>()->BlastMarkPoolSize);
	}
	bool IsHoverOutlineEnabled() { return ResolveSwitch(CVarVornOutlineHover, GetDefault<UVornGameSettings>()->bHoverOutline); }
	bool IsInkOutlineEnabled() { return ResolveSwitch(CVarVornOutlineInk, GetDefault<UVornGameSettings>()->bInkOutline); }
	bool IsTeamOutlineEnabled() { return ResolveSwitch(CVarVornOutlineTeam, GetDefault<UVornGameSettings>()->bTeamOutline); }

	// Adding does not call the listener, so a new subscriber must read the current values itself.
	// The returned handle is the only way to remove it again.
	int32 AddBlastMarkSettingsListener(FBlastMarkSettingsListener Listener)
	{
		FBlastMarkListeners& Listeners = GetBlastMarkListeners();
		const int32 Handle = Listeners.NextHandle++;
		Listeners.Entries.emplace_back(Handle, std::move(Listener));
		return Handle;
	}

	// A handle that is not in the list, such as 0 or one already removed, matches no entry and
	// changes nothing.
	void RemoveBlastMarkSettingsListener(int32 Handle)
	{
		auto& Entries = GetBlastMarkListeners().Entries;
		std::erase_if(Entries, [Handle](const auto& Entry) { return Entry.first == Handle; });
	}

	void ReapplyBlastMarkSettings()
	{
		// A copy, so that a listener may subscribe or unsubscribe while being called.
		const auto Entries = GetBlastMarkListeners().Entries;
		// Because the loop walks the copy, a listener added during the pass is first called at the
		// next change.
		for (const auto& Entry : Entries)
		{
			// Calling an empty std::function throws, so an entry subscribed without a target is
			// passed over.
			if (Entry.second) Entry.second();
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// Console commands

namespace
{
	using FArgs = TArray<FString>;

	// Function-local for the same reason as the listener list: a body may be set before this
	// file's statics exist. Everything that writes or searches the table must lower-case the name
	// first, or the lookup misses.
	TSortedMap<FString, IConsoleCommand::FHandler>& GetCommandBodies()
	{
		static TSortedMap<FString, IConsoleCommand::FHandler> Bodies; // key: lower-case command name
		return Bodies;
	}

	bool IsNumber(const FString& Text)
	{
		double Value = 0;
		return StringUtil::ParseDouble(Text, Value);
	}

	// True when Count arguments starting at First exist and are numbers. Further arguments are not
	// looked at, so a caller that needs an exact count must test the size itself.
	bool AreNumbers(const FArgs& Args, size_t First, size_t Count)
	{
		// Must come before the loop, which indexes the arguments without another bounds check.
		if (Args.size() < First + Count) return false;
		for (size_t Index = First; Index < First + Count; ++Index)
		{
			if (!IsNumber(Args[Index])) return false;
		}
		return true;
	}

	bool AnyArgs(const FArgs&) { return true; }

	bool ChatFilterArgs(const FArgs& Args) { return !Args.empty(); }

	// Accepts no argument at all or exactly one whole number; the parsed value is thrown away,
	// since only the form matters here.
	bool ChatFilterTestArgs(const FArgs& Args)
	{
		int64 Value = 0;
		return Args.empty() || (Args.size() == 1 && StringUtil::ParseInt(Args[0], Value));
	}

	bool BotRallyArgs(const FArgs& Args)
	{
		// One argument that is not a positive number cancels every rally.
		if (Args.size() == 1)
		{
			double Value = 0;
			// "0", "-1" and a word such as "off" all count as a cancel, while a lone "5" is
			// refused because it lacks the point to go to.
			return !StringUtil::ParseDouble(Args[0], Value) || Value <= 0;
		}
		// Also refuses zero or two arguments, as three leading numbers are required.
		return AreNumbers(Args, 0, 3);
	}

	// Checks only the forms with a fixed shape. Another first word passes, because it may be a
	// camera name, which cannot be judged from the text alone.
	bool ReplayCamArgs(const FArgs& Args)
	{
		if (Args.empty()) return false;
		if (StringUtil::EqualsIgnoreCase(Args[0], "follow")) return Args.size() >= 2;
		// The numbers start at index 1, after the word itself, so "look" needs at least eight
		// arguments in total: X Y Z, arm, pitch, yaw and FOV follow it.
		if (StringUtil::EqualsIgnoreCase(Args[0], "look")) return AreNumbers(Args, 1, 7);
		return true;
	}

	bool ReplayCamOptionsArgs(const FArgs& Args)
	{
		// The emptiness test is needed because AreNumbers with a count of 0 is true.
		return !Args.empty() && Args.size() <= 3 && AreNumbers(Args, 0, Args.size());
	}

	bool TrailerArgs(const FArgs& Args) { return !Args.empty(); }

	bool TrailerBoostArgs(const FArgs& Args)
	{
		if (Args.size() < 2 || Args.size() > 3) return false;
		const FString Team = StringUtil::ToLower(Args[0]);
		if (Team != "west" && Team != "east" && Team != "todos") return false;
		int64 Gold = 0;
		// XP may be any number that parses as a double, but gold, when given, has to parse as an
		// integer. The size test comes first so that Args[2] is read only when it exists.
		return IsNumber(Args[1]) && (Args.size() < 3 || StringUtil::ParseInt(Args[2], Gold));
	}

	bool TrailerStructureArgs(const FArgs& Args) { return AreNumbers(Args, 0, 3); }

	// Looks at the first argument only; the kind, point, radius and seed that may follow are not
	// checked here.
	bool BlastMarksFillArgs(const FArgs& Args)
	{
		int64 Count = 0;
		return Args.empty() || StringUtil::EqualsIgnoreCase(Args[0], "pool") || StringUtil::ParseInt(Args[0], Count);
	}

	bool OutlineParamArgs(const FArgs& Args)
	{
		return !Args.empty() && Args.size() <= 2 && (Args.size() < 2 || IsNumber(Args[1]));
	}

	// Runs the command's body when its subsystem gave one; until then answers what it can.
	IConsoleCommand::FHandler MakeCommand(const char* Name, const char* Help, bool (*ArgsValid)(const FArgs&), const char* Owner)
	{
		// The closure keeps the bare pointers, not copies of the text, so they must outlive the
		// command. The string literals passed through VORN_COMMAND do.
		return [Name, Help, ArgsValid, Owner](const FArgs& Args, UWorld* World)
		{
			const auto& Bodies = GetCommandBodies();
			// Looked up on each run, not once at registration, because bodies come and go after
			// the command exists.
			const auto Found = Bodies.find(StringUtil::ToLower(Name));
			if (Found != Bodies.end() && Found->second)
			{
				// The body receives the arguments unchecked, because ArgsValid guards only the
				// fallback reply below. A body therefore has to validate its own input.
				Found->second(Args, World);
				return;
			}
			if (!ArgsValid(Args))
			{
				VORN_LOG(LogVorn, Display, "%s", Help);
				return;
			}
			VORN_LOG(LogVorn, Display, "%s: %s ainda nao roda nesta versao", Name, Owner);
		};
	}

// Passes one Name both to the console and to the closure, so the typed command and its key in the
// body table cannot drift apart. Each Variable is a static object and needs its own name.
#define VORN_COMMAND(Variable, Name, Help, ArgsValid, Owner) \
	FAutoConsoleCommand Variable(Name, Help, MakeCommand(Name, Help, ArgsValid, Owner));

	VORN_COMMAND(GVornChatFilter, "vorn.ChatFilter", "Mostra no log como o filtro de palavroes deixa o texto: vorn.ChatFilter <texto>.", ChatFilterArgs, "o filtro de palavroes do chat")
	VORN_COMMAND(GVornChatFilterTest, "vorn.ChatFilterTest", "Teste em lote do filtro de palavroes do chat (PT, EN, ES); 1 = lista cada frase no log.", ChatFilterTestArgs, "o filtro de palavroes do chat")
	VORN_COMMAND(GVornBotRally, "vorn.BotRally", "vorn.BotRally X Y Segundos: todos os bots do servidor vao ao ponto em attack-move e lutam la pelo tempo dado, sem recuar (avaliacao visual do GDD 16.3: 10 Comandantes e explosoes no quadro). 0 cancela. Agende no DebugServerStartupCommand.", BotRallyArgs, "o controle dos bots")
	VORN_COMMAND(GVornReplayCam, "vorn.ReplayCam", "vorn.ReplayCam <nome> | follow <trecho do nome do jogador> | look X Y Z Braco Pitch Yaw FOV | rig | chase | dolly | off | list: camera da avaliacao visual (GDD 16.3; nomes em UVornGameSettings::BenchCameras) e das tomadas do trailer (Core/VornTrailer). Vale ao vivo e no replay; o pedido segue para os mapas seguintes ate o off.", ReplayCamArgs, "a camera de avaliacao")
	VORN_COMMAND(GVornReplayCamOptions, "vorn.ReplayCamOptions", "vorn.ReplayCamOptions Fstop [TremorGraus] [Firmeza]: desfoque (0 desliga), tremor de mao e firmeza do seguir das tomadas rig/chase/dolly.", ReplayCamOptionsArgs, "a camera de avaliacao")
	VORN_COMMAND(GVornReplayInfo, "vorn.ReplayInfo", "vorn.ReplayInfo: tempo de demo, quadro, camera e posicao de cada Comandante no LogVorn (escolher o instante dos prints).", AnyArgs, "a camera de avaliacao")
	VORN_COMMAND(GVornTrailer, "vorn.Trailer", "vorn.Trailer <roteiro.txt>: toca o roteiro de tomadas do trailer no replay (camera, aceleracao entre tomadas e um JPEG por quadro).", TrailerArgs, "o gravador do trailer")
	VORN_COMMAND(GVornTrailerBoost, "vorn.TrailerBoost", "vorn.TrailerBoost <West|East|todos> XP [ouro]: XP e ouro para os jogadores do time (servidor com -VornCheats; partida filmada).", TrailerBoostArgs, "as ferramentas do trailer")
	VORN_COMMAND(GVornTrailerStructure, "vorn.TrailerStructure", "vorn.TrailerStructure X Y Fracao: estrutura viva mais perto do ponto com essa fracao da vida, 0 derruba (servidor com -VornCheats; encenar o fim do trailer).", TrailerStructureArgs, "as ferramentas do trailer")
	VORN_COMMAND(GVornBlastMarksClear, "vorn.BlastMarks.Clear", "vorn.BlastMarks.Clear: apaga todas as marcas de explosao (o pool volta a 0).", AnyArgs, "as marcas de explosao")
	VORN_COMMAND(GVornBlastMarksFill, "vorn.BlastMarks.Fill", "vorn.BlastMarks.Fill <n|pool> [mix|granada|bomba|kamikaze|incendiaria|mina] [X Y [raio]] [semente]: enche o pool de marcas de explosao num disco (raio 1100) em volta de X Y ou do ponto do chao que a camera olha; deterministico pela semente (1). Ignora a nevoa e o vorn.BlastMarks.Lock.", BlastMarksFillArgs, "as marcas de explosao")
	VORN_COMMAND(GVornOutlineInfo, "vorn.Outline.Info", "Contornos: chaves, quem olha, volume e unidades marcadas por valor do stencil (no log).", AnyArgs, "os contornos")
	VORN_COMMAND(GVornOutlineParam, "vorn.Outline.Param", "vorn.Outline.Param <Nome> [valor]: fixa um parametro escalar do M_Contornos nesta sessao (sem valor volta ao ini).", OutlineParamArgs, "os contornos")
	VORN_COMMAND(GVornEspacoCameraNaLuta, "vorn.Espaco.CameraNaLuta", "Leva a camera ao maior grupo de tropas e soldados lutando (capturas do experimento de espacamento)", AnyArgs,
		"as estatisticas de espacamento")

#undef VORN_COMMAND

	// The mode in force for vorn.VisualMode; unset until first read, then the setting's mode.
	bool bVisualModeRead = false;
	// The value A is only a placeholder: GetVisualMode replaces it with the setting on first use,
	// unless SetVisualMode has stored a mode before then.
	EVornVisualMode CurrentVisualMode = EVornVisualMode::A;

	const char* VisualModeUsage = "Uso: vorn.VisualMode <A|B|C|D|E> [medir]";

	// Relies on the enumerators A to E having the values 0 to 4, as ParseVisualMode does. A new
	// mode needs a letter here, a larger bound and a wider range in the parser.
	const char* GetModeLetter(EVornVisualMode Mode)
	{
		static const char* const Letters[] = {"A", "B", "C", "D", "E"};
		// Going through an unsigned byte leaves one upper bound to test, so a value outside the
		// table shows as "A" instead of reading past the end.
		const uint8 Index = static_cast<uint8>(Mode);
		return Index < 5 ? Letters[Index] : "A";
	}

	// Written out by hand rather than with VORN_COMMAND, because without a body it still shows and
	// stores the mode instead of only reporting that nothing runs it.
	FAutoConsoleCommand GVornVisualMode("vorn.VisualMode", "vorn.VisualMode <A|B|C|D|E> [medir]: modo do comparativo cartoon (GDD 16.3). A base; B visual toon + marcas chapadas; C = B + contorno geral; D = C + contorno de time; E base + contorno de time. 'medir' desliga o contorno do mouse. O sombreamento toon vem do pacote com r.Substrate=1. Sem argumento mostra o modo atual.",
		[](const FArgs& Args, UWorld* World)
		{
			const auto& Bodies = GetCommandBodies();
			// The key is spelled in lower case to match how SetCommandBody stores it;
			// "vorn.VisualMode" would not be found.
			const auto Found = Bodies.find("vorn.visualmode");
			if (Found != Bodies.end() && Found->second)
			{
				Found->second(Args, World);
				return;
			}
			if (Args.empty())
			{
				VORN_LOG(LogVorn, Display, "Visual: modo %s", GetModeLetter(VornConsoleCommands::GetVisualMode()));
				VORN_LOG(LogVorn, Display, "%s", VisualModeUsage);
				return;
			}
			EVornVisualMode Mode = EVornVisualMode::A;
			// On failure the mode in force stays as it was, since SetVisualMode is reached only
			// after a successful parse.
			if (!VornConsoleCommands::ParseVisualMode(Args[0], Mode))
			{
				VORN_LOG(LogVorn, Warning, "Visual: modo '%s' desconhecido. %s", Args[0].c_str(), VisualModeUsage);
				return;
			}
			VornConsoleCommands::SetVisualMode(Mode);
			VORN_LOG(LogVorn, Display, "vorn.VisualMode: modo %s guardado; os modos visuais ainda nao rodam nesta versao",
				GetModeLetter(Mode));
		});
}

namespace VornConsoleCommands
{
	// A second call for the same name replaces the earlier body. Giving an empty function has the
	// effect of having none, because the commands test the body before calling it.
	void SetCommandBody(std::string_view CommandName, IConsoleCommand::FHandler Body)
	{
		GetCommandBodies()[StringUtil::ToLower(CommandName)] = std::move(Body);
	}

	// Returns the command to its built-in reply. A name with no body is ignored, so clearing twice
	// does no harm.
	void ClearCommandBody(std::string_view CommandName)
	{
		GetCommandBodies().erase(StringUtil::ToLower(CommandName));
	}

	EVornVisualMode GetVisualMode()
	{
		// The setting is read on first demand, which keeps static initialisation from needing the
		// settings object. After that, a later change to the setting is not picked up.
		if (!bVisualModeRead)
		{
			bVisualModeRead = true;
			CurrentVisualMode = GetDefault<UVornGameSettings>()->VisualMode;
		}
		return CurrentVisualMode;
	}

	void SetVisualMode(EVornVisualMode Mode)
	{
		// Marking the mode as read matters: otherwise the next GetVisualMode would overwrite this
		// choice with the setting.
		bVisualModeRead = true;
		CurrentVisualMode = Mode;
	}

	bool ParseVisualMode(std::string_view Text, EVornVisualMode& OutMode)
	{
		const FString Trimmed = StringUtil::Trim(Text);
		// Checked after trimming, so " c " passes while "", "AB" and "10" fail. It also guarantees
		// that Trimmed[0] exists.
		if (Trimmed.size() != 1) return false;
		const char C = Trimmed[0];
		int32 Index = -1;
		// The three ranges do not overlap and map to the same index: 'C', 'c' and '2' all give 2.
		if (C >= 'A' && C <= 'E') Index = C - 'A';
		else if (C >= 'a' && C <= 'e') Index = C - 'a';
		else if (C >= '0' && C <= '4') Index = C - '0';
		// OutMode is written only past this point, so a caller's value survives text that names no
		// mode.
		if (Index < 0) return false;
		OutMode = static_cast<EVornVisualMode>(Index);
		return true;
	}
}
