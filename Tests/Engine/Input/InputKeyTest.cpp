/*
 * Checks that keys can be looked up by name whatever the case, that unknown names give the invalid
 * key, and that each key's flags tell buttons, axes and modifiers apart.
 */
#include <gtest/gtest.h>

#include "Engine/Input/Key.h"

TEST(InputKey, NamesRoundTripIgnoringCase)
{
	struct FCase
	{
		const char* Name;
		FKey Expected;
	};
	const FCase Cases[] = {
		{"A", EKeys::A},
		{"spacebar", EKeys::SpaceBar},
		{"LeftMouseButton", EKeys::LeftMouseButton},
		{"F12", EKeys::F12},
		{"Nine", EKeys::Nine},
		{"MouseWheelAxis", EKeys::MouseWheelAxis},
		{"RightControl", EKeys::RightControl},
	};
	for (const FCase& C : Cases)
	{
		const FKey Key(C.Name);
		EXPECT_EQ(Key, C.Expected) << C.Name;
		EXPECT_TRUE(Key.IsValid()) << C.Name;
		EXPECT_EQ(FKey(Key.GetFName()), Key) << C.Name;
	}
	EXPECT_EQ(EKeys::SpaceBar.ToString(), "SpaceBar");
	// Each of these must compare equal to EKeys::Invalid, not merely fail IsValid, so callers can
	// test for a bad name either way.
	for (const char* Bad : {"", "NotAKey", "F13", "None"})
	{
		EXPECT_FALSE(FKey(Bad).IsValid()) << Bad;
		EXPECT_EQ(FKey(Bad), EKeys::Invalid) << Bad;
	}
	EXPECT_FALSE(FKey(NAME_None).IsValid());
	EXPECT_EQ(EKeys::Invalid.GetFName(), NAME_None);
}

TEST(InputKey, FlagsTellButtonsAxesAndModifiers)
{
	EXPECT_TRUE(EKeys::LeftMouseButton.IsMouseButton());
	// A wheel notch counts as a digital mouse button, while the wheel's axis below is not digital.
	EXPECT_TRUE(EKeys::MouseScrollUp.IsMouseButton());
	EXPECT_TRUE(EKeys::MouseScrollUp.IsDigital());
	EXPECT_FALSE(EKeys::MouseX.IsMouseButton());
	EXPECT_TRUE(EKeys::MouseX.IsAxis1D());
	EXPECT_FALSE(EKeys::MouseWheelAxis.IsDigital());
	EXPECT_TRUE(EKeys::LeftShift.IsModifierKey());
	EXPECT_FALSE(EKeys::A.IsModifierKey());
	EXPECT_FALSE(EKeys::Invalid.IsDigital());
	const TArray<FKey> All = EKeys::GetAllKeys();
	EXPECT_EQ(All.front(), EKeys::A);
	EXPECT_EQ(All.back(), EKeys::MouseY);
}
