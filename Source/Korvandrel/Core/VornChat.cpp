#include "Korvandrel/Core/VornChat.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace
{
	// Decodes one UTF-8 sequence at Index; an invalid byte decodes as U+FFFD, which the cleaning drops.
	uint32 DecodeNext(const FString& Text, size_t& Index)
	{
		const uint8 Lead = static_cast<uint8>(Text[Index++]);
		if (Lead < 0x80) return Lead;
		int32 Extra = 0;
		uint32 CodePoint = 0;
		if ((Lead & 0xE0) == 0xC0) { Extra = 1; CodePoint = Lead & 0x1F; }
		else if ((Lead & 0xF0) == 0xE0) { Extra = 2; CodePoint = Lead & 0x0F; }
		else if ((Lead & 0xF8) == 0xF0) { Extra = 3; CodePoint = Lead & 0x07; }
		else return 0xFFFD;
		for (int32 Step = 0; Step < Extra; ++Step)
		{
			if (Index >= Text.size() || (static_cast<uint8>(Text[Index]) & 0xC0) != 0x80) return 0xFFFD;
			CodePoint = (CodePoint << 6) | (static_cast<uint8>(Text[Index++]) & 0x3F);
		}
		return CodePoint;
	}

	FString Encode(const TArray<uint32>& CodePoints)
	{
		FString Text;
		for (uint32 C : CodePoints)
		{
			if (C < 0x80)
				Text += static_cast<char>(C);
			else if (C < 0x800)
			{
				Text += static_cast<char>(0xC0 | (C >> 6));
				Text += static_cast<char>(0x80 | (C & 0x3F));
			}
			else
			{
				Text += static_cast<char>(0xE0 | (C >> 12));
				Text += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
				Text += static_cast<char>(0x80 | (C & 0x3F));
			}
		}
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
		for (size_t Seen = 0; Seen < Budget && Index < Text.size(); ++Seen)
		{
			const uint32 C = DecodeNext(Text, Index);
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
