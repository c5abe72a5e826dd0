/*
 * Checks ConfigValue in both directions: Parse turns text into typed values, and ToString writes
 * text that Parse must read back unchanged. The tables for simple types run through CheckCases,
 * which starts each case from a known value, so it can show that refused text changes nothing and
 * that parts not named survive. Two structs, one nested in the other, do the same for records;
 * their VisitConfigFields methods supply the field names.
 */
#include "Engine/Core/ConfigValue.h"

#include <gtest/gtest.h>

VORN_ENUM(EConfigTestLane, uint8, Top, Middle, Bottom)

namespace
{
	struct FConfigTestCost
	{
		int32 Gold = 10;
		float Seconds = 2.f;
		bool operator==(const FConfigTestCost&) const = default;

		template <class V> void VisitConfigFields(V&& Visit)
		{
			Visit("Gold", Gold);
			Visit("Seconds", Seconds);
		}
	};

	// Mixes a name, a string, an enum, a nested record, a list, a path and a colour, so one record
	// text covers these kinds together. The comparison covers all fields, which is how the tests
	// detect a half-applied record.
	struct FConfigTestItem
	{
		FName Id;
		FString Label = "none";
		EConfigTestLane Lane = EConfigTestLane::Middle;
		FConfigTestCost Cost;
		TArray<int32> Levels = {1};
		FSoftObjectPath Icon;
		FLinearColor Tint = FLinearColor::White;
		bool operator==(const FConfigTestItem&) const = default;

		template <class V> void VisitConfigFields(V&& Visit)
		{
			Visit("Id", Id);
			Visit("Label", Label);
			Visit("Lane", Lane);
			Visit("Cost", Cost);
			Visit("Levels", Levels);
			Visit("Icon", Icon);
			Visit("Tint", Tint);
		}
	};

	template <class T> struct TCase
	{
		// The expected value may be left out for refused texts, because CheckCases compares those
		// with Initial instead.
		TCase(const char* InText, bool bInOk, T InExpected = T()) : Text(InText), bOk(bInOk), Expected(InExpected) {}
		const char* Text;
		bool bOk;
		T Expected;
	};

	// Each case parses into a copy of Initial; a refused text must leave the value as it was and say why.
	template <class T> void CheckCases(const std::vector<TCase<T>>& Cases, const T& Initial = T{})
	{
		for (const TCase<T>& Case : Cases)
		{
			SCOPED_TRACE(Case.Text);
			// A fresh copy for each case, so that no result carries over into the next one.
			T Value = Initial;
			FString Error;
			const bool bOk = ConfigValue::Parse(Case.Text, Value, Error);
			EXPECT_EQ(bOk, Case.bOk) << Error;
			if (Case.bOk)
				EXPECT_TRUE(Value == Case.Expected);
			else
			{
				EXPECT_TRUE(Value == Initial);
				EXPECT_FALSE(Error.empty());
			}
		}
	}
}

TEST(ConfigValue, IntegersAreStrict)
{
	// The limits of int32 are accepted and one above the maximum is refused rather than wrapped.
	// Blanks around a number are dropped, but blanks inside it, fractions and hexadecimal are
	// errors.
	CheckCases<int32>({
		{"12", true, 12},
		{"  -7 ", true, -7},
		{"+3", true, 3},
		{"2147483647", true, 2147483647},
		{"-2147483648", true, INT32_MIN},
		{"2147483648", false},
		{"12x", false},
		{"1.5", false},
		{"", false},
		{"-", false},
		{"0x10", false},
		{"1 2", false},
	}, 99);
	// 256 and -1 would become 0 and 255 if a wider integer were simply cut down to uint8, so the
	// range has to be checked first.
	CheckCases<uint8>({
		{"0", true, 0},
		{"255", true, 255},
		{"256", false},
		{"-1", false},
		{"7f", false},
	}, 42);
}

