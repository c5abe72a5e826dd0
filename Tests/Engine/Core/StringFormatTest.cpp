/*
 * Checks the text helpers by comparing their results with literal answers, mostly through tables
 * of input, expected success and expected value. The formatter is tried with texts of a few
 * characters up to about 10,000, both directly and through a va_list. The number parsers must
 * accept the whole text or refuse it, and the float writer is paired with strtof to prove that its
 * text reads back to the same value. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "Engine/Core/StringFormat.h"

#include <cstdlib>

namespace
{
	// VPrintf takes a va_list, which has to come from a variadic function, so this wrapper turns
	// plain arguments into one. The result is held in a local so that va_end runs before the
	// return.
	FString CallVPrintf(const char* Format, ...)
	{
		va_list Args;
		va_start(Args, Format);
		FString Result = VPrintf(Format, Args);
		va_end(Args);
		return Result;
	}
}

TEST(CoreStringFormat, PrintfFormatsShortAndLongTexts)
{
	EXPECT_EQ(Printf("%s +%.0f XP +%d ouro", "Ana", 120.4, 50), "Ana +120 XP +50 ouro");
	EXPECT_EQ(Printf("%s", ""), "");
	EXPECT_EQ(Printf("100%%"), "100%");

	// Longer than any fixed buffer: nothing may be cut.
	const FString Long(5000, 'x');
	const FString Result = Printf("[%s|%d|%s]", Long.c_str(), 42, Long.c_str());
	// The 6 counts what surrounds the two long texts: two brackets, two bars and the digits of 42.
	EXPECT_EQ(Result.size(), 2 * Long.size() + 6);
	EXPECT_EQ(Result, "[" + Long + "|42|" + Long + "]");
	EXPECT_EQ(CallVPrintf("%s-%s", Long.c_str(), "end"), Long + "-end");
	// Exactly at the edge of the small buffer.
	for (size_t Size : {510u, 511u, 512u, 513u})
		EXPECT_EQ(Printf("%s", FString(Size, 'y').c_str()).size(), Size);
}

TEST(CoreStringFormat, StrictIntegerParsing)
{
	struct FCase
	{
		const char* Text;
		bool bOk;
		int64 Value;
	};
	// Rows that must fail carry a Value of 0 that is not compared. The last row is INT64_MAX plus
	// one, so overflow has to be refused, not clamped.
	const FCase Cases[] = {
		{"12", true, 12}, {" -7 ", true, -7}, {"+5", true, 5}, {"0", true, 0},
		{"9223372036854775807", true, INT64_MAX}, {"-9223372036854775808", true, INT64_MIN},
		{"12abc", false, 0}, {"abc", false, 0}, {"", false, 0}, {"   ", false, 0}, {"1.5", false, 0},
		{"1 2", false, 0}, {"+-3", false, 0}, {"--3", false, 0}, {"0x10", false, 0}, {"1e3", false, 0},
		{"9223372036854775808", false, 0},
	};
	for (const FCase& C : Cases)
	{
		// No row expects -999, so a parser that writes before it fails is caught.
		int64 Out = -999;
		EXPECT_EQ(StringUtil::ParseInt(C.Text, Out), C.bOk) << C.Text;
		EXPECT_EQ(Out, C.bOk ? C.Value : -999) << C.Text; // untouched on failure
	}
}

TEST(CoreStringFormat, StrictFloatAndBoolParsing)
{
	struct FCase
	{
		const char* Text;
		bool bOk;
		double Value;
	};
	// Surrounding blanks are allowed, but trailing text, nan and inf are not; 1e999 is well formed
	// yet too large for a double.
	const FCase Cases[] = {
		{"1.5", true, 1.5}, {" -2e3\t", true, -2000}, {".5", true, 0.5}, {"5.", true, 5}, {"+0.25", true, 0.25},
		{"12abc", false, 0}, {"1.5f", false, 0}, {"1,5", false, 0}, {"", false, 0}, {"nan", false, 0},
		{"inf", false, 0}, {"1e999", false, 0}, {"- 1", false, 0},
	};
	for (const FCase& C : Cases)
	{
		double Out = -999;
		EXPECT_EQ(StringUtil::ParseDouble(C.Text, Out), C.bOk) << C.Text;
		EXPECT_DOUBLE_EQ(Out, C.bOk ? C.Value : -999) << C.Text;
	}

	const std::pair<const char*, bool> Bools[] = {{"true", true}, {"FALSE", false}, {"Yes", true}, {"no", false},
		{" on ", true}, {"Off", false}, {"1", true}, {"0", false}};
	for (const auto& [Text, Expected] : Bools)
	{
		// Starts as the opposite of the answer, so returning true without writing Out fails the
		// next check.
		bool Out = !Expected;
		EXPECT_TRUE(StringUtil::ParseBool(Text, Out)) << Text;
		EXPECT_EQ(Out, Expected) << Text;
	}
	for (const char* Bad : {"", "2", "truee", "y", "-1"})
	{
		bool Out = true;
		EXPECT_FALSE(StringUtil::ParseBool(Bad, Out)) << Bad;
	}
}

TEST(CoreStringFormat, SanitizeFloatIsShortestRoundTrip)
{
	// The f literals widen to doubles that are slightly off, 0.1f being about 0.100000001, yet the
	// short text is expected. Negative zero loses its sign.
	const std::pair<double, const char*> Cases[] = {{1.5, "1.5"}, {90, "90"}, {0.792f, "0.792"}, {0.1f, "0.1"},
		{-0.0, "0"}, {0, "0"}, {-12.25, "-12.25"}, {100000, "100000"}, {0.001f, "0.001"}, {1e20f, "1e+20"},
		{1e-7f, "1e-07"}, {16777216, "16777216"}};
	for (const auto& [Value, Expected] : Cases) EXPECT_EQ(StringUtil::SanitizeFloat(Value), Expected) << Value;

	// Every float reads back exactly from its text.
	uint32 Bits = 12345;
	for (int32 I = 0; I < 20000; ++I)
	{
		// Unsigned wraparound gives the same sequence on every run, so a failure can be repeated.
		Bits = Bits * 1664525u + 1013904223u;
		// The top 24 bits less 2^23 give -8388608 to 8388607, which a float holds exactly; the
		// divisor is 1 to 4096, so it is never zero.
		const float F = static_cast<float>(static_cast<int32>(Bits >> 8) - (1 << 23)) / static_cast<float>(1 + (Bits & 0xFFF));
		const FString Text = StringUtil::SanitizeFloat(F);
		EXPECT_EQ(std::strtof(Text.c_str(), nullptr), F) << Text;
	}
}

TEST(CoreStringFormat, CaseAndTrimHelpers)
{
	EXPECT_TRUE(StringUtil::EqualsIgnoreCase("VornServer", "vornSERVER"));
	EXPECT_FALSE(StringUtil::EqualsIgnoreCase("VornServer", "VornServerX"));
	EXPECT_TRUE(StringUtil::StartsWithIgnoreCase("ExitAfter=30", "exitafter="));
	EXPECT_FALSE(StringUtil::StartsWithIgnoreCase("Exit", "ExitAfter="));
	EXPECT_TRUE(StringUtil::EndsWithIgnoreCase("Map.JSON", ".json"));
	EXPECT_FALSE(StringUtil::EndsWithIgnoreCase("json", ".json"));
	// Found at the start, in the middle and at the very end; a part longer than the text is not.
	EXPECT_TRUE(StringUtil::ContainsIgnoreCase("Cabo Ferraz", "cabo"));
	EXPECT_TRUE(StringUtil::ContainsIgnoreCase("Cabo Ferraz", "O F"));
	EXPECT_TRUE(StringUtil::ContainsIgnoreCase("Cabo Ferraz", "RAZ"));
	EXPECT_TRUE(StringUtil::ContainsIgnoreCase("Cabo", ""));
	EXPECT_FALSE(StringUtil::ContainsIgnoreCase("Cabo Ferraz", "ferrazz"));
	EXPECT_FALSE(StringUtil::ContainsIgnoreCase("ab", "abc"));
	const TArray<FString> Names = {"Ana", "bruno", "BRUNO"};
	// Both "bruno" and "BRUNO" match; the first one, at index 1, must win.
	EXPECT_EQ(StringUtil::FindIgnoreCase(Names, "Bruno") - Names.begin(), 1);
	EXPECT_EQ(StringUtil::FindIgnoreCase(Names, "an"), Names.end());
	// Only ASCII letters change case; the two bytes above 0x7F must pass through as they are.
	EXPECT_EQ(StringUtil::ToLower("AbC-\xC3\x89"), "abc-\xC3\x89");
	EXPECT_EQ(StringUtil::ToUpper("aBc1"), "ABC1");
	EXPECT_EQ(StringUtil::Trim(" \t a b \r\n"), "a b");
	EXPECT_EQ(StringUtil::Trim("   "), "");
}

TEST(CoreStringFormat, SplitTokenizeJoin)
{
	EXPECT_EQ(StringUtil::Split("a,,b,", ','), (TArray<FString>{"a", "", "b", ""}));
	EXPECT_EQ(StringUtil::Split("a,,b,", ',', true), (TArray<FString>{"a", "b"}));
	EXPECT_EQ(StringUtil::Split("", ','), (TArray<FString>{""}));
	EXPECT_TRUE(StringUtil::Split("", ',', true).empty());
	EXPECT_EQ(StringUtil::Split(" a , b ", ','), (TArray<FString>{" a ", " b "}));

	EXPECT_EQ(StringUtil::Tokenize("  map  -log\t-x "), (TArray<FString>{"map", "-log", "-x"}));
	// Quotes keep blanks inside a token and are dropped, even in mid-token, and an empty pair
	// still yields an empty token.
	EXPECT_EQ(StringUtil::Tokenize("say \"hello  world\" -Name=\"a b\" \"\""),
		(TArray<FString>{"say", "hello  world", "-Name=a b", ""}));
	EXPECT_TRUE(StringUtil::Tokenize("   ").empty());

	EXPECT_EQ(StringUtil::Join({"a", "b", "c"}, ", "), "a, b, c");
	EXPECT_EQ(StringUtil::Join({}, ", "), "");
}
