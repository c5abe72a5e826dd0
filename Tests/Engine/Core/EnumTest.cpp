/*
 * Checks the name table behind VORN_ENUM in both directions, from enumerator to text and from text
 * to value, and then gives the list parser an untidy enumerator list.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Enum.h"

VORN_ENUM(ECoreEnumTestTeam, uint8, None, West, East, Neutral)

TEST(CoreEnum, NamesAndValues)
{
	const FEnumInfo& Info = StaticEnum<ECoreEnumTestTeam>();
	EXPECT_EQ(Info.GetEnumName(), "ECoreEnumTestTeam");
	EXPECT_EQ(Info.Num(), 4);
	EXPECT_EQ(EnumToString(ECoreEnumTestTeam::None), "None");
	EXPECT_EQ(EnumToString(ECoreEnumTestTeam::Neutral), "Neutral"); // trimmed
	EXPECT_EQ(Info.GetNameByValue(4), "");
	EXPECT_EQ(Info.GetNameByValue(-1), "");

	struct FCase
	{
		const char* Text;
		std::optional<int64> Expected;
	};
	// Outer spaces, any case and the enum's own name as a qualifier are accepted; another
	// qualifier or a bare "ECoreEnumTestTeam::" finds nothing.
	const FCase Cases[] = {
		{"West", 1}, {"east", 2}, {" Neutral ", 3}, {"ECoreEnumTestTeam::East", 2}, {"ecoreenumtestteam::west", 1},
		{"EOther::East", std::nullopt}, {"North", std::nullopt}, {"", std::nullopt}, {"ECoreEnumTestTeam::", std::nullopt},
	};
	for (const FCase& C : Cases) EXPECT_EQ(Info.GetValueByName(C.Text), C.Expected) << C.Text;

	ECoreEnumTestTeam Team = ECoreEnumTestTeam::None;
	EXPECT_TRUE(EnumFromString("East", Team));
	EXPECT_EQ(Team, ECoreEnumTestTeam::East);
	// A refused text leaves the output as it was, here East.
	EXPECT_FALSE(EnumFromString("Oeste", Team));
	EXPECT_EQ(Team, ECoreEnumTestTeam::East);
}

TEST(CoreEnum, ParsesListsDefensively)
{
	// An exact spelling wins over a case-folded one.
	const FEnumInfo Info("EMixed", " A = 0 ,B,  a,");
	// The "= 0" is not part of the name and the trailing comma adds no entry, so A, B and a get 0,
	// 1 and 2.
	ASSERT_EQ(Info.Num(), 3);
	EXPECT_EQ(Info.GetNameByValue(0), "A");
	EXPECT_EQ(Info.GetNameByValue(1), "B");
	EXPECT_EQ(Info.GetValueByName("a"), 2);
	EXPECT_EQ(Info.GetValueByName("A"), 0);
	EXPECT_EQ(Info.GetValueByName("b"), 1);
}
