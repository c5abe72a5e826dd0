// A command line read the way start-up reads it: switches and values, the loop's settings, the travel
// URL of its first plain token and its "-ini:" overrides. A URL that parses must write itself out as text
// that parses back to the same URL, because servers send URLs to clients as text.
#include "FuzzTargets.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Config.h"
#include "Engine/Launch/EngineLoop.h"
#include "Engine/Travel/URL.h"

#include <cstdio>
#include <cstdlib>

namespace
{
	[[noreturn]] void Fail(const char* What, const FString& Text)
	{
		std::fprintf(stderr, "%s: %s\n", What, Text.c_str());
		std::abort();
	}

	void CheckURL(std::string_view Text)
	{
		FURL URL;
		FString Error;
		if (!FURL::Parse(Text, URL, Error)) return;
		const FString Written = URL.ToString();
		FURL Reread;
		if (!FURL::Parse(Written, Reread, Error)) Fail("a parsed URL writes text that does not parse", Written + " (" + Error + ")");
		if (Reread.ToString() != Written) Fail("a parsed URL does not read back as written", Written + " -> " + Reread.ToString());
		(void)URL.GetHostPortString();
		(void)URL.GetOption("game");
		for (const char* Base : {"L_Sandbox?BotsWest=2?listen", "127.0.0.1:7777?Name=Ana"})
		{
			FURL BaseURL;
			FURL Relative;
			if (!FURL::Parse(Base, BaseURL, Error)) Fail("a base URL does not parse", Base);
			if (FURL::Parse(Text, BaseURL, TRAVEL_Partial, Relative, Error)) (void)Relative.ToString();
		}
	}
}

int VornFuzz::CommandLine(const uint8_t* Data, size_t Size)
{
	const FString Line(reinterpret_cast<const char*>(Data), Size);
	(void)FParse::Param(Line, "FixedSeed");
	FString Text;
	int32 Integer = 0;
	float Single = 0.f;
	double Double = 0.0;
	(void)FParse::Value(Line, "Port=", Integer);
	(void)FParse::Value(Line, "fps=", Single);
	(void)FParse::Value(Line, "ExitAfter=", Double);
	(void)FParse::Value(Line, "Name=", Text);
	(void)FEngineLoopSettings::FromCommandLine(Line);

	CheckURL(FParse::FirstPlainToken(Line));
	CheckURL(Line);

	FConfigFile File;
	File.Parse("[/Script/Korvandrel.VornGameSettings]\nMinPlayersToStart=1\n", "Game");
	FConfigCache::ApplyCommandLineOverrides(Line, "Game", File);
	return 0;
}
