/*
 * Turns travel text into a map or a host, with options and a portal, and writes it back as text.
 * Parse checks the whole text, cuts off the portal, then the options, and takes what remains as an
 * address or a map name. It fills a local result and moves it to Out only on success. The other
 * methods work on Op, a list of "key" or "key=value" strings whose keys are compared without
 * regard to letter case.
 */
#include "Engine/Travel/URL.h"

#include "Engine/Core/StringFormat.h"

namespace
{
	bool IsHostCharacter(char C)
	{
		return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '.' || C == '-' || C == '_';
	}

	bool IsHexOrColon(char C)
	{
		// The dot admits IPv6 addresses that end in dotted IPv4 form. Only the characters are
		// checked, not the shape of the address.
		return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F') || C == ':' || C == '.';
	}

	// A local map unless it looks like a server: a dotted or colon'd name that is not a /Game/ path, or
	// "localhost".
	bool LooksLikeAddress(std::string_view Base)
	{
		// Tested first, so a path with a dot such as "/Game/Maps/L_A.B" stays a map.
		if (Base.empty() || Base.front() == '/') return false;
		if (Base.front() == '[') return true;
		if (StringUtil::EqualsIgnoreCase(Base, "localhost") || StringUtil::StartsWithIgnoreCase(Base, "localhost:")) return true;
		// "L_Menu" is a map, but "L_Menu:80" is host L_Menu with port 80.
		return Base.find_first_of(".:") != std::string_view::npos;
	}

	bool ParsePort(std::string_view Text, int32& Out, FString& OutError)
	{
		int64 Port = 0;
		// The range is checked on 64 bits before narrowing to int32. Signs and spaces are refused
		// by themselves, so "+80" is no port even though its value would fit.
		if (!StringUtil::ParseInt(Text, Port) || Port < 1 || Port > 65535 || Text.find_first_of("+- ") != std::string_view::npos)
		{
			OutError = Printf("'%.*s' is not a port (1..65535)", static_cast<int>(Text.size()), Text.data());
			return false;
		}
		Out = static_cast<int32>(Port);
		return true;
	}

	bool ParseAddress(std::string_view Base, FURL& Out, FString& OutError)
	{
		std::string_view HostText = Base;
		std::string_view PortText;
		// Base is not empty here: LooksLikeAddress turns empty text away.
		if (Base.front() == '[')
		{
			const size_t Close = Base.find(']');
			// A bracket closing at index 1 is "[]", which holds no address.
			if (Close == std::string_view::npos || Close == 1)
			{
				OutError = "unterminated [address]";
				return false;
			}
			// In "[::1]:7777" the bracket closes at index 4, which gives host "::1" and port text
			// "7777".
			HostText = Base.substr(1, Close - 1);
			for (const char C : HostText)
				if (!IsHexOrColon(C))
				{
					OutError = "bad character in [address]";
					return false;
				}
			const std::string_view After = Base.substr(Close + 1);
			if (!After.empty())
			{
				if (After.front() != ':')
				{
					OutError = "text after [address] that is not :port";
					return false;
				}
				PortText = After.substr(1);
			}
		}
		else
		{
			const size_t Colon = Base.find(':');
			if (Colon != std::string_view::npos)
			{
				HostText = Base.substr(0, Colon);
				PortText = Base.substr(Colon + 1);
			}
			// An IPv6 address written without brackets, such as "::1", ends here because its first
			// colon leaves no host.
			if (HostText.empty())
			{
				OutError = "no host before the port";
				return false;
			}
			for (const char C : HostText)
				if (!IsHostCharacter(C))
				{
					OutError = Printf("bad character '%c' in host", C);
					return false;
				}
		}
		int32 Port = FURL::DefaultPort;
		// The trailing colon needs its own test: "host:" leaves the port text empty, which would
		// otherwise pass as no port given and get the default.
		if (Base.back() == ':' || (!PortText.empty() && !ParsePort(PortText, Port, OutError)))
		{
			if (OutError.empty()) OutError = "empty port";
			return false;
		}
		Out.Host = FString(HostText);
		Out.Port = Port;
		return true;
	}
}

FString FURL::GetOptionKey(std::string_view Option)
{
	const size_t Equals = Option.find('=');
	return FString(Equals == std::string_view::npos ? Option : Option.substr(0, Equals));
}

