/*
 * Pins down how names are interned, split, compared and serialized. A text such as "Unit_5" is
 * held as a base in a shared table plus a number one higher than the suffix, and 0 stands for no
 * number. The split happens only if joining the parts gives back the same digits. The table lives
 * as long as the process and keeps the first spelling of a base, so each test uses bases of its
 * own and the order in which names are built matters.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Archive.h"
#include "Engine/Core/Name.h"
#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <thread>

TEST(CoreName, CaseInsensitiveAndFirstSpellingKept)
{
	// Must be built before the other two: the spelling that reaches the table first is the one
	// they all print.
	const FName First("CoreNameTest_Rifle");
	const FName Lower("corenametest_rifle");
	const FName Upper(std::string_view("CORENAMETEST_RIFLE"));
	EXPECT_EQ(First, Lower);
	EXPECT_EQ(First, Upper);
	EXPECT_EQ(Lower.GetComparisonIndex(), First.GetComparisonIndex());
	EXPECT_EQ(Lower.ToString(), "CoreNameTest_Rifle");
	EXPECT_EQ(Upper.GetPlainString(), "CoreNameTest_Rifle");
	EXPECT_NE(First, FName("CoreNameTest_Rifle2"));
	EXPECT_NE(First, FName("CoreNameTest_Rifl"));
	// Only ASCII letters fold: other bytes must match exactly.
	EXPECT_NE(FName("CoreNameTest_\xC3\x89"), FName("CoreNameTest_\xC3\xA9"));
}

TEST(CoreName, EmptyAndNoneAreTheEmptyName)
{
	// The cast picks the const char* constructor, since a bare nullptr does not say which pointer
	// type is meant.
	for (const FName& N : {FName(), FName(""), FName("None"), FName("none"), FName(static_cast<const char*>(nullptr)), NAME_None})
	{
		EXPECT_TRUE(N.IsNone());
		EXPECT_FALSE(N.IsValid());
		EXPECT_EQ(N, NAME_None);
		EXPECT_EQ(N.ToString(), "None");
		EXPECT_EQ(N.GetPlainString(), "");
	}
	// The text shown for the empty name reads back as the empty name.
	EXPECT_EQ(FName(NAME_None.ToString()), NAME_None);
	EXPECT_TRUE(FName("CoreNameTest_Valid").IsValid());
}

TEST(CoreName, LexicalOrderIgnoresCaseAndInterningOrder)
{
	// Interned with zulu first, so sorting by table index would not give the alphabetical order
	// expected below.
	TArray<FName> Names = {FName("CoreNameTest_zulu"), FName("CoreNameTest_Alpha"), FName("CoreNameTest_bravo")};
	std::sort(Names.begin(), Names.end(), [](const FName& A, const FName& B) { return A.LexicalLess(B); });
	ASSERT_EQ(Names.size(), 3u);
	EXPECT_EQ(Names[0].ToString(), "CoreNameTest_Alpha");
	EXPECT_EQ(Names[1].ToString(), "CoreNameTest_bravo");
	EXPECT_EQ(Names[2].ToString(), "CoreNameTest_zulu");
	// Names equal but for case must not be less than each other, or std::sort would lack a valid
	// ordering.
	EXPECT_FALSE(Names[0].LexicalLess(FName("coreNAMEtest_alpha")));
}

TEST(CoreName, ConcurrentInterningAgrees)
{
	constexpr int32 Threads = 8;
	constexpr int32 Count = 2000;
	TArray<TArray<FName>> Names(Threads, TArray<FName>(Count));
	TArray<std::thread> Workers;
	for (int32 T = 0; T < Threads; ++T)
	{
		Workers.emplace_back([T, &Names] {
			for (int32 I = 0; I < Count; ++I)
			{
				// Every thread interns the same names, starting at a different one and in its own letter case;
				// half of them end in a number, half in a number that is part of the base.
				const int32 K = (I + T * 250) % Count;
				// Even K gives a numbered name: 8 becomes "_8", base plus number 9. Odd K gives
				// "_07" for 7, which stays whole and needs a table entry of its own, so threads
				// race both to find and to add entries.
				const FString Text = FString(T % 2 ? "CORENAMETEST_THREAD_" : "CoreNameTest_Thread_") + (K % 2 ? "0" : "") + std::to_string(K);
				const FName Name(Text);
				// No lock is needed: the outer array is sized beforehand, each thread writes only
				// its own row, and K visits each slot once.
				Names[T][K] = Name;
				// Case is ignored because whichever thread interned a base first decided its
				// spelling.
				EXPECT_TRUE(StringUtil::EqualsIgnoreCase(Name.GetPlainString(), Text));
			}
		});
	}
	for (std::thread& W : Workers) W.join();
	TSet<FName> Distinct;
	for (int32 K = 0; K < Count; ++K)
	{
		// A third spelling, looked up after all threads have joined, must find the entries they
		// agreed on.
		const FName Expected("coreNameTest_thread_" + FString(K % 2 ? "0" : "") + std::to_string(K));
		for (int32 T = 0; T < Threads; ++T) EXPECT_EQ(Names[T][K], Expected) << T << " " << K;
		Distinct.insert(Expected);
	}
	EXPECT_EQ(Distinct.size(), static_cast<size_t>(Count));
}

TEST(CoreName, TrailingNumbersSplitOnlyWhenTheTextComesBackAsWritten)
{
	struct FCase
	{
		const char* Text;
		const char* Base;
		uint32 Number;
	};
	// Number is the suffix plus one, so "_0" gives 1 and "_1234" gives 1235. The suffix 2147483646
	// therefore reaches MaxNumber, and 2147483647 would pass it and stays in the base.
	const FCase Cases[] = {
		{"CoreNameTest_Unit_0", "CoreNameTest_Unit", 1},
		{"CoreNameTest_Unit_1234", "CoreNameTest_Unit", 1235},
		{"CoreNameTest_Unit_2147483646", "CoreNameTest_Unit", FName::MaxNumber},
		{"CoreNameTest_Unit_1_2", "CoreNameTest_Unit_1", 3},
		// Suffixes that would not read back the same way stay in the base.
		{"CoreNameTest_Unit_01", "CoreNameTest_Unit_01", 0},
		{"CoreNameTest_Unit_00", "CoreNameTest_Unit_00", 0},
		{"CoreNameTest_Unit_2147483647", "CoreNameTest_Unit_2147483647", 0},
		{"CoreNameTest_Unit_99999999999", "CoreNameTest_Unit_99999999999", 0},
		{"CoreNameTest_Unit_", "CoreNameTest_Unit_", 0},
		{"CoreNameTest_Unit_-1", "CoreNameTest_Unit_-1", 0},
		{"CoreNameTest_Unit7", "CoreNameTest_Unit7", 0},
		{"_7", "_7", 0},
		{"None_3", "None_3", 0},
	};
	for (const FCase& C : Cases)
	{
		SCOPED_TRACE(C.Text);
		const FName Name(C.Text);
		EXPECT_TRUE(Name.IsValid());
		EXPECT_EQ(Name.ToString(), C.Text);
		EXPECT_EQ(Name.GetPlainString(), C.Text);
		EXPECT_EQ(Name.GetPlainNameString(), C.Base);
		EXPECT_EQ(Name.GetNumber(), C.Number);
		// Built from its parts it is the same name.
		EXPECT_EQ(FName(Name.GetPlainNameString(), Name.GetNumber()), Name);
		EXPECT_EQ(FName(Name.ToString()), Name);
	}
	// Bases that cannot carry a number keep the whole text.
	EXPECT_EQ(FName("None", 4), FName("None_3"));
	// "None" alone is the empty name, but with number 4 it becomes the ordinary text "None_3",
	// which is valid.
	EXPECT_TRUE(FName("none", 4).IsValid());
	EXPECT_EQ(FName("", 8).ToString(), "_7");
	// One past MaxNumber cannot be stored as a number, so the suffix, again one lower, is written
	// into the base.
	EXPECT_EQ(FName("CoreNameTest_Unit", FName::MaxNumber + 1), FName("CoreNameTest_Unit_2147483647"));
	EXPECT_EQ(FName("CoreNameTest_Unit", 0), FName("CoreNameTest_Unit"));
}

TEST(CoreName, NumberedNamesCompareHashAndSortAsTheirText)
{
	const FName A("CoreNameTest_Pawn_5");
	EXPECT_EQ(A, FName("CORENAMETEST_PAWN_5"));
	EXPECT_EQ(A, FName("CoreNameTest_Pawn", 6));
	EXPECT_EQ(std::hash<FName>()(A), std::hash<FName>()(FName("corenametest_pawn_5")));
	// Same base, different numbers; and a number against no number.
	for (const char* Other : {"CoreNameTest_Pawn_6", "CoreNameTest_Pawn_05", "CoreNameTest_Pawn", "CoreNameTest_Pawn_4"})
	{
		SCOPED_TRACE(Other);
		const FName B(Other);
		EXPECT_NE(A, B);
		EXPECT_NE(std::hash<FName>()(A), std::hash<FName>()(B));
		// Exactly one direction may hold: unequal names need a strict order even when they share a
		// base.
		EXPECT_NE(A < B, B < A);
	}
	TSet<FName> Set;
	for (uint32 N = 0; N < 100; ++N) Set.insert(FName("CoreNameTest_Pawn", N));
	for (uint32 N = 0; N < 100; ++N) Set.insert(FName(Printf("CoreNameTest_Pawn_%u", N)));
	// The first loop adds the bare name for N = 0 and "_0" to "_98" for the rest; the second
	// repeats those and adds only "_99". That makes 1 + 100 names.
	EXPECT_EQ(Set.size(), 101u);

	// Sorted listings read like the texts, numbers compared as text.
	TArray<FName> Names = {FName("CoreNameTest_Pawn_9"), FName("CoreNameTest_Pawn_10"), FName("CoreNameTest_Pawn"), FName("CoreNameTest_Pawn_1")};
	std::sort(Names.begin(), Names.end(), [](const FName& L, const FName& R) { return L.LexicalLess(R); });
	TArray<FString> Texts;
	for (const FName& N : Names) Texts.push_back(N.ToString());
	EXPECT_EQ(Texts, (TArray<FString>{"CoreNameTest_Pawn", "CoreNameTest_Pawn_1", "CoreNameTest_Pawn_10", "CoreNameTest_Pawn_9"}));
}

TEST(CoreName, GeneratedNamesAddNoTableEntries)
{
	const FName First("CoreNameTest_Generated_0");
	// Counted after First has put the base into the table, so any growth from here on would come
	// from the numbers.
	const uint32 Before = FName::GetNumNameEntries();
	for (uint32 N = 1; N <= 5000; ++N)
	{
		EXPECT_EQ(FName(Printf("CoreNameTest_Generated_%u", N)).GetComparisonIndex(), First.GetComparisonIndex());
		// N + 1 is the number of the text "_N" built just above, so both lines make the same name
		// by different routes.
		EXPECT_EQ(FName("CoreNameTest_Generated", N + 1).GetNumber(), N + 1);
	}
	EXPECT_EQ(FName::GetNumNameEntries(), Before);
}

TEST(CoreName, SerializedAsItsText)
{
	for (const char* Text : {"CoreNameTest_Wire_41", "CoreNameTest_Wire_041", "CoreNameTest_Wire", ""})
	{
		SCOPED_TRACE(Text);
		FName Name(Text);
		FString Plain(Text);
		TArray<uint8> NameBytes;
		TArray<uint8> TextBytes;
		FMemoryWriter NameWriter(NameBytes);
		NameWriter << Name;
		FMemoryWriter TextWriter(TextBytes);
		TextWriter << Plain;
		// For the empty text this also shows that an empty name is written as "" and not as its
		// display form "None".
		EXPECT_EQ(NameBytes, TextBytes);

		// Starts with number 4, so loading must replace the number as well as the base; a leftover
		// 4 would make "CoreNameTest_Wire" compare unequal.
		FName Loaded("CoreNameTest_Stale_3");
		FMemoryReader Reader(NameBytes);
		Reader << Loaded;
		EXPECT_FALSE(Reader.IsError());
		EXPECT_EQ(Loaded, Name);
		EXPECT_EQ(Loaded.GetNumber(), Name.GetNumber());
	}
}
