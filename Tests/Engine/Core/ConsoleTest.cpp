/*
 * Pins down how the console registry finds names, turns text into typed values, and routes one
 * input line to a read, a write or a command call. Most tests register through scoped
 * TAutoConsoleVariable and FAutoConsoleCommand locals, whose destruction also ends the
 * registration, while one works with raw pointers and unregisters them by hand. The registering
 * tests share the manager from FConsoleManager::Get(), so a name left behind by one would be
 * visible to the next. Replies are checked by attaching an FTestLogSink before the call and
 * reading the LogConsole display lines back in order.
 */
#include "Engine/Core/Console.h"
#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace
{
	// Display lines of the console, in order.
	TArray<FString> ConsoleLines(const FTestLogSink& Sink)
	{
		TArray<FString> Lines;
		// Category and verbosity must both match, so warnings and lines from other categories
		// cannot disturb the exact list comparisons.
		for (const FTestLogSink::FLine& Line : Sink.GetLines())
			if (Line.Category == "LogConsole" && Line.Verbosity == ELogVerbosity::Display) Lines.push_back(Line.Message);
		return Lines;
	}
}

TEST(Console, RegistryFindsByNameIgnoringCaseAndListsSorted)
{
	FConsoleManager& Console = FConsoleManager::Get();
	{
		// The inner block bounds the lifetime of these objects, which lets the test check after it
		// that their destructors emptied the registry.
		TAutoConsoleVariable<int32> Stats("vornTest.TravaStats", 0,
			"1 = mede quanto os Comandantes ficam parados com ordem de andar ou sem atirar com o alvo no alcance (LogVorn 'Travada:' e resumo a cada 60 s)");
		TAutoConsoleVariable<float> Status("vornTest.BotStatus", 30.f,
			"Segundos entre os resumos de cada bot no LogVorn (estado, posicao, lane, vida). Menor = olhar o comeco da partida de perto.");
		TAutoConsoleVariable<FString> Skip("vornTest.Hud.Skip", "", "Partes do HUD que nao sao desenhadas");
		FAutoConsoleCommand Info("vornTest.Outline.Info", "Contornos: chaves, quem olha, volume e unidades marcadas por valor do stencil (no log).",
			[](const TArray<FString>&) {});

		// Lookup ignores case but FindVariable and FindCommand also filter by kind: a name held by
		// the other kind gives null, while FindObject accepts either.
		EXPECT_EQ(Console.FindVariable("VORNTEST.travastats"), Stats.AsVariable());
		EXPECT_EQ(Console.FindObject("vorntest.outline.info"), Info.AsCommand());
		EXPECT_EQ(Console.FindCommand("vornTest.TravaStats"), nullptr);
		EXPECT_EQ(Console.FindVariable("vornTest.Outline.Info"), nullptr);
		EXPECT_EQ(Stats->GetName(), "vornTest.TravaStats");
		EXPECT_EQ(Status.GetValueOnGameThread(), 30.f);
		EXPECT_EQ(Status->GetDefaultString(), "30");
		EXPECT_EQ(Skip.GetValueOnGameThread(), "");

		// The listing mixes variables and commands and sorts them by name, not by registration:
		// TravaStats was registered first and comes last.
		EXPECT_EQ(Console.GetHelpListing("VornTest."),
			(TArray<FString>{
				"vornTest.BotStatus - Segundos entre os resumos de cada bot no LogVorn (estado, posicao, lane, vida). Menor = olhar o comeco da partida de perto.",
				"vornTest.Hud.Skip - Partes do HUD que nao sao desenhadas",
				"vornTest.Outline.Info - Contornos: chaves, quem olha, volume e unidades marcadas por valor do stencil (no log).",
				"vornTest.TravaStats - 1 = mede quanto os Comandantes ficam parados com ordem de andar ou sem atirar com o alvo no alcance (LogVorn 'Travada:' e resumo a cada 60 s)",
			}));
		EXPECT_EQ(Console.List("vorntest.hud").size(), 1u);

		FTestLogSink Sink;
		// Any leading part of a name works as a filter, not only whole dotted segments:
		// "vorntest.b" reaches BotStatus alone.
		EXPECT_TRUE(Console.Execute("help vorntest.b"));
		EXPECT_TRUE(Console.Execute("HELP vornTest.Outline"));
		EXPECT_EQ(ConsoleLines(Sink),
			(TArray<FString>{
				"vornTest.BotStatus - Segundos entre os resumos de cada bot no LogVorn (estado, posicao, lane, vida). Menor = olhar o comeco da partida de perto.",
				"vornTest.Outline.Info - Contornos: chaves, quem olha, volume e unidades marcadas por valor do stencil (no log).",
			}));
	}
	// Gone with the objects that registered them.
	EXPECT_TRUE(Console.List("vorntest.").empty());
}

