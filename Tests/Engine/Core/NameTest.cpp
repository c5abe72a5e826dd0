#include <gtest/gtest.h>

#include "Engine/Core/Name.h"
#include "Engine/Core/StringFormat.h"

#include <algorithm>
#include <thread>

TEST(CoreName, CaseInsensitiveAndFirstSpellingKept)
{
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
	TArray<FName> Names = {FName("CoreNameTest_zulu"), FName("CoreNameTest_Alpha"), FName("CoreNameTest_bravo")};
	std::sort(Names.begin(), Names.end(), [](const FName& A, const FName& B) { return A.LexicalLess(B); });
	ASSERT_EQ(Names.size(), 3u);
	EXPECT_EQ(Names[0].ToString(), "CoreNameTest_Alpha");
	EXPECT_EQ(Names[1].ToString(), "CoreNameTest_bravo");
	EXPECT_EQ(Names[2].ToString(), "CoreNameTest_zulu");
	EXPECT_FALSE(Names[0].LexicalLess(FName("coreNAMEtest_alpha")));
}

TEST(CoreName, ConcurrentInterningAgrees)
{
	constexpr int32 Threads = 8;
	constexpr int32 Count = 2000;
	TArray<TArray<uint32>> Indices(Threads, TArray<uint32>(Count, 0));
	TArray<std::thread> Workers;
	for (int32 T = 0; T < Threads; ++T)
	{
		Workers.emplace_back([T, &Indices] {
			for (int32 I = 0; I < Count; ++I)
			{
				// Every thread interns the same names, starting at a different one and in its own letter case.
				const int32 K = (I + T * 250) % Count;
				const FString Text = (T % 2 ? "CORENAMETEST_THREAD_" : "CoreNameTest_Thread_") + std::to_string(K);
				const FName Name(Text);
				Indices[T][K] = Name.GetComparisonIndex();
				EXPECT_TRUE(StringUtil::EqualsIgnoreCase(Name.GetPlainString(), Text));
			}
		});
	}
	for (std::thread& W : Workers) W.join();
	TSet<uint32> Distinct;
	for (int32 K = 0; K < Count; ++K)
	{
		const uint32 Expected = FName("coreNameTest_thread_" + std::to_string(K)).GetComparisonIndex();
		for (int32 T = 0; T < Threads; ++T) EXPECT_EQ(Indices[T][K], Expected) << T << " " << K;
		Distinct.insert(Expected);
	}
	EXPECT_EQ(Distinct.size(), static_cast<size_t>(Count));
}