bool FURL::Parse(std::string_view Text, FURL& Out, FString& OutError)
{
	const FString Trimmed = StringUtil::Trim(Text);
	if (Trimmed.empty())
	{
		OutError = "empty URL";
		return false;
	}
	if (Trimmed.size() > MaxLength)
	{
		OutError = Printf("URL longer than %zu characters", MaxLength);
		return false;
	}
	// The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would be
	// negative and refused as control characters.
	for (const char C : Trimmed)
		if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f)
		{
			OutError = "control character in URL";
			return false;
		}

	FURL Result;
	std::string_view Rest = Trimmed;
	// The portal is cut first, so a '?' behind the '#' belongs to it: "L_A#p?x" has portal "p?x"
	// and no options.
	const size_t Hash = Rest.find('#');
	if (Hash != std::string_view::npos)
	{
		Result.Portal = FString(Rest.substr(Hash + 1));
		Rest = Rest.substr(0, Hash);
	}
	const size_t Question = Rest.find('?');
	const std::string_view Base = Rest.substr(0, Question);
	if (Question != std::string_view::npos)
	{
		for (const FString& Chunk : StringUtil::Split(Rest.substr(Question + 1), '?', true))
		{
			const FString Option = StringUtil::Trim(Chunk);
			// "?=5" names nothing.
			if (Option.empty() || Option.front() == '=') continue;
			// Repeated keys are kept as written; GetOption answers with the first.
			Result.Op.push_back(Option);
		}
	}

	if (LooksLikeAddress(Base))
	{
		if (!ParseAddress(Base, Result, OutError)) return false;
	}
	else
		// "L_X ?listen" opens L_X: the spaces before the options are no part of the name, and the
		// written URL must parse back to the same map.
		Result.Map = StringUtil::Trim(Base);
	// "?", "#" or "?=5" name nothing at all: as empty as "", whose written form they share.
	if (Result.Map.empty() && Result.Host.empty() && Result.Op.empty() && Result.Portal.empty())
	{
		OutError = "empty URL";
		return false;
	}

	Out = std::move(Result);
	return true;
}

bool FURL::Parse(std::string_view Text, const FURL& Base, ETravelType Type, FURL& Out, FString& OutError)
{
	FURL Result;
	if (!Parse(Text, Result, OutError)) return false;
	if (Type != TRAVEL_Absolute)
	{
		// Only options are inherited, not the map or portal. Base "L_A?game=dm?listen" with text
		// "L_B?game=ctf" gives "L_B?game=ctf?listen". Of repeated keys in Base, only the first is
		// carried over.
		for (const FString& Option : Base.Op)
			if (!Result.HasOption(GetOptionKey(Option))) Result.Op.push_back(Option);
	}
	// Base is no longer needed at this point, so Out may be the same object as Base.
	Out = std::move(Result);
	return true;
}

bool FURL::HasOption(std::string_view Key) const
{
	// Only the key counts: "listen=0" also has the option "listen".
	for (const FString& Option : Op)
		if (StringUtil::EqualsIgnoreCase(GetOptionKey(Option), Key)) return true;
	return false;
}

FString FURL::GetOption(std::string_view Key, std::string_view Default) const
{
	for (const FString& Option : Op)
	{
		if (!StringUtil::EqualsIgnoreCase(GetOptionKey(Option), Key)) continue;
		const size_t Equals = Option.find('=');
		// The first '=' ends the key, so "a=b=c" has the value "b=c". A key without '=' gives an
		// empty string; Default is returned only when the key is absent.
		return Equals == FString::npos ? FString() : Option.substr(Equals + 1);
	}
	return FString(Default);
}

void FURL::AddOption(std::string_view Option)
{
	const FString Trimmed = StringUtil::Trim(Option);
	if (Trimmed.empty() || Trimmed.front() == '=') return;
	// Any option with the same key goes first, so a replaced option moves to the end of the list.
	RemoveOption(GetOptionKey(Trimmed));
	Op.push_back(Trimmed);
}

void FURL::RemoveOption(std::string_view Key)
{
	std::erase_if(Op, [Key](const FString& Option) { return StringUtil::EqualsIgnoreCase(GetOptionKey(Option), Key); });
}

FString FURL::GetOptionsString() const
{
	FString Result;
	for (const FString& Option : Op) Result += "?" + Option;
	return Result;
}

FString FURL::GetHostPortString() const
{
	if (Host.empty()) return FString();
	// A colon in the host means IPv6, which needs brackets to parse back: "::1" with port 7777
	// becomes "[::1]:7777".
	const bool bIpv6 = Host.find(':') != FString::npos;
	return Printf(bIpv6 ? "[%s]:%d" : "%s:%d", Host.c_str(), Port);
}

FString FURL::ToString() const
{
	// This text must parse back to the same URL, because ServerTravel stores it and
	// ProcessPendingTravel parses it again.
	FString Result = IsAddress() ? GetHostPortString() : Map;
	Result += GetOptionsString();
	if (!Portal.empty()) Result += "#" + Portal;
	return Result;
}
