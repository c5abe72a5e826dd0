/*
 * Checks how switches, key=value settings and plain tokens are picked out of a command line. Four
 * tests hand literal strings straight to the FParse functions; the last one stores a line in
 * FCommandLine, from program arguments and then from a string, and reads it back with those same
 * functions. The stored line is shared by the whole process, so that test saves it first and puts
 * it back at the end.
 */
#include <gtest/gtest.h>

#include "Engine/Core/CommandLine.h"

TEST(CoreCommandLine, ParamMatchesWholeSwitchTokens)
{
	struct FCase
	{
		const char* Stream;
		const char* Param;
		bool bExpected;
	};
	const FCase Cases[] = {
		{"L_TestField -VornServer", "VornServer", true},
		{"-vornserver", "VornServer", true},             // letter case ignored
		{"/VornServer", "VornServer", true},
		{"-VornServer", "-VornServer", true},            // the caller may include the dash
		{"-VornServerX", "VornServer", false},           // a longer switch is another switch
		{"-VornServer", "VornServerX", false},
		{"-XVornServer", "VornServer", false},
		{"VornServer", "VornServer", false},             // no dash: a plain token, not a switch
		{"-VornServer=1", "VornServer", false},
		{"Name=-VornServer", "VornServer", false},
		{"-benchmark -fps=30 -VornRecycle", "VornRecycle", true},
		{"-log\t-VornCheats  ", "VornCheats", true},
		{"", "VornServer", false},
		{"-", "", false},
	};
	// The stream and the parameter are printed because a failed comparison of two booleans would
	// not tell which case broke.
	for (const FCase& C : Cases)
		EXPECT_EQ(FParse::Param(C.Stream, C.Param), C.bExpected) << "'" << C.Stream << "' / " << C.Param;
}

TEST(CoreCommandLine, ValueFindsKeysAtTokenStart)
{
	struct FCase
	{
		const char* Stream;
		const char* Match;
		bool bFound;
		const char* Value;
	};
	const FCase Cases[] = {
		{"-ExitAfter=30", "ExitAfter=", true, "30"},
		{"map ExitAfter=30 -log", "ExitAfter=", true, "30"},
		{"-exitafter=30", "ExitAfter=", true, "30"},
		{"-VornTrailer=\"/tmp/my shots.txt\" -log", "VornTrailer=", true, "/tmp/my shots.txt"},
		{"-VornTrailer=", "VornTrailer=", true, ""},
		{"-BotsWest=5", "Bots=", false, ""},
		{"-BotsWest=5", "Bots", false, ""},              // an '=' is implied
		{"-NotExitAfter=5", "ExitAfter=", false, ""},
		{"L_TestField?ExitAfter=5", "ExitAfter=", false, ""}, // URL options are not switches
		{"-Port=1 -Port=2", "Port=", true, "1"},
		{"-VornVisualMode=Dmedir", "VornVisualMode=", true, "Dmedir"},
		{"--Key=x", "Key=", false, ""},
	};
	for (const FCase& C : Cases)
	{
		// The marker shows that a failed lookup leaves Out alone, while a key found with nothing
		// after it, as in "-VornTrailer=", must overwrite it with an empty string.
		FString Out = "unchanged";
		EXPECT_EQ(FParse::Value(C.Stream, C.Match, Out), C.bFound) << C.Stream;
		EXPECT_EQ(Out, C.bFound ? C.Value : "unchanged") << C.Stream;
	}
}

TEST(CoreCommandLine, NumericValuesParseStrictly)
{
	int32 Int = -1;
	EXPECT_TRUE(FParse::Value("-fps=30", "fps=", Int));
	EXPECT_EQ(Int, 30);
	// Trailing letters, a number above 2147483647 and an empty value are all refused; Int must
	// still hold the 30 from the first call after these three failures.
	EXPECT_FALSE(FParse::Value("-fps=30abc", "fps=", Int));
	EXPECT_FALSE(FParse::Value("-fps=99999999999", "fps=", Int));
	EXPECT_FALSE(FParse::Value("-fps=", "fps=", Int));
	EXPECT_EQ(Int, 30);
	float Float = 0;
	EXPECT_TRUE(FParse::Value("-Scale=0.5", "Scale=", Float));
	EXPECT_FLOAT_EQ(Float, 0.5f);
	double Double = 0;
	EXPECT_TRUE(FParse::Value("-Scale=-2.25", "Scale=", Double));
	EXPECT_DOUBLE_EQ(Double, -2.25);
	EXPECT_FALSE(FParse::Value("-Scale=fast", "Scale=", Double));
}

TEST(CoreCommandLine, FirstPlainTokenSkipsSwitchesAndSettings)
{
	// An '=' alone does not make a token a setting: the first map token holds two of them behind a
	// '?' and is returned whole, while ExitAfter=3 is passed over.
	const std::pair<const char*, const char*> Cases[] = {
		{"L_TestField?BotsWest=5?BotsEast=5 -VornServer", "L_TestField?BotsWest=5?BotsEast=5"},
		{"-log ExitAfter=3 127.0.0.1:7777", "127.0.0.1:7777"},
		{"/Game/Maps/L_Zuzez?listen -benchmark", "/Game/Maps/L_Zuzez?listen"},
		{"-VornServer -fps=30 Key=Value", ""},
		{"", ""},
	};
	for (const auto& [Stream, Expected] : Cases) EXPECT_EQ(FParse::FirstPlainToken(Stream), Expected) << Stream;
}

TEST(CoreCommandLine, ArgvKeepsArgumentsWithBlanksWhole)
{
	// This has to be a copy, since the Set calls below change the line that Get hands out.
	const FString Saved = FCommandLine::Get();
	const char* Argv[] = {"/usr/bin/korvandrel", "L_TestField?Bots=2", "-VornTrailer=/tmp/my shots.txt", "a b", "-VornServer"};
	// The count of 5 includes the program path in Argv[0].
	FCommandLine::Set(5, Argv);
	const FString& Line = FCommandLine::Get();
	EXPECT_EQ(Line.find("korvandrel"), FString::npos); // the program path is not part of it
	FString Value;
	EXPECT_TRUE(FParse::Value(Line, "VornTrailer=", Value));
	EXPECT_EQ(Value, "/tmp/my shots.txt");
	EXPECT_TRUE(FParse::Param(Line, "VornServer"));
	EXPECT_EQ(FParse::FirstPlainToken(Line), "L_TestField?Bots=2");

	FCommandLine::Set(FString("-VornCheats"));
	EXPECT_TRUE(FParse::Param(FCommandLine::Get(), "VornCheats"));
	FCommandLine::Set(Saved);
}
