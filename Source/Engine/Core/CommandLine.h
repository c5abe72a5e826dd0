#pragma once
// The process command line and the engine-style switch parsing: "-Switch" (leading dash, no value) and
// "Key=Value" (optionally "-Key=Value"; quoted values keep their spaces).
#include "Engine/Core/CoreTypes.h"

class FCommandLine
{
public:
	static void Set(int Argc, const char* const* Argv); // Argv[0] is skipped
	static void Set(const FString& Line);
	static const FString& Get();
};

struct FParse
{
	// True when Stream holds the switch "-Param" (or "/Param") as a whole token, letter case ignored.
	static bool Param(const FString& Stream, std::string_view Param);
	// Finds "Match" (which ends with '=' by convention, e.g. "ExitAfter=") at a token start, optionally after
	// a dash, and returns the value after it (possibly ""). Quoted values lose their quotes. Letter case is
	// ignored; a Match without its '=' gets one, so "Bots" never matches "BotsWest=5". The first match wins.
	// The number forms parse the whole value strictly ("30abc" is no number).
	static bool Value(const FString& Stream, std::string_view Match, FString& Out);
	static bool Value(const FString& Stream, std::string_view Match, int32& Out);
	static bool Value(const FString& Stream, std::string_view Match, float& Out);
	static bool Value(const FString& Stream, std::string_view Match, double& Out);
	// The first token that is neither a switch ("-Name") nor Key=Value (the map or address to open), or "".
	// A map URL with options ("L_Sandbox?Bots=2") and a path ("/Game/Maps/L_Sandbox") are plain tokens.
	static FString FirstPlainToken(const FString& Stream);
};