TEST(ConfigValue, FloatsAcceptHandWrittenForms)
{
	// One 'f' suffix is allowed, but only after a complete number: "f", "1.5ff" and "1e" fail.
	// "inf" and "nan" are refused although the standard strtof accepts them. The largest float is
	// about 3.4e38, so 1e40 does not fit.
	CheckCases<float>({
		{"1", true, 1.f},
		{"1.5", true, 1.5f},
		{"-2e3", true, -2000.f},
		{"1.5f", true, 1.5f},
		{".25", true, 0.25f},
		{"3.", true, 3.f},
		{"1e+2", true, 100.f},
		{"1e40", false}, // beyond float
		{"12x", false},
		{"f", false},
		{"1.5ff", false},
		{"1e", false},
		{"inf", false},
		{"nan", false},
		{"", false},
	}, -1.f);
	// A comma is not a decimal point; in records and lists it separates the parts.
	CheckCases<double>({
		{"0.1", true, 0.1},
		{"-1e-7", true, -1e-7},
		{"1,5", false},
	}, 5.0);
}

TEST(ConfigValue, BoolsAndStrings)
{
	CheckCases<bool>({
		{"True", true, true},
		{"false", true, false},
		{"1", true, true},
		{"0", true, false},
		{"YES", true, true},
		{"no", true, false},
		{"on", true, true},
		{"Off", true, false},
		{"2", false},
		{"maybe", false},
		{"", false},
	}, true);
	CheckCases<FString>({
		{"plain text", true, "plain text"},
		{"  spaced  ", true, "spaced"},
		{"\"  kept  \"", true, "  kept  "},
		{R"("say \"hi\", then \\ go")", true, R"(say "hi", then \ go)"},
		{R"("a\nb")", true, R"(a\nb)"}, // other escapes stay as written
		{"\"\"", true, ""},
		{"\"open", false},
		{"\"closed\" tail", false},
	}, FString("before"));
}

TEST(ConfigValue, NamesTakeNoneAsTheEmptyName)
{
	FName Name("Before");
	FString Error;
	ASSERT_TRUE(ConfigValue::Parse(" \"Lane Top\" ", Name, Error));
	EXPECT_EQ(Name.ToString(), "Lane Top");
	ASSERT_TRUE(ConfigValue::Parse("None", Name, Error));
	EXPECT_TRUE(Name.IsNone());
	// Name is already None from the check before; without this reset the empty text could pass
	// without having been applied.
	Name = FName("Before");
	ASSERT_TRUE(ConfigValue::Parse("", Name, Error));
	EXPECT_TRUE(Name.IsNone());
	EXPECT_FALSE(ConfigValue::Parse("\"open", Name, Error));
}

TEST(ConfigValue, VectorsAndRotatorsKeepFieldsNotNamed)
{
	// Starting from (7, 8, 9), naming only z and x leaves Y at 8, and "()" changes nothing. In
	// "(X=1,Y=abc)" the good X must not be kept either, because refused text leaves the whole
	// vector as it was.
	CheckCases<FVector>({
		{"(X=1,Y=2,Z=3)", true, FVector(1, 2, 3)},
		{"( z = -4.5 , x=1 )", true, FVector(1, 8, -4.5)},
		{"()", true, FVector(7, 8, 9)},
		{"(X=1,Y=2,Z=3,W=4)", false},
		{"(X=1,Y=abc)", false},
		{"(X=1", false},
		{"(1,2,3)", false},
		{"(X=1)(Y=2)", false},
	}, FVector(7, 8, 9));
	CheckCases<FVector2D>({
		{"(X=1.5,Y=-2)", true, FVector2D(1.5, -2)},
		{"(Y=3)", true, FVector2D(5, 3)},
		{"(Z=1)", false},
	}, FVector2D(5, 6));
	CheckCases<FRotator>({
		{"(Pitch=-40,Yaw=90,Roll=0)", true, FRotator(-40, 90, 0)},
		{"(yaw=45)", true, FRotator(1, 45, 3)},
		{"(Pitch=x)", false},
	}, FRotator(1, 2, 3));
}

