#pragma once
// One chat line as every machine receives it, the text cleaning both ends apply, and the flood guard
// the server keeps per sender.
#include "Engine/Core/Archive.h"
#include "Korvandrel/VornTypes.h"

class AGameStateBase;
class APlayerState;

// Log words: "Time", "Todos", "Sistema".
VORN_ENUM(EVornChatChannel, uint8, Team, All, System)

// What a typed line asks for: text to send, or a command the player's own machine answers.
VORN_ENUM(EVornChatCommandKind, uint8, None, Say, Mute, Ignore, IgnoreList, Filter, Help, Unknown)

struct FVornChatCommand
{
	EVornChatCommandKind Kind = EVornChatCommandKind::None;
	// The text goes to everybody, else to the own side.
	bool bAll = false;
	// The cleaned text of a Say line.
	FString Text;
	// The cleaned argument of Mute and Ignore, or the word of an unknown command.
	FString Arg;
};

struct FVornChatMessage
{
	// The sender's player id; -1 for system lines.
	int32 SenderId = -1;
	FString SenderName;
	// Display name of the sender's commander class; may be empty.
	FString CommanderName;
	EVornTeam SenderTeam = EVornTeam::None;
	EVornChatChannel Channel = EVornChatChannel::Team;
	// Whole seconds of match time; 0 before the clock starts and during the preparation.
	int32 MatchSeconds = 0;
	// Already cleaned.
	FString Text;

	void Serialize(FArchive& Ar) { Ar << SenderId << SenderName << CommanderName << SenderTeam << Channel << MatchSeconds << Text; }
};

// At most MaxMessages accepted lines in any window of WindowSeconds; refusals are not remembered.
struct FVornChatRateLimiter
{
	// World seconds of accepted lines, oldest first.
	TArray<double> SendTimes;
	// Refusals counted, up to 3.
	int32 Strikes = 0;
	double LastNoticeTime = -100.0;

	// bOutNotice rises at most once per second, bOutStrike for the first three refusals only.
	bool TryAccept(double Now, int32 MaxMessages, float WindowSeconds, bool& bOutNotice, bool& bOutStrike);
};

namespace VornChat
{
	// White space runs become one space (none at the start or the end); only the code points 33-126,
	// 161-591, 8208-8231 and 8240-8250 survive besides; at most MaxLength characters. Looks at no more
	// than 4 x MaxLength characters of Text; invalid UTF-8 is dropped.
	FString SanitizeText(const FString& Text, int32 MaxLength);
	FString GetRateLimitNotice();
	// A player's text for a log line: quotes, backslashes and control characters escaped as in JSON, so
	// the text can neither end the line nor pass for another field.
	FString EscapeForLog(const FString& Text);
	// "Time", "Todos", "Sistema".
	const char* GetChannelWord(EVornChatChannel Channel);

	// A line starting with "/" is a command (its word in any case); anything else is text for Channel.
	FVornChatCommand ParseChatLine(const FString& Text, EVornChatChannel Channel, int32 MaxLength);
	// The human player (never Self, never a bot) whose name is Query, else the only one whose name holds
	// it (letter case ignored); false with the answer for the player in OutError.
	bool FindPlayerByName(const AGameStateBase* GameState, const APlayerState* Self, const FString& Query, APlayerState*& OutPlayer, FString& OutError);
	// "/mute name" flips that player's mute; "/mute todos" (or "all") flips the mute of everybody. The
	// answer for the player.
	FString HandleMuteCommand(const AGameStateBase* GameState, const APlayerState* Self, const FString& Arg, TSet<int32>& MutedIds, bool& bMuteAll);
	// "/ignore name" puts the name on the saved ignore list or takes it off; a name no longer in the match
	// can be taken off by its full name. The answer for the player.
	FString HandleIgnoreCommand(const AGameStateBase* GameState, const APlayerState* Self, const FString& Arg);
	FString DescribeIgnoreList();
	// Flips and saves the word filter option; the answer for the player.
	FString ToggleChatFilter();
	// False only when an addition finds the list full; an empty name changes nothing.
	bool SetNameIgnored(const FString& Name, bool bIgnore);
	// The whole name, letter case ignored.
	bool IsNameIgnored(const FString& Name);
	TArray<FString> GetHelpLines();
}
