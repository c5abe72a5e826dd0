// The server's chat relay: a player's line to everybody or to the own side, the system lines, and the
// commander name chat lines carry.
#include "Korvandrel/Core/VornGameMode.h"

#include "Engine/Core/Log.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"

#include <cmath>

namespace
{
	// Every match controller of the world, in the world's order.
	TArray<AVornPlayerController*> GetMatchControllers(const UWorld* World)
	{
		TArray<AVornPlayerController*> Controllers;
		// Without a world the list is empty, so the broadcasts reach nobody instead of failing.
		if (!World) return Controllers;
		for (APlayerController* Controller : TActorRange<APlayerController>(World))
			if (AVornPlayerController* Match = Cast<AVornPlayerController>(Controller)) Controllers.push_back(Match);
		return Controllers;
	}
}

// Gives whole seconds for the stamp on a chat line: 75.9 becomes 75. A clock that isn't running,
// or a negative time, gives 0.
int32 AVornGameMode::GetChatMatchSeconds(const UObject* WorldContext)
{
	const AVornGameState* GameState = AVornGameState::Get(WorldContext);
	if (!GameState || !GameState->IsMatchClockRunning()) return 0;
	return static_cast<int32>(std::floor(std::max(GameState->GetMatchTime(), 0.f)));
}

FVornChatMessage AVornGameMode::MakeSystemChatMessage(const UObject* WorldContext, const FString& Text)
{
	FVornChatMessage Message;
	// No player stands behind a system line, so it carries the id -1 and no team; sender and
	// commander names are left unset.
	Message.SenderId = -1;
	Message.SenderTeam = EVornTeam::None;
	Message.Channel = EVornChatChannel::System;
	Message.MatchSeconds = GetChatMatchSeconds(WorldContext);
	Message.Text = Text;
	return Message;
}

FString AVornGameMode::GetCommanderDisplayName(const APlayerState* PlayerState)
{
	const AVornPlayerState* Player = Cast<AVornPlayerState>(PlayerState);
	if (!Player) return FString();
	const AVornUnitBase* Commander = Player->GetCommander();
	// The class of the living commander goes before the chosen class, which serves while no unit
	// exists. The name is read from the class defaults, so both cases yield the same kind of name.
	UClass* Class = Commander ? Commander->GetClass() : Player->CommanderClass.Get();
	const AVornUnitBase* Defaults = Class ? Cast<AVornUnitBase>(Class->GetDefaultObject()) : nullptr;
	return Defaults ? Defaults->GetDisplayName() : FString();
}

// Name, team and commander come from the sender's state on the server; the caller supplies only
// the text and the channel. An empty line, or a sender without a state, is dropped silently.
void AVornGameMode::BroadcastChatMessage(AVornPlayerController* Sender, const FString& Text, bool bToAll)
{
	const AVornPlayerState* Player = Sender ? Sender->GetVornPlayerState() : nullptr;
	if (!Player || Text.empty()) return;
	FVornChatMessage Message;
	Message.SenderId = Player->GetPlayerId();
	Message.SenderName = Player->GetPlayerName();
	Message.CommanderName = GetCommanderDisplayName(Player);
	Message.SenderTeam = Player->GetTeam();
	Message.Channel = bToAll ? EVornChatChannel::All : EVornChatChannel::Team;
	Message.MatchSeconds = GetChatMatchSeconds(this);
	Message.Text = Text;

	int32 Recipients = 0;
	for (AVornPlayerController* Controller : GetMatchControllers(GetWorld()))
	{
		// The sender gets his own line back in either channel. Without the test for None, a team
		// line from a player with no side would reach everyone else with no side; as it is, only
		// he sees it.
		const bool bReceives = bToAll || Controller == Sender || (Message.SenderTeam != EVornTeam::None && Controller->GetTeam() == Message.SenderTeam);
		if (!bReceives) continue;
		Controller->ClientChatMessage(Message);
		++Recipients;
	}
	const FString Where = bToAll ? FString("Todos") : "Time " + VornTeamUtil::GetTeamDisplayName(Message.SenderTeam);
	// Only the log gets the escaped text, the clients receive the line as it was passed in.
	VORN_LOG(LogVorn, Log, "Chat: [%s] %s (%s): %s (%d destinatario(s))", Where.c_str(), VornChat::EscapeForLog(Message.SenderName).c_str(),
		Message.CommanderName.c_str(), VornChat::EscapeForLog(Message.Text).c_str(), Recipients);
}

// Sends one shared message to all match controllers but Except. A null Except leaves nobody out,
// since the list holds no null entries.
void AVornGameMode::BroadcastSystemMessage(const FString& Text, AVornPlayerController* Except)
{
	const FVornChatMessage Message = MakeSystemChatMessage(this, Text);
	for (AVornPlayerController* Controller : GetMatchControllers(GetWorld()))
		if (Controller != Except) Controller->ClientChatMessage(Message);
	VORN_LOG(LogVorn, Log, "Chat: aviso \"%s\"", VornChat::EscapeForLog(Text).c_str());
}