TEST(Console, SetParsesStrictlyByType)
{
	// No scoped owner holds these three, so the loop at the end of the test has to unregister
	// them. The default is given as text and the type decides how it is read.
	IConsoleVariable* Int = FConsoleManager::Get().RegisterVariable("vornTest.SetInt", "", IConsoleVariable::EType::Int, "-1");
	IConsoleVariable* Float = FConsoleManager::Get().RegisterVariable("vornTest.SetFloat", "", IConsoleVariable::EType::Float, "0.5");
	IConsoleVariable* String = FConsoleManager::Get().RegisterVariable("vornTest.SetString", "", IConsoleVariable::EType::String, "x");
	struct FCase
	{
		IConsoleVariable* Variable;
		const char* Text;
		bool bOk;
		// What GetString must return after the attempt; for a refused text this is the default.
		const char* After;
	};
	// A number must use up the whole text apart from outer spaces, so "12x" and "1.5" are refused
	// for an int instead of being cut to 12 or 1. Floats also take an exponent and an f suffix. An
	// empty text is a valid string but not a valid int.
	const FCase Cases[] = {
		{Int, "5", true, "5"},
		{Int, " -2 ", true, "-2"},
		{Int, "12x", false, "-1"},
		{Int, "1.5", false, "-1"},
		{Int, "", false, "-1"},
		{Float, "1.5", true, "1.5"},
		{Float, "2", true, "2"},
		{Float, "-2e3", true, "-2000"},
		{Float, "0.25f", true, "0.25"},
		{Float, "fast", false, "0.5"},
		{String, "sangue, chao", true, "sangue, chao"},
		{String, "", true, ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		// Each case starts from the default. Without this, the refused "12x" would leave the -2 of
		// the case before it and not the expected -1.
		Case.Variable->Set(Case.Variable->GetDefaultString());
		EXPECT_EQ(Case.Variable->Set(FString(Case.Text)), Case.bOk);
		EXPECT_EQ(Case.Variable->GetString(), Case.After);
	}
	// Reading a float as an int drops the fraction toward zero: 2.75 gives 2, and -2.75 below
	// gives -2, not -3.
	Float->Set(FString("2.75"));
	EXPECT_EQ(Float->GetInt(), 2);
	// A float beyond the integers reads as the nearest end, and no number as 0, never undefined.
	const std::pair<float, int32> FloatsAsInts[] = {{-2.75f, -2}, {1e20f, std::numeric_limits<int32>::max()},
		{-1e20f, std::numeric_limits<int32>::min()}, {std::numeric_limits<float>::infinity(), std::numeric_limits<int32>::max()},
		{std::numeric_limits<float>::quiet_NaN(), 0}};
	for (const auto& [Value, AsInt] : FloatsAsInts)
	{
		Float->Set(Value);
		EXPECT_EQ(Float->GetInt(), AsInt) << Value;
	}
	Int->Set(3);
	EXPECT_EQ(Int->GetFloat(), 3.f);
	String->Set(7);
	EXPECT_EQ(String->GetInt(), 7);
	// The registry outlives the test, so these names must be removed before another test looks at
	// it.
	for (IConsoleVariable* Variable : {Int, Float, String}) FConsoleManager::Get().Unregister(Variable);
	EXPECT_EQ(FConsoleManager::Get().FindVariable("vornTest.SetInt"), nullptr);
}

TEST(Console, ChangeHandlerFiresOnEverySuccessfulSet)
{
	TAutoConsoleVariable<int32> Flat("vornTest.BlastMarks.Flat", -1, "-1 = segue o jogo");
	TArray<int32> Seen;
	// The handler runs after the new value is stored, since it reads that value through its
	// argument. It captures Seen by reference, so nothing may set the variable once Seen is gone.
	Flat->SetOnChangedCallback([&](IConsoleVariable* Variable) { Seen.push_back(Variable->GetInt()); });
	Flat->Set(FString("1"));
	Flat->Set(FString("1")); // unchanged value: still reported
	Flat->Set(FString("bad"));
	Flat->Set(0);
	// Setting through a console line fires the handler too. Both lines return true because the
	// name is known, but "nope" is not an int and is not reported.
	EXPECT_TRUE(FConsoleManager::Get().Execute("vornTest.BlastMarks.Flat 2"));
	EXPECT_TRUE(FConsoleManager::Get().Execute("vornTest.BlastMarks.Flat nope"));
	// Six attempts give four reports: "bad" and "nope" leave no entry.
	EXPECT_EQ(Seen, (TArray<int32>{1, 1, 0, 2}));
}

TEST(Console, ExecuteSetsShowsAndRunsCommands)
{
	FConsoleManager& Console = FConsoleManager::Get();
	TAutoConsoleVariable<int32> Batch("vornTest.Hud.Batch", 0, "1 = agrupa o HUD");
	TAutoConsoleVariable<float> Period("vornTest.Period", 30.f, "");
	TAutoConsoleVariable<FString> Skip("vornTest.Hud.Skip", "", "");
	TArray<FString> Received;
	// Counted apart from Received, so that a call with no arguments can be told from no call at
	// all.
	int32 Calls = 0;
	FAutoConsoleCommand Param("vornTest.Outline.Param", "vornTest.Outline.Param <Nome> [valor]", [&](const TArray<FString>& Args) {
		Received = Args;
		++Calls;
	});
	// The world pointer is only passed along and compared here, never dereferenced, so the address
	// of a local int can stand for it.
	int Marker = 0;
	UWorld* const FakeWorld = reinterpret_cast<UWorld*>(&Marker);
	UWorld* SeenWorld = nullptr;
	FAutoConsoleCommand WithWorld("vornTest.WithWorld", "", [&](const TArray<FString>&, UWorld* World) { SeenWorld = World; });

	FTestLogSink Sink;
	// Outer spaces and the case of the name do not matter. A successful set prints nothing: the
	// first line expected below comes from the query that follows.
	EXPECT_TRUE(Console.Execute("  VORNTEST.HUD.BATCH   1 "));
	EXPECT_EQ(Batch.GetValueOnGameThread(), 1);
	EXPECT_TRUE(Console.Execute("vornTest.Hud.Batch"));
	// True means that the name was recognised, not that the value was accepted. The whole rest of
	// the line, "2 3", is tried as one int and refused, so the variable stays at 1.
	EXPECT_TRUE(Console.Execute("vornTest.Hud.Batch 2 3"));
	EXPECT_TRUE(Console.Execute("vornTest.Period 1.5x"));
	EXPECT_EQ(Period.GetValueOnGameThread(), 30.f);
	// A variable takes the rest of the line as a single value, so the double space inside
	// survives; an enclosing pair of quotes, as in the next call, is removed.
	EXPECT_TRUE(Console.Execute("vornTest.Hud.Skip sangue,  chao"));
	EXPECT_EQ(Skip.GetValueOnGameThread(), "sangue,  chao");
	EXPECT_TRUE(Console.Execute("vornTest.Hud.Skip \"fps minimapa\""));
	EXPECT_EQ(Skip.GetValueOnGameThread(), "fps minimapa");
	// A command gets its text split at runs of spaces instead. Quotes keep "0.2 extra" together as
	// one argument and are dropped from it.
	EXPECT_TRUE(Console.Execute("vornTest.Outline.Param InkNormalThreshold \"0.2 extra\"  7"));
	EXPECT_EQ(Received, (TArray<FString>{"InkNormalThreshold", "0.2 extra", "7"}));
	EXPECT_TRUE(Console.Execute("vornTest.Outline.Param"));
	EXPECT_TRUE(Received.empty());
	EXPECT_EQ(Calls, 2);
	EXPECT_TRUE(Console.Execute("vornTest.WithWorld", FakeWorld));
	EXPECT_EQ(SeenWorld, FakeWorld);
	// An unknown name returns false and is echoed together with its arguments; the blank line
	// returns false without logging anything.
	EXPECT_FALSE(Console.Execute("vornTest.NoSuchThing 1"));
	EXPECT_FALSE(Console.Execute("   "));

	EXPECT_EQ(ConsoleLines(Sink), (TArray<FString>{
		"vornTest.Hud.Batch = 1",
		"vornTest.Hud.Batch: '2 3' is not a valid int",
		"vornTest.Period: '1.5x' is not a valid float",
		"Command not recognized: vornTest.NoSuchThing 1",
	}));
	EXPECT_EQ(Batch.GetValueOnGameThread(), 1);
}

TEST(Console, DuplicateNamesKeepTheFirstObject)
{
	FConsoleManager& Console = FConsoleManager::Get();
	FTestLogSink Sink;
	// Held by pointer so that the test can destroy the first holder at a chosen point, after both
	// duplicates are gone.
	auto First = std::make_unique<TAutoConsoleVariable<int32>>("vornTest.Twice", 1, "first");
	{
		// Differs from the first name only in case, so it collides: the second holder shares the
		// first variable, and its own default 2 and help text are not used.
		TAutoConsoleVariable<int32> Second("VornTest.twice", 2, "second");
		EXPECT_EQ(Second.AsVariable(), First->AsVariable());
		EXPECT_EQ(Second.GetValueOnGameThread(), 1);
		EXPECT_EQ(Second->GetHelp(), "first");
		EXPECT_EQ(Sink.Count("already registered"), 1);

		// A command under a variable's name is not found, but works for its owner and is cleaned up.
		FAutoConsoleCommand Clash("vornTest.Twice", "", [](const TArray<FString>&) {});
		EXPECT_NE(Clash.AsCommand(), nullptr);
		EXPECT_EQ(Console.FindCommand("vornTest.Twice"), nullptr);
		// Each collision warns once: one for the second variable, one for the command.
		EXPECT_EQ(Sink.Count("already registered"), 2);
	}
	// The first holder still has a live variable after the duplicate went away.
	ASSERT_EQ(Console.FindVariable("vornTest.Twice"), First->AsVariable());
	// The write goes through the shared pointer and the read through the holder, which shows that
	// both still reach one variable.
	First->AsVariable()->Set(5);
	EXPECT_EQ(First->GetValueOnGameThread(), 5);
	First.reset();
	EXPECT_EQ(Console.FindObject("vornTest.Twice"), nullptr);
	for (const FTestLogSink::FLine& Line : Sink.GetLines())
	{
		if (Line.Message.find("already registered") != FString::npos) { EXPECT_EQ(Line.Verbosity, ELogVerbosity::Warning); }
	}
}

TEST(Console, ResolveConsoleSwitch)
{
	struct FCase
	{
		int32 Value;
		bool bSetting;
		bool bExpected;
	};
	// -1 follows the setting, 0 forces off and a positive value forces on: 5 with the setting off
	// still gives true.
	const FCase Cases[] = {
		{-1, true, true}, {-1, false, false}, {0, true, false}, {0, false, false},
		{1, true, true}, {1, false, true}, {5, true, true}, {5, false, true},
	};
	for (const FCase& Case : Cases)
		EXPECT_EQ(ResolveConsoleSwitch(Case.Value, Case.bSetting), Case.bExpected) << Case.Value << " " << Case.bSetting;
}
