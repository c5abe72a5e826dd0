#include "Korvandrel/Core/VornChat.h"

#include "Engine/Render/Utf8.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace
{
	FString Encode(const TArray<uint32>& CodePoints)
	{
		FString Text;
		for (uint32 C : CodePoints) Utf8::Append(Text, C);
		return Text;
	}

	bool IsChatSpace(uint32 C)
	{
		return C == 9 || C == 10 || C == 13 || C == 32 || C == 160;
	}

	bool IsChatCharacter(uint32 C)
	{
		return (C >= 33 && C <= 126) || (C >= 161 && C <= 591) || (C >= 8208 && C <= 8231) || (C >= 8240 && C <= 8250);
	}

	void TrimTrailingSpace(TArray<uint32>& CodePoints)
	{
		while (!CodePoints.empty() && CodePoints.back() == 32) CodePoints.pop_back();
	}
}

bool FVornChatRateLimiter::TryAccept(double Now, int32 MaxMessages, float WindowSeconds, bool& bOutNotice, bool& bOutStrike)
{
	bOutNotice = bOutStrike = false;
	std::erase_if(SendTimes, [&](double Time) { return Now - Time > WindowSeconds; });
	if (static_cast<int32>(SendTimes.size()) >= MaxMessages)
	{
		if (Strikes < 3)
		{
			++Strikes;
			bOutStrike = true;
		}
		if (Now - LastNoticeTime >= 1.0)
		{
			LastNoticeTime = Now;
			bOutNotice = true;
		}
		return false;
	}
	SendTimes.push_back(Now);
	return true;
}

namespace VornChat
{
	FString SanitizeText(const FString& Text, int32 MaxLength)
	{
		const size_t Budget = 4 * static_cast<size_t>(std::max(MaxLength, 1));
		TArray<uint32> Kept;
		bool bLastSpace = true;
		size_t Index = 0;
		uint32 C = 0;
		// A malformed byte decodes as U+FFFD, which the cleaning drops.
		for (size_t Seen = 0; Seen < Budget && Utf8::DecodeNext(Text, Index, C); ++Seen)
		{
			if (IsChatSpace(C))
			{
				if (!bLastSpace) Kept.push_back(32);
				bLastSpace = true;
			}
			else if (IsChatCharacter(C))
			{
				Kept.push_back(C);
				bLastSpace = false;
			}
		}
		TrimTrailingSpace(Kept);
		const size_t Limit = static_cast<size_t>(std::max(MaxLength, 0));
		if (Kept.size() > Limit)
		{
			Kept.resize(Limit);
			TrimTrailingSpace(Kept);
		}
		return Encode(Kept);
	}

	FString EscapeForLog(const FString& Text)
	{
		const FString Quoted = nlohmann::json(Text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
		return Quoted.substr(1, Quoted.size() - 2);
	}

	FString GetRateLimitNotice()
	{
		return "Aguarde um pouco para mandar outra mensagem.";
	}

	const char* GetChannelWord(EVornChatChannel Channel)
	{
		switch (Channel)
		{
		case EVornChatChannel::All: return "Todos";
		case EVornChatChannel::System: return "Sistema";
		default: return "Time";
		}
	}
}