TEST(ConfigValue, ColoursDefaultToOpaque)
{
	// Alpha is the exception to keeping what is not named: "(G=1)" keeps R at 0.1 and B at 0.3,
	// but alpha goes from 0.4 to 1.
	CheckCases<FLinearColor>({
		{"(R=1,G=0.5,B=0,A=0.25)", true, FLinearColor(1, 0.5f, 0, 0.25f)},
		{"(R=1,G=0.5,B=0)", true, FLinearColor(1, 0.5f, 0, 1)},
		{"(G=1)", true, FLinearColor(0.1f, 1, 0.3f, 1)},
		{"(R=red)", false},
		{"(H=1)", false},
	}, FLinearColor(0.1f, 0.2f, 0.3f, 0.4f));
	// Channels are whole numbers from 0 to 255 here, so 256, -1 and 0.5 are refused instead of
	// being clamped or rounded.
	CheckCases<FColor>({
		{"(R=255,G=128,B=0,A=64)", true, FColor(255, 128, 0, 64)},
		{"(R=1,G=2,B=3)", true, FColor(1, 2, 3, 255)},
		{"(R=256,G=0,B=0)", false},
		{"(R=-1)", false},
		{"(R=0.5)", false},
	}, FColor(9, 9, 9, 9));
}

TEST(ConfigValue, AssetPaths)
{
	struct FPathCase
	{
		const char* Text;
		bool bOk;
		const char* Package;
		const char* Asset;
	};
	// Without a dot, the last part of the path doubles as the asset name. A type prefix with
	// single quotes is dropped, and "None" or empty text gives an empty path. A missing leading
	// slash, a bare root, an empty part, a second dot or a blank is refused.
	const FPathCase Cases[] = {
		{"/Game/Items/DA_ShopCatalog.DA_ShopCatalog", true, "/Game/Items/DA_ShopCatalog", "DA_ShopCatalog"},
		{"/Game/Items/DA_ShopCatalog", true, "/Game/Items/DA_ShopCatalog", "DA_ShopCatalog"},
		{"\"/Game/UI/T_Icon.T_Icon\"", true, "/Game/UI/T_Icon", "T_Icon"},
		{"Texture2D'/Game/UI/T_Icon.T_Icon'", true, "/Game/UI/T_Icon", "T_Icon"},
		{"None", true, "", ""},
		{"", true, "", ""},
		{"Game/Items/DA_Shop.DA_Shop", false, "", ""},
		{"/Game", false, "", ""},
		{"/Game//A.A", false, "", ""},
		{"/Game/A/", false, "", ""},
		{"/Game/A.B.C", false, "", ""},
		{"/Game/With Space.X", false, "", ""},
	};
	for (const FPathCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		// Starts from a valid path, so the test can tell a path cleared by "None" from one kept
		// after a refusal.
		FSoftObjectPath Path("/Game/Before.Before");
		FString Error;
		EXPECT_EQ(ConfigValue::Parse(Case.Text, Path, Error), Case.bOk);
		if (!Case.bOk)
		{
			EXPECT_EQ(Path.ToString(), "/Game/Before.Before");
			continue;
		}
		EXPECT_EQ(Path.GetLongPackageName(), Case.Package);
		EXPECT_EQ(Path.GetAssetName(), Case.Asset);
	}
	// Unlike Parse, the constructor cannot refuse text, so a malformed path becomes the null path.
	EXPECT_TRUE(FSoftObjectPath("not a path").IsNull());
	EXPECT_EQ(FSoftObjectPath("/Game/A/B").ToString(), "/Game/A/B.B");
	EXPECT_EQ(FSoftObjectPath().ToString(), "");
}

TEST(ConfigValue, EnumsByValueName)
{
	CheckCases<EConfigTestLane>({
		{"Bottom", true, EConfigTestLane::Bottom},
		{" top ", true, EConfigTestLane::Top},
		{"EConfigTestLane::Middle", true, EConfigTestLane::Middle},
		{"Diagonal", false},
		{"1", false},
	}, EConfigTestLane::Middle);
	EConfigTestLane Lane = EConfigTestLane::Top;
	FString Error;
	EXPECT_FALSE(ConfigValue::Parse("Diagonal", Lane, Error));
	// The exact wording matters beyond this test: the config file warnings contain this text,
	// followed by "; default kept".
	EXPECT_EQ(Error, "'Diagonal' is not a value of EConfigTestLane");
}

