/*
 * Cleans chat text, turns a typed line into a command, answers the commands that can be settled
 * locally, and limits how often a sender may speak. ParseChatLine cleans words and arguments
 * through SanitizeText, and the handlers take the resulting argument and hand back the sentence to
 * show the player. Mutes are kept by player id in a set the caller owns, while ignored names and
 * the word filter live in VornInterfaceOptions. Both name commands find their player through
 * FindPlayerByName. The rate limiter stands apart, with its state in its own fields.
 */
#include "Korvandrel/Core/VornChat.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameStateBase.h"
#include "Engine/Framework/PlayerState.h"
#include "Engine/Render/Utf8.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Korvandrel.h"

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

	// Tab, line feed, carriage return, space and no-break space. SanitizeText turns them all into
	// 32, so a pasted line break cannot split a chat line.
	bool IsChatSpace(uint32 C)
	{
		return C == 9 || C == 10 || C == 13 || C == 32 || C == 160;
	}

	// Printable ASCII, the Latin letters with accents, and two stretches of general punctuation
	// (dashes, curly quotes, ellipsis). The gap from 8232 to 8239 leaves out the line and
	// paragraph separators and the direction overrides, which could break or reorder the text
	// around them.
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
	// Strictly greater, so an entry exactly WindowSeconds old still counts. With 3 messages per 10
	// s and lines at 0, 1 and 2, a try at 10 is refused; at 10.5 the entry from 0 is gone and the
	// line passes.
	std::erase_if(SendTimes, [&](double Time) { return Now - Time > WindowSeconds; });
	if (static_cast<int32>(SendTimes.size()) >= MaxMessages)
	{
		// Nothing in this method lowers Strikes, so bOutStrike stays false from the fourth refusal
		// on, however long the sender waits in between.
		if (Strikes < 3)
		{
			++Strikes;
			bOutStrike = true;
		}
		// The starting value of -100 lets the very first refusal raise a notice even at world time
		// 0.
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
		// The budget counts decoded characters, dropped ones included, so a huge input costs a
		// bounded amount of work. For MaxLength 40 it is 160: a line with 160 unwanted characters
		// in front comes out empty.
		const size_t Budget = 4 * static_cast<size_t>(std::max(MaxLength, 1));
		TArray<uint32> Kept;
		// Starting as if a space had just been kept is what drops leading white space.
		bool bLastSpace = true;
		size_t Index = 0;
		uint32 C = 0;
		// A malformed byte decodes as U+FFFD, which the cleaning drops.
		for (size_t Seen = 0; Seen < Budget && Utf8::DecodeNext(Text, Index, C); ++Seen)
		{
			if (IsChatSpace(C))
			{
				// A dropped character leaves bLastSpace alone, so two spaces with only a dropped
				// character between them still become one.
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
			// The cut may land right behind a space, hence the second trim: "ab cd" cut to 3 is
			// "ab " and ends as "ab". Cutting code points before encoding keeps a multi-byte
			// character whole.
			Kept.resize(Limit);
			TrimTrailingSpace(Kept);
		}
		return Encode(Kept);
	}

	FString EscapeForLog(const FString& Text)
	{
		const FString Quoted = nlohmann::json(Text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
		// Removes the pair of quotes dump puts around a string; they are there even for empty
		// text, so the length never goes below zero.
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

	FVornChatCommand ParseChatLine(const FString& Text, EVornChatChannel Channel, int32 MaxLength)
	{
		FVornChatCommand Command;
		// Only All sets the flag; a line typed with System as its channel is treated like Team.
		Command.bAll = Channel == EVornChatChannel::All;
		const FString Line = StringUtil::Trim(Text);
		if (Line.empty()) return Command;
		const auto Say = [&](const FString& Words) {
			Command.Text = SanitizeText(Words, MaxLength);
			// Decided after cleaning: a line made up solely of dropped characters becomes None
			// rather than an empty message.
			Command.Kind = Command.Text.empty() ? EVornChatCommandKind::None : EVornChatCommandKind::Say;
		};
		if (Line[0] != '/')
		{
			Say(Line);
			return Command;
		}
		const size_t Space = Line.find(' ');
		const FString Word = StringUtil::ToLower(Line.substr(0, Space));
		const FString Arg = Space == FString::npos ? FString() : StringUtil::Trim(Line.substr(Space + 1));
		const auto Is = [&](std::initializer_list<const char*> Aliases) {
			// Word is already lower case and keeps its slash, so a new alias must be written the
			// same way or it will not match.
			for (const char* Alias : Aliases)
				if (Word == Alias) return true;
			return false;
		};
		if (Is({"/todos", "/all", "/a"}))
		{
			Command.bAll = true;
			Say(Arg);
		}
		else if (Is({"/time", "/team"}))
		{
			Command.bAll = false;
			Say(Arg);
		}
		else if (Is({"/mute", "/silenciar", "/m"}))
		{
			Command.Kind = EVornChatCommandKind::Mute;
			Command.Arg = SanitizeText(Arg, 40);
		}
		else if (Is({"/ignore", "/ignorar", "/ig", "/bloquear"}))
		{
			Command.Kind = EVornChatCommandKind::Ignore;
			// The same constant caps the names SetNameIgnored stores.
			Command.Arg = SanitizeText(Arg, VornInterfaceOptions::MaxIgnoredNameLength);
		}
		else if (Is({"/ignorados", "/ignorelist", "/bloqueados"}))
			Command.Kind = EVornChatCommandKind::IgnoreList;
		else if (Is({"/filtro", "/chatfilter", "/filter"}))
			Command.Kind = EVornChatCommandKind::Filter;
		else if (Is({"/ajuda", "/help", "/?", "/h"}))
			Command.Kind = EVornChatCommandKind::Help;
		else
		{
			Command.Kind = EVornChatCommandKind::Unknown;
			// The word is echoed with its slash, cleaned because it is still raw player input.
			Command.Arg = SanitizeText(Word, 30);
		}
		return Command;
	}

	bool FindPlayerByName(const AGameStateBase* GameState, const APlayerState* Self, const FString& Query, APlayerState*& OutPlayer, FString& OutError)
	{
		OutPlayer = nullptr;
		TArray<APlayerState*> Candidates;
		if (GameState)
			for (APlayerState* Player : GameState->PlayerArray)
			{
				if (!Player || Player == Self || Player->IsABot()) continue;
				// An exact name wins over any number of partial ones, wherever it stands.
				if (StringUtil::EqualsIgnoreCase(Player->GetPlayerName(), Query))
				{
					// Throws away partial matches gathered so far. With "Ana" and "Anabela"
					// present, "ana" picks Ana while "an" is ambiguous. If two players bear the
					// same name, the first in PlayerArray is taken.
					Candidates = {Player};
					break;
				}
				if (StringUtil::ContainsIgnoreCase(Player->GetPlayerName(), Query)) Candidates.push_back(Player);
			}
		if (Candidates.size() == 1)
		{
			OutPlayer = Candidates[0];
			return true;
		}
		if (Candidates.empty())
		{
			OutError = Printf("Nenhum jogador com \"%s\" no nome.", Query.c_str());
			return false;
		}
		TArray<FString> Names;
		// Listing the matches lets the player see which extra letters would tell them apart.
		for (const APlayerState* Player : Candidates) Names.push_back(Player->GetPlayerName());
		OutError = Printf("Mais de um jogador: %s. Escreva mais do nome.", StringUtil::Join(Names, ", ").c_str());
		return false;
	}

	FString HandleMuteCommand(const AGameStateBase* GameState, const APlayerState* Self, const FString& Arg, TSet<int32>& MutedIds, bool& bMuteAll)
	{
		if (Arg.empty()) return "Use /mute nome ou /mute todos.";
		// Tested before any name lookup, so these two words always mean everybody. bMuteAll is
		// separate from MutedIds: lifting it leaves single mutes in place.
		if (StringUtil::EqualsIgnoreCase(Arg, "todos") || StringUtil::EqualsIgnoreCase(Arg, "all"))
		{
			bMuteAll = !bMuteAll;
			VORN_LOG(LogVorn, Log, "Chat: /mute todos -> %s", bMuteAll ? "silenciados" : "de volta");
			return bMuteAll ? "Todos os jogadores silenciados ate o fim da partida." : "Mensagens dos jogadores de volta.";
		}
		APlayerState* Player = nullptr;
		FString Error;
		if (!FindPlayerByName(GameState, Self, Arg, Player, Error)) return Error;
		const FString Name = Player->GetPlayerName();
		// The erase doubles as the test: removing something means the player was muted and is now
		// heard; otherwise the id goes in.
		const bool bWasMuted = MutedIds.erase(Player->GetPlayerId()) > 0;
		if (!bWasMuted) MutedIds.insert(Player->GetPlayerId());
		VORN_LOG(LogVorn, Log, "Chat: /mute %s -> %s", EscapeForLog(Name).c_str(), bWasMuted ? "de volta" : "silenciado");
		return bWasMuted ? Printf("%s pode falar no seu chat de novo.", Name.c_str()) : Printf("%s silenciado ate o fim da partida.", Name.c_str());
	}

	bool IsNameIgnored(const FString& Name)
	{
		if (Name.empty()) return false;
		const TArray<FString>& Names = VornInterfaceOptions::GetIgnoredPlayers();
		return StringUtil::FindIgnoreCase(Names, Name) != Names.end();
	}

	bool SetNameIgnored(const FString& Name, bool bIgnore)
	{
		// A copy, because Found must be an iterator into the very list that is edited and then
		// handed to SetIgnoredPlayers.
		TArray<FString> Names = VornInterfaceOptions::GetIgnoredPlayers();
		const FString Clean = Utf8::Left(StringUtil::Trim(Name), VornInterfaceOptions::MaxIgnoredNameLength);
		if (Clean.empty()) return true;
		const auto Found = StringUtil::FindIgnoreCase(Names, Clean);
		if (bIgnore && Found == Names.end())
		{
			if (static_cast<int32>(Names.size()) >= VornInterfaceOptions::MaxIgnoredPlayers) return false;
			Names.push_back(Clean);
		}
		else if (!bIgnore && Found != Names.end())
			Names.erase(Found);
		else
			return true;
		// Reached only when the list changed; asking for the state a name already has returns true
		// without writing the options.
		VornInterfaceOptions::SetIgnoredPlayers(Names);
		return true;
	}

	FString HandleIgnoreCommand(const AGameStateBase* GameState, const APlayerState* Self, const FString& Arg)
	{
		if (Arg.empty()) return "Use /ignore nome (vale tambem nas proximas partidas). /ignorados mostra a lista.";
		APlayerState* Player = nullptr;
		FString Error;
		FString Name;
		if (FindPlayerByName(GameState, Self, Arg, Player, Error))
			Name = Player->GetPlayerName();
		else
		{
			// Someone who left the match can still be taken off by the full name.
			const TArray<FString>& Names = VornInterfaceOptions::GetIgnoredPlayers();
			// Also tried when the query was ambiguous. Only a name already on the list is accepted
			// here, so this path can remove but never add.
			const auto Listed = StringUtil::FindIgnoreCase(Names, Arg);
			if (Listed == Names.end()) return Error;
			Name = *Listed;
		}
		const bool bWasIgnored = IsNameIgnored(Name);
		// Fails only for an addition to a full list, which is why the answer can speak of that
		// alone.
		if (!SetNameIgnored(Name, !bWasIgnored))
			return Printf("A lista de ignorados esta cheia (%d nomes): tire alguem com /ignore nome.", VornInterfaceOptions::MaxIgnoredPlayers);
		VORN_LOG(LogVorn, Log, "Chat: /ignore %s -> %s", EscapeForLog(Name).c_str(), bWasIgnored ? "fora da lista" : "ignorado");
		return bWasIgnored ? Printf("%s saiu da lista de ignorados.", Name.c_str())
						   : Printf("%s ignorado: as mensagens somem nesta e nas proximas partidas. /ignore %s de novo desfaz.", Name.c_str(), Name.c_str());
	}

	FString DescribeIgnoreList()
	{
		const TArray<FString>& Names = VornInterfaceOptions::GetIgnoredPlayers();
		if (Names.empty()) return "Ninguem ignorado. /ignore nome ignora um jogador em todas as partidas.";
		return Printf("Ignorados (%d): %s", static_cast<int32>(Names.size()), StringUtil::Join(Names, ", ").c_str());
	}

	FString ToggleChatFilter()
	{
		// Read before the flip; the log and the answer both derive the new state from it.
		const bool bWasOn = VornInterfaceOptions::GetChatFilter();
		VornInterfaceOptions::SetChatFilter(!bWasOn);
		VORN_LOG(LogVorn, Log, "Chat: filtro de palavroes %s", bWasOn ? "desligado" : "ligado");
		return bWasOn ? "Filtro de palavroes desligado (tambem nas Configuracoes > Interface)." : "Filtro de palavroes ligado.";
	}

	TArray<FString> GetHelpLines()
	{
		return {
			"Enter: mensagem para o time. Shift+Enter: para todos. Tab troca o canal; Esc fecha.",
			"/todos texto: so esta mensagem para todos. /time texto: so para o time.",
			"/mute nome (ou /mute todos): silencia ate o fim da partida; repita para voltar.",
			"/ignore nome: esconde o jogador nesta e nas proximas partidas. /ignorados lista. /filtro liga ou desliga o filtro de palavroes.",
		};
	}
}
