// AVornGameMode: players entering and leaving a match. The room limit, the room's access rules, the resume
// token that gives a returning player his kept state back, the team and commander choice, starting gold,
// player starts, clean names and the join and leave lines of the chat.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/Framework/PlayerStart.h"
#include "Engine/Render/Utf8.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornLobbySubsystem.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornRoomAccess.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

namespace
{
	constexpr int32 RoomLimit = 10;
	constexpr int32 TeamLimit = 5;
	constexpr size_t NameLimit = 20;

	// Characters that could reorder or break a line where the name is shown: controls, bidirectional
	// marks, embeddings, overrides and isolates, zero-width and invisible format characters, line and
	// paragraph separators, the byte-order mark.
	bool IsDroppedNameCharacter(uint32 Code)
	{
		if (Code < 32 || Code == 127 || (Code >= 0x80 && Code < 0xA0)) return true;
		if (Code == 0xAD || Code == 0x061C || Code == 0x06DD || Code == 0x070F || Code == 0x08E2 || Code == 0x180E) return true;
		if (Code >= 0x0600 && Code <= 0x0605) return true;
		if (Code >= 0x200B && Code <= 0x200F) return true;
		if (Code >= 0x2028 && Code <= 0x202E) return true;
		if (Code >= 0x2060 && Code <= 0x206F) return true;
		if (Code == 0xFEFF || (Code >= 0xFFF9 && Code <= 0xFFFB)) return true;
		if (Code == 0x110BD || Code == 0x110CD || (Code >= 0x13430 && Code <= 0x1343F) || (Code >= 0x1BCA0 && Code <= 0x1BCA3)) return true;
		return (Code >= 0x1D173 && Code <= 0x1D17A) || Code == 0xE0001 || (Code >= 0xE0020 && Code <= 0xE007F);
	}

	// The first Count characters (code points) of a UTF-8 text.
	FString LeftCharacters(const FString& Text, size_t Count)
	{
		size_t Offset = 0;
		uint32 Code = 0;
		for (size_t Taken = 0; Taken < Count && Utf8::DecodeNext(Text, Offset, Code); ++Taken) {}
		return Text.substr(0, Offset);
	}
}

FString AVornGameMode::SanitizePlayerName(const FString& Name)
{
	// Rebuilt character by character, so broken UTF-8 comes out as replacement characters.
	FString Clean;
	Clean.reserve(Name.size());
	size_t Offset = 0;
	uint32 Code = 0;
	while (Utf8::DecodeNext(Name, Offset, Code))
		if (!IsDroppedNameCharacter(Code)) Utf8::Append(Clean, Code);
	Clean = LeftCharacters(StringUtil::Trim(Clean), NameLimit);
	if (StringUtil::StartsWithIgnoreCase(Clean, "Bot ")) Clean = "Jogador " + Clean.substr(4);
	return LeftCharacters(Clean, NameLimit);
}

EVornTeam AVornGameMode::ChooseTeam(const FString& RequestedTeamText) const
{
	const EVornTeam Requested = VornTeamUtil::ParseTeam(RequestedTeamText);
	if ((Requested == EVornTeam::West || Requested == EVornTeam::East) && GetPlayersOfTeam(Requested).size() < TeamLimit) return Requested;
	return GetPlayersOfTeam(EVornTeam::East).size() < GetPlayersOfTeam(EVornTeam::West).size() ? EVornTeam::East : EVornTeam::West;
}
