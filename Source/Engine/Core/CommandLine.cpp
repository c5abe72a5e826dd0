/*
 * Keeps one process-wide command line as text and answers questions about any such text. Arguments
 * are quoted where needed and joined, and each FParse call splits its stream into tokens again, so
 * nothing is cached and a new Set takes effect at the next Get. The numeric lookups build on the
 * text lookup and write Out only on success, so a caller can preload it with a default.
 */
#include "Engine/Core/CommandLine.h"

#include "Engine/Core/StringFormat.h"

#include <limits>

namespace
{
	FString& CommandLineText()
	{
		// Built on first use, so it is ready even for code that runs during static initialisation.
		static FString Text;
		return Text;
	}

	// One argument as it would be typed: chunks with blanks are quoted (only the value of Key=Value, so
	// that the key still starts the token).
	FString QuoteArgument(std::string_view Arg)
	{
		if (Arg.find_first_of(" \t") == std::string_view::npos) return FString(Arg);
		const size_t Equals = Arg.find('=');
		const size_t Blank = Arg.find_first_of(" \t");
		// An '=' before the first blank marks a key: Map=My Level becomes Map="My Level", while my
		// file=a is quoted whole.
		if (Equals != std::string_view::npos && Equals < Blank)
			return FString(Arg.substr(0, Equals + 1)) + "\"" + FString(Arg.substr(Equals + 1)) + "\"";
		return "\"" + FString(Arg) + "\"";
	}

	bool IsKeyChar(char C)
	{
		return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_' || C == '.';
	}

	// "Key=Value" with a plain identifier before the '='. Map URLs such as "L_Sandbox?BotsWest=5" are not.
	bool IsKeyValueToken(std::string_view Token)
	{
		const size_t Equals = Token.find('=');
		if (Equals == std::string_view::npos || Equals == 0) return false;
		// A dash is no key character, so "-Key=Value" fails here; FirstPlainToken drops it by its
		// dash instead.
		for (size_t I = 0; I < Equals; ++I)
			if (!IsKeyChar(Token[I])) return false;
		return true;
	}
}

void FCommandLine::Set(int Argc, const char* const* Argv)
{
	TArray<FString> Parts;
	for (int I = 1; I < Argc; ++I)
		if (Argv && Argv[I]) Parts.push_back(QuoteArgument(Argv[I]));
	CommandLineText() = StringUtil::Join(Parts, " ");
}

void FCommandLine::Set(const FString& Line)
{
	CommandLineText() = Line;
}

const FString& FCommandLine::Get()
{
	return CommandLineText();
}

// ---------------------------------------------------------------------------------------------------

bool FParse::Param(const FString& Stream, std::string_view Param)
{
	// Lets callers ask for "-Switch" or "Switch" alike.
	if (!Param.empty() && (Param.front() == '-' || Param.front() == '/')) Param.remove_prefix(1);
	if (Param.empty()) return false;
	for (const FString& Token : StringUtil::Tokenize(Stream))
	{
		if (Token.size() < 2 || (Token.front() != '-' && Token.front() != '/')) continue;
		// The whole token must match, so "-Bots=2" does not count as the switch "Bots".
		if (StringUtil::EqualsIgnoreCase(std::string_view(Token).substr(1), Param)) return true;
	}
	return false;
}

bool FParse::Value(const FString& Stream, std::string_view Match, FString& Out)
{
	if (Match.empty()) return false;
	// A key without its '=' would also match longer keys ("Bots" in "BotsWest=5").
	FString Key(Match);
	if (Key.back() != '=') Key += '=';
	for (const FString& Token : StringUtil::Tokenize(Stream))
	{
		std::string_view View(Token);
		// Only a dash is dropped here, whereas Param also takes a slash.
		if (!View.empty() && View.front() == '-') View.remove_prefix(1);
		if (StringUtil::StartsWithIgnoreCase(View, Key))
		{
			Out = FString(View.substr(Key.size()));
			return true;
		}
	}
	return false;
}

bool FParse::Value(const FString& Stream, std::string_view Match, int32& Out)
{
	FString Text;
	int64 Parsed = 0;
	if (!Value(Stream, Match, Text) || !StringUtil::ParseInt(Text, Parsed)) return false;
	// Tested while still 64 bits wide: 3000000000 is refused instead of wrapping to a negative
	// number.
	if (Parsed < std::numeric_limits<int32>::min() || Parsed > std::numeric_limits<int32>::max()) return false;
	Out = static_cast<int32>(Parsed);
	return true;
}

bool FParse::Value(const FString& Stream, std::string_view Match, float& Out)
{
	double Parsed = 0;
	// Parsed is a double, which selects the double overload rather than calling this one again.
	if (!Value(Stream, Match, Parsed)) return false;
	Out = static_cast<float>(Parsed);
	return true;
}

bool FParse::Value(const FString& Stream, std::string_view Match, double& Out)
{
	FString Text;
	double Parsed = 0;
	if (!Value(Stream, Match, Text) || !StringUtil::ParseDouble(Text, Parsed)) return false;
	Out = Parsed;
	return true;
}

FString FParse::FirstPlainToken(const FString& Stream)
{
	for (const FString& Token : StringUtil::Tokenize(Stream))
	{
		// A leading slash is not treated as a switch here, although Param accepts one, because
		// paths begin with it.
		if (Token.empty() || Token.front() == '-' || IsKeyValueToken(Token)) continue;
		return Token;
	}
	return FString();
}
