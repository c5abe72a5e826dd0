/*
 * Parses travel texts with FURL::Parse and compares the parts, and the text written back from
 * them, with what is expected. The first test goes through whole texts, good and bad; the second
 * looks options up, changes them and merges one URL into another. In the second test the order
 * matters, because the URL edited halfway is the base for the relative travel at its end.
 */
#include "Engine/Travel/URL.h"

#include <gtest/gtest.h>

TEST(TravelURL, ParsesMapsAddressesOptionsAndPortals)
{
	struct FCase
	{
		const char* Text;
		bool bValid;
		const char* Host;
		// Stays at 7777 where the text gives no port, for maps as well as addresses.
		int32 Port;
		const char* Map;
		TArray<FString> Options;
		const char* Portal;
		const char* Written; // ToString() of the result
	};
	const FCase Cases[] = {
		{"L_TestField", true, "", 7777, "L_TestField", {}, "", "L_TestField"},
		{"L_TestField?listen?BotsWest=5?game=Offensive", true, "", 7777, "L_TestField", {"listen", "BotsWest=5", "game=Offensive"}, "",
			"L_TestField?listen?BotsWest=5?game=Offensive"},
		{"/Game/Maps/L_Zuzez?listen?BotsWest=3?BotsEast=2?BotDifficulty=Hard", true, "", 7777, "/Game/Maps/L_Zuzez",
			{"listen", "BotsWest=3", "BotsEast=2", "BotDifficulty=Hard"}, "", "/Game/Maps/L_Zuzez?listen?BotsWest=3?BotsEast=2?BotDifficulty=Hard"},
		{"L_Menu?listen?game=/Script/Korvandrel.VornLobbyGameMode?", true, "", 7777, "L_Menu",
			{"listen", "game=/Script/Korvandrel.VornLobbyGameMode"}, "", "L_Menu?listen?game=/Script/Korvandrel.VornLobbyGameMode"},
		{"L_TestField??Team=West?=5?#West", true, "", 7777, "L_TestField", {"Team=West"}, "West", "L_TestField?Team=West#West"},
		{"127.0.0.1:7777", true, "127.0.0.1", 7777, "", {}, "", "127.0.0.1:7777"},
		{"127.0.0.1", true, "127.0.0.1", 7777, "", {}, "", "127.0.0.1:7777"},
		{"127.0.0.1:7778?RoomAccess=abc?Resume=xyz", true, "127.0.0.1", 7778, "", {"RoomAccess=abc", "Resume=xyz"}, "",
			"127.0.0.1:7778?RoomAccess=abc?Resume=xyz"},
		{"localhost:17777", true, "localhost", 17777, "", {}, "", "localhost:17777"},
		{"[::1]:7777?Name=Ana", true, "::1", 7777, "", {"Name=Ana"}, "", "[::1]:7777?Name=Ana"},
		{"  L_TestField  ", true, "", 7777, "L_TestField", {}, "", "L_TestField"},
		{"?listen", true, "", 7777, "", {"listen"}, "", "?listen"},
		{"L_TestField ?listen", true, "", 7777, "L_TestField", {"listen"}, "", "L_TestField?listen"},
		{"127.0.0.1:0", false},
		{"127.0.0.1:65536", false},
		{"127.0.0.1:77a", false},
		{"127.0.0.1:", false},
		{":7777", false},
		{"[::1", false},
		{"[::1]x", false},
		{"bad host!.com", false},
		{"", false},
		{"   ", false},
		{"?", false},
		{"?=5?#", false},
		{"L_TestField\n?listen", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		FURL URL;
		FString Error;
		ASSERT_EQ(FURL::Parse(Case.Text, URL, Error), Case.bValid) << Error;
		// The bad cases leave their remaining fields null, so they must not reach the comparisons
		// below.
		if (!Case.bValid)
		{
			EXPECT_FALSE(Error.empty());
			continue;
		}
		EXPECT_EQ(URL.Host, Case.Host);
		EXPECT_EQ(URL.Port, Case.Port);
		EXPECT_EQ(URL.Map, Case.Map);
		EXPECT_EQ(URL.Op, Case.Options);
		EXPECT_EQ(URL.Portal, Case.Portal);
		EXPECT_EQ(URL.ToString(), Case.Written);
		EXPECT_EQ(URL.IsAddress(), FString(Case.Host) != "");
	}

	FURL TooLong;
	FString Error;
	EXPECT_FALSE(FURL::Parse("L_TestField?" + FString(FURL::MaxLength, 'a'), TooLong, Error));
}

TEST(TravelURL, OptionsAndRelativeTravel)
{
	FURL URL;
	FString Error;
	ASSERT_TRUE(FURL::Parse("L_TestField?listen?BotsWest=5?Name=Ana=B?Flag", URL, Error));
	EXPECT_TRUE(URL.HasOption("LISTEN"));
	EXPECT_TRUE(URL.HasOption("botswest"));
	EXPECT_FALSE(URL.HasOption("Bots"));
	EXPECT_EQ(URL.GetOption("BotsWest"), "5");
	// The name ends at the first equals sign; later ones belong to the value.
	EXPECT_EQ(URL.GetOption("Name"), "Ana=B");
	// An option that is there without a value gives an empty string; the default is only for one
	// that is missing.
	EXPECT_EQ(URL.GetOption("Flag", "x"), "");
	EXPECT_EQ(URL.GetOption("Missing", "dflt"), "dflt");
	// Replaces the option of the same name in any case of letters and goes to the end: BotsWest=5
	// disappears from the middle and botswest=2 comes last.
	URL.AddOption("botswest=2");
	URL.RemoveOption("Flag");
	EXPECT_EQ(URL.GetOptionsString(), "?listen?Name=Ana=B?botswest=2");

	// Relative travel keeps what the new URL does not set; absolute travel keeps nothing.
	FURL Relative, Absolute;
	ASSERT_TRUE(FURL::Parse("L_Zuzez?BotsWest=1", URL, TRAVEL_Relative, Relative, Error));
	// The base holds botswest=2 by now, yet it is not carried over, as BotsWest=1 names the same
	// option.
	EXPECT_EQ(Relative.ToString(), "L_Zuzez?BotsWest=1?listen?Name=Ana=B");
	ASSERT_TRUE(FURL::Parse("L_Zuzez?BotsWest=1", URL, TRAVEL_Absolute, Absolute, Error));
	EXPECT_EQ(Absolute.ToString(), "L_Zuzez?BotsWest=1");
}