TEST(ConfigValue, SplittingRespectsNestingAndQuotes)
{
	struct FSplitCase
	{
		const char* Text;
		bool bOk;
		TArray<FString> Chunks;
	};
	// Only commas outside quotes and inner parentheses split, so the first text gives three
	// chunks, with B and C whole. The outer parentheses are optional. "()" gives no chunk, while
	// "(a,,b)" keeps the empty one in the middle. The ~ delimiters are needed where the text
	// contains )" itself, which would end an ordinary raw string.
	const FSplitCase Cases[] = {
		{R"((A=1,B=(X=1,Y=2),C="a,b"))", true, {"A=1", "B=(X=1,Y=2)", R"(C="a,b")"}},
		{"( a , (b,c) )", true, {"a", "(b,c)"}},
		{R"~(("x)",")"))~", true, {R"~("x)")~", R"~(")")~"}},
		{R"(("say \"(\"",b))", true, {R"("say \"(\"")", "b"}},
		{"()", true, {}},
		{"", true, {}},
		{"a,b", true, {"a", "b"}},
		{"(a,,b)", true, {"a", "", "b"}},
		{"(a", false, {}},
		{"a)", false, {}},
		{"(a))", false, {}},
		{"(a)(b)", false, {}},
		{"(\"open)", false, {}},
	};
	for (const FSplitCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		TArray<FString> Chunks;
		EXPECT_EQ(ConfigValue::SplitParenthesised(Case.Text, Chunks), Case.bOk);
		// The chunks are compared on success only; what a refused split leaves in the array is not
		// fixed here.
		if (Case.bOk) { EXPECT_EQ(Chunks, Case.Chunks); }
	}

	FString Key, Value;
	// The split is at the first '=' outside quotes. Key and value are trimmed, but the value keeps
	// its quotes for the parser that reads it next. A quoted "k=v" therefore has no usable '=',
	// and an empty key is refused.
	ASSERT_TRUE(ConfigValue::SplitKeyValue(R"( Label = "a=b" )", Key, Value));
	EXPECT_EQ(Key, "Label");
	EXPECT_EQ(Value, R"("a=b")");
	ASSERT_TRUE(ConfigValue::SplitKeyValue("Cost=(Gold=5)", Key, Value));
	EXPECT_EQ(Value, "(Gold=5)");
	EXPECT_FALSE(ConfigValue::SplitKeyValue(R"("k=v")", Key, Value));
	EXPECT_FALSE(ConfigValue::SplitKeyValue("=5", Key, Value));
	EXPECT_FALSE(ConfigValue::SplitKeyValue("plain", Key, Value));
}

TEST(ConfigValue, RecordsWithNestedRecordsEnumsAndArrays)
{
	FConfigTestItem Item;
	FString Error;
	// The quoted comma in Label must not end the field, and "lane" shows that field names ignore
	// letter case.
	ASSERT_TRUE(ConfigValue::Parse(
		R"((Id=Rifle,Label="Fuzil, longo",lane=Bottom,Cost=(Gold=250),Levels=(1,2,3),Icon=/Game/UI/T_Rifle.T_Rifle))", Item, Error))
		<< Error;
	EXPECT_EQ(Item.Id, FName("Rifle"));
	EXPECT_EQ(Item.Label, "Fuzil, longo");
	EXPECT_EQ(Item.Lane, EConfigTestLane::Bottom);
	EXPECT_EQ(Item.Cost.Gold, 250);
	EXPECT_EQ(Item.Cost.Seconds, 2.f); // not named: kept
	EXPECT_EQ(Item.Levels, (TArray<int32>{1, 2, 3}));
	EXPECT_EQ(Item.Icon.ToString(), "/Game/UI/T_Rifle.T_Rifle");
	EXPECT_EQ(Item.Tint, FLinearColor::White);

	// Any bad chunk refuses the whole record and names what was wrong.
	const FConfigTestItem Before = Item;
	struct FBadCase
	{
		const char* Text;
		const char* Error;
	};
	// Each text starts with a good Id=X, so a parser that wrote fields as it went would leave Id
	// changed and fail the comparison with Before. Errors from nested values come out unaltered,
	// without the name of the outer field.
	const FBadCase Bad[] = {
		{"(Id=X,Colour=1)", "unknown field 'Colour'"},
		{"(Id=X,Cost=(Gold=lots))", "'lots' is not an integer"},
		{"(Id=X,Lane=Diagonal)", "'Diagonal' is not a value of EConfigTestLane"},
		{"(Id=X,Levels=(1,x))", "'x' is not an integer"},
		{"(Id=X,Orphan)", "'Orphan' is not Field=Value"},
		{"(Id=X", "unbalanced parentheses or quotes"},
	};
	for (const FBadCase& Case : Bad)
	{
		SCOPED_TRACE(Case.Text);
		FString CaseError;
		EXPECT_FALSE(ConfigValue::Parse(Case.Text, Item, CaseError));
		EXPECT_EQ(CaseError, Case.Error);
		EXPECT_TRUE(Item == Before);
	}
}

