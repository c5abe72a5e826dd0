// Which runs show a window: a game client with a display, unless asked for no rendering; never a
// server, and never a machine without a display.
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Launch/GameWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
	// Sets an environment variable for one scope (unset with no value) and puts the old one back.
	class FScopedEnv
	{
	public:
		FScopedEnv(const char* InName, const char* Value) : Name(InName)
		{
			if (const char* Old = std::getenv(Name)) Saved = FString(Old);
			Value ? ::setenv(Name, Value, 1) : ::unsetenv(Name);
		}
		~FScopedEnv() { Saved ? ::setenv(Name, Saved->c_str(), 1) : ::unsetenv(Name); }

	private:
		const char* Name;
		std::optional<FString> Saved;
	};
}

TEST(VornGameWindow, OnlyAClientWithADisplayOpensOne)
{
	const bool SavedClient = GIsClient, SavedServer = GIsServer;
	struct FCase
	{
		const char* CommandLine;
		bool bClient, bServer;
		const char* Display;
		bool bOpens;
	};
	const FCase Cases[] = {
		{"L_Sandbox", true, false, ":5", true},
		{"127.0.0.1:7777", true, false, ":5", true},
		{"L_Sandbox?listen", true, true, ":5", true},
		{"L_Sandbox -nullrhi", true, false, ":5", false},
		{"L_Sandbox -NullRHI", true, false, ":5", false},
		{"L_Sandbox -VornServer", false, true, ":5", false},
		{"L_Sandbox", true, false, nullptr, false},
		{"L_Sandbox", true, false, "", false},
	};
	const FScopedEnv NoWayland("WAYLAND_DISPLAY", nullptr);
	for (const FCase& Case : Cases)
	{
		GIsClient = Case.bClient;
		GIsServer = Case.bServer;
		const FScopedEnv Display("DISPLAY", Case.Display);
		EXPECT_EQ(FGameWindow::GetHeadlessReason(Case.CommandLine).empty(), Case.bOpens)
			<< Case.CommandLine << " client " << Case.bClient << " server " << Case.bServer << " display " << (Case.Display ? Case.Display : "(none)");
	}
	GIsClient = SavedClient;
	GIsServer = SavedServer;
}
