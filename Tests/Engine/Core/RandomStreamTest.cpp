#include <gtest/gtest.h>

#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/RandomStream.h"

TEST(CoreRandomStream, Rand15CoversItsWholeRangeEvenly)
{
	FRandomStream Stream(2024);
	int32 Min = 1 << 20, Max = -1;
	int32 Buckets[16] = {};
	constexpr int32 Draws = 400000;
	for (int32 I = 0; I < Draws; ++I)
	{
		const int32 V = Stream.Rand15();
		ASSERT_GE(V, 0);
		ASSERT_LE(V, 32767);
		Min = std::min(Min, V);
		Max = std::max(Max, V);
		++Buckets[V >> 11];
	}
	EXPECT_EQ(Min, 0);
	EXPECT_EQ(Max, 32767); // both ends are reachable: rolls divide by 32767 and may give exactly 1
	// Chi-square over 16 buckets; 15 degrees of freedom, 60 is far beyond any fair stream.
	double ChiSquare = 0;
	for (const int32 Count : Buckets) ChiSquare += FMath::Square(Count - Draws / 16.0) / (Draws / 16.0);
	EXPECT_LT(ChiSquare, 60.0);
}

TEST(CoreRandomStream, SameSeedSameSequence)
{
	for (const int32 Seed : {0, 1, -1, 12345, 0x7fffffff})
	{
		FRandomStream A(Seed), B(Seed);
		TArray<int32> First;
		for (int32 I = 0; I < 100; ++I)
		{
			First.push_back(A.Rand15());
			EXPECT_EQ(First.back(), B.Rand15());
		}
		EXPECT_FLOAT_EQ(A.FRand(), B.FRand());
		A.Reset();
		for (int32 I = 0; I < 100; ++I) EXPECT_EQ(A.Rand15(), First[I]);
		EXPECT_EQ(A.GetInitialSeed(), Seed);
	}
	// Neighbouring seeds give unrelated streams.
	FRandomStream A(1), B(2);
	int32 Same = 0;
	for (int32 I = 0; I < 1000; ++I) Same += A.Rand15() == B.Rand15();
	EXPECT_LT(Same, 10);
}

TEST(CoreRandomStream, RangesStayInside)
{
	FRandomStream Stream(99);
	bool bSawMin = false, bSawMax = false;
	for (int32 I = 0; I < 10000; ++I)
	{
		const int32 V = Stream.RandRange(-3, 3);
		ASSERT_GE(V, -3);
		ASSERT_LE(V, 3);
		bSawMin |= V == -3;
		bSawMax |= V == 3;

		const float F = Stream.FRand();
		ASSERT_GE(F, 0.f);
		ASSERT_LT(F, 1.f);
		const float R = Stream.FRandRange(-200.f, 200.f);
		ASSERT_GE(R, -200.f);
		ASSERT_LT(R, 200.f);
		ASSERT_NEAR(Stream.VRand().Size(), 1.0, 1.e-6);
	}
	EXPECT_TRUE(bSawMin && bSawMax);
	EXPECT_EQ(Stream.RandRange(5, 5), 5);
	EXPECT_EQ(Stream.RandRange(5, 2), 5);
	for (int32 I = 0; I < 1000; ++I)
	{
		const int32 Wide = Stream.RandRange(INT32_MIN, INT32_MAX); // the span does not overflow
		(void)Wide;
		EXPECT_FALSE(Stream.RandBool(0.f));
		EXPECT_TRUE(Stream.RandBool(1.f));
	}
}

TEST(CoreRandomStream, ProcessStreamRepeatsAfterSeed)
{
	FVornRand::Seed(777);
	TArray<int32> First;
	for (int32 I = 0; I < 50; ++I) First.push_back(FVornRand::Rand15());
	FVornRand::Seed(777);
	for (int32 I = 0; I < 50; ++I) EXPECT_EQ(FVornRand::Rand15(), First[I]);
	for (int32 I = 0; I < 1000; ++I)
	{
		const float Roll = FVornRand::Roll();
		ASSERT_GE(Roll, 0.f);
		ASSERT_LE(Roll, 1.f);
	}
	FVornRand::Seed(12345); // as the test runner leaves it
}

// "-FixedSeed": a process stream that nobody seeded starts from its salt alone, so a second process (here a
// second stream with the same salt, made later) draws the same numbers; streams of other salts still
// start apart. Without the switch the clock decides.
TEST(CoreRandomStream, FixedSeedStartsProcessStreamsFromTheirSalt)
{
	const bool bWasFixed = GUseFixedSeed;
	GUseFixedSeed = true;
	auto Draw = [](uint64 Salt) {
		FProcessRandomStream Stream(Salt);
		TArray<int32> Values;
		for (int32 I = 0; I < 8; ++I) Values.push_back(Stream.Get().Rand15());
		return Values;
	};
	const TArray<int32> First = Draw(0x5F3759DFull);
	EXPECT_EQ(Draw(0x5F3759DFull), First);
	EXPECT_NE(Draw(0), First);
	EXPECT_EQ(Draw(0), Draw(0));

	GUseFixedSeed = false;
	EXPECT_NE(Draw(0x5F3759DFull), First);
	GUseFixedSeed = bWasFixed;
}