TEST(ConfigValue, TextFormsReadBack)
{
	FString Error;
	// The label holds the characters that matter to the format: quotes, a comma, a backslash and
	// parentheses. It reads back only if ToString quotes and escapes it.
	const FConfigTestItem Item{FName("Med Kit"), "He said \"a, b\" \\ (x)", EConfigTestLane::Top, {75, 0.1f}, {4, -5},
		FSoftObjectPath("/Game/UI/T_Kit.T_Kit"), FLinearColor(0.1f, 0.2f, 0.3f, 0.5f)};
	const FString Text = ConfigValue::ToString(Item);
	FConfigTestItem Back;
	ASSERT_TRUE(ConfigValue::Parse(Text, Back, Error)) << Text << ": " << Error;
	EXPECT_TRUE(Back == Item) << Text;

	EXPECT_EQ(ConfigValue::ToString(FVector(1, 2.5, -3)), "(X=1,Y=2.5,Z=-3)");
	EXPECT_EQ(ConfigValue::ToString(FRotator(-40, 90, 0)), "(Pitch=-40,Yaw=90,Roll=0)");
	EXPECT_EQ(ConfigValue::ToString(FVector2D(0.5, 2)), "(X=0.5,Y=2)");
	EXPECT_EQ(ConfigValue::ToString(FColor(255, 0, 10)), "(R=255,G=0,B=10,A=255)");
	EXPECT_EQ(ConfigValue::ToString(FLinearColor(1, 0.5f, 0)), "(R=1,G=0.5,B=0,A=1)");
	// The short form is expected, not the digits of the nearest float, such as 0.100000001.
	EXPECT_EQ(ConfigValue::ToString(0.1f), "0.1");
	EXPECT_EQ(ConfigValue::ToString(true), "True");
	EXPECT_EQ(ConfigValue::ToString(FString("plain")), "plain");
	// A blank is enough to bring in the quotes, while "plain" above goes without. In the list
	// below, "b,c" needs them so as not to be read as two entries.
	EXPECT_EQ(ConfigValue::ToString(FString("a b")), "\"a b\"");
	EXPECT_EQ(ConfigValue::ToString(FName()), "None");
	EXPECT_EQ(ConfigValue::ToString(TArray<FString>{"a", "b,c"}), R"((a,"b,c"))");

	// Covers a fraction with no exact binary form, a small exponent and a value near the float
	// maximum. They are compared exactly and not with a tolerance, so ToString has to write enough
	// digits, which can take 9 for a float and 17 for a double.
	const float Floats[] = {0.1f, 1.f / 3.f, 1e-7f, 3e38f, -0.f, 123456.789f};
	for (const float F : Floats)
	{
		float Back2 = 0;
		ASSERT_TRUE(ConfigValue::Parse(ConfigValue::ToString(F), Back2, Error)) << ConfigValue::ToString(F);
		EXPECT_EQ(Back2, F);
	}
	const double Doubles[] = {0.1, 1.0 / 3.0, 1e-300, 1e300};
	for (const double D : Doubles)
	{
		double Back2 = 0;
		ASSERT_TRUE(ConfigValue::Parse(ConfigValue::ToString(D), Back2, Error)) << ConfigValue::ToString(D);
		EXPECT_EQ(Back2, D);
	}
}
