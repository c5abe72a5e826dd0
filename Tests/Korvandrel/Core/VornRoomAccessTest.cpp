/*
 * Checks how join options are judged against the room's access code and the player's session
 * token, and how the two text comparisons treat length and case. The fixture saves the access
 * variable from the process environment before a test and restores it afterwards, so a test may
 * set or clear it freely. Tests set the variable first and then call the validator, which answers
 * with an empty text for admission or with the refusal message.
 */
#include "Korvandrel/Core/VornRoomAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
	const FString Code = "ab12CD34ab12CD34ab12CD34ab12CD34ab12CD34ab12CD34ab12CD34ab12CD34";
	const FString Token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

	// Sets the room's access code for one test and restores the environment after it.
	class VornRoomAccessTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// The value is copied into OldValue because the pointer from getenv may stop being
			// valid once setenv changes the variable. bHadOld keeps an unset variable apart from
			// an empty one.
			const char* Old = std::getenv(VornOnline::RoomAccessVariable);
			bHadOld = Old != nullptr;
			if (Old) OldValue = Old;
		}
		void TearDown() override
		{
			if (bHadOld)
				setenv(VornOnline::RoomAccessVariable, OldValue.c_str(), 1);
			else
				unsetenv(VornOnline::RoomAccessVariable);
		}
		bool bHadOld = false;
		FString OldValue;
	};
}

TEST_F(VornRoomAccessTest, WithoutARoomCodeEveryoneIsAdmitted)
{
	unsetenv(VornOnline::RoomAccessVariable);
	EXPECT_EQ(VornOnline::ValidateJoinOptions(""), "");
	EXPECT_EQ(VornOnline::ValidateJoinOptions("?RoomAccess=anything?Resume=short"), "");
	// An empty code counts as no code, so even a malformed Resume passes.
	setenv(VornOnline::RoomAccessVariable, "", 1);
	EXPECT_EQ(VornOnline::ValidateJoinOptions("?Resume=bad"), "");
}

TEST_F(VornRoomAccessTest, CodeIsCheckedBeforeTheToken)
{
	setenv(VornOnline::RoomAccessVariable, Code.c_str(), 1);
	FString LowerCode = Code;
	for (char& C : LowerCode) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
	FString LastWrong = Code;
	LastWrong.back() = '5';
	FString UpperToken = Token;
	for (char& C : UpperToken) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
	FString NonHex = Token;
	// Index 10 holds 'a'. Since 'g' is the first letter past the hex digits, the length stays 64
	// and only the character is wrong.
	NonHex[10] = 'g';

	struct FCase
	{
		FString Options;
		FString Expected;
	};
	const FCase Cases[] = {
		{"?RoomAccess=" + Code + "?Resume=" + Token, ""},
		{"?RoomAccess=" + Code + "?Resume=" + UpperToken, ""},
		{"?RoomAccess=" + LowerCode + "?Resume=" + Token, "Convite invalido."}, // case is significant
		{"?RoomAccess=" + LastWrong + "?Resume=" + Token, "Convite invalido."},
		{"?RoomAccess=" + Code + "x?Resume=" + Token, "Convite invalido."},
		{"?RoomAccess=?Resume=" + Token, "Convite invalido."},
		{"?Resume=" + Token, "Convite invalido."},
		{"?RoomAccess=wrong?Resume=bad", "Convite invalido."},
		{"?RoomAccess=" + Code, "Sessao invalida."},
		{"?RoomAccess=" + Code + "?Resume=" + Token.substr(1), "Sessao invalida."},
		{"?RoomAccess=" + Code + "?Resume=" + Token + "0", "Sessao invalida."},
		{"?RoomAccess=" + Code + "?Resume=" + NonHex, "Sessao invalida."},
	};
	for (const FCase& Case : Cases)
		EXPECT_EQ(VornOnline::ValidateJoinOptions(Case.Options), Case.Expected) << Case.Options;
}

TEST_F(VornRoomAccessTest, ComparisonsCoverTheWholeText)
{
	EXPECT_TRUE(VornOnline::ConstantTimeEquals("", ""));
	EXPECT_TRUE(VornOnline::ConstantTimeEquals("abc", "abc"));
	EXPECT_FALSE(VornOnline::ConstantTimeEquals("abc", "abC"));
	EXPECT_FALSE(VornOnline::ConstantTimeEquals("abc", "abcd"));
	EXPECT_FALSE(VornOnline::ConstantTimeEquals("xbc", "abc"));
	EXPECT_TRUE(VornOnline::ConstantTimeEqualsIgnoreCase(Token, "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789ABCDEF"));
	// These pairs differ only in bit 0x20, just as 'A' and 'a' do, so a fold that ignored that bit
	// for all characters would make them equal.
	EXPECT_FALSE(VornOnline::ConstantTimeEqualsIgnoreCase("[", "{")); // only letters fold
	EXPECT_FALSE(VornOnline::ConstantTimeEqualsIgnoreCase("@", "`"));
}
