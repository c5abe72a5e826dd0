// The match feed of one player: the own commander's death notice, and chat (the server body of a typed
// line with its cleaning and flood guard, and the client's history of received lines).
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/Log.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornCinematics.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

void AVornPlayerController::ClientCommanderKilled_Implementation(AVornUnitBase* Killer, const FString& KillerName,
	FVector_NetQuantize DeathLocation, float RespawnSeconds)
{
	LastDeathNotice.Killer = Killer;
	LastDeathNotice.KillerName = KillerName;
	LastDeathNotice.DeathLocation = DeathLocation;
	LastDeathNotice.RespawnSeconds = RespawnSeconds;
	LastDeathNotice.Time = GetRealSeconds();
	if (IsLocalController()) GetOrCreateCinematics()->PlayDeathCut(Killer, KillerName, DeathLocation, RespawnSeconds);
}

void AVornPlayerController::ServerSendChat_Implementation(const FString& Text, EVornChatChannel Channel)
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const UWorld* World = GetWorld();
	if (!Settings->bChat || !World) return;
	const FString Clean = VornChat::SanitizeText(Text, Settings->ChatMaxLength);
	if (Clean.empty()) return;

	bool bNotice = false;
	bool bStrike = false;
	if (ChatRateLimiter.TryAccept(World->GetRealTimeSeconds(), Settings->ChatRateMessages, Settings->ChatRateSeconds, bNotice, bStrike))
	{
		// Only All goes to everybody; anything else a client sends, System included, stays with its side.
		if (AVornGameMode* GameMode = AVornGameMode::Get(this)) GameMode->BroadcastChatMessage(this, Clean, Channel == EVornChatChannel::All);
		return;
	}
	if (bStrike)
	{
		const AVornPlayerState* Player = GetVornPlayerState();
		VORN_LOG(LogVorn, Log, "Chat: mensagem de %s recusada (mais de %d em %.0f s)", Player ? VornChat::EscapeForLog(Player->GetPlayerName()).c_str() : "?",
			Settings->ChatRateMessages, Settings->ChatRateSeconds);
	}
	if (bNotice) ClientChatMessage(AVornGameMode::MakeSystemChatMessage(this, VornChat::GetRateLimitNotice()));
}

void AVornPlayerController::ClientChatMessage_Implementation(const FVornChatMessage& Message)
{
	ReceiveChatMessage(Message);
}

void AVornPlayerController::ReceiveChatMessage(const FVornChatMessage& Message)
{
	const AVornPlayerState* Self = GetVornPlayerState();
	const bool bOwn = Self && Message.Channel != EVornChatChannel::System && Message.SenderId == Self->GetPlayerId();
	// System lines and the player's own are never hidden.
	if (!bOwn && Message.Channel != EVornChatChannel::System)
	{
		const bool bIgnored = VornChat::IsNameIgnored(Message.SenderName);
		if (bMuteAll || MutedIds.contains(Message.SenderId) || bIgnored)
		{
			VORN_LOG(LogVorn, Log, "Chat: mensagem de %s escondida (%s)", VornChat::EscapeForLog(Message.SenderName).c_str(),
				bIgnored ? "ignorado" : "silenciado ou opcao do chat");
			return;
		}
	}
	FVornChatHistoryEntry Entry;
	Entry.Serial = ++ChatSerial;
	Entry.Message = Message;
	Entry.FilteredText = Message.Text;
	Entry.ReceivedTime = GetWorld() ? static_cast<float>(GetWorld()->GetTimeSeconds()) : 0.f;
	ChatHistory.push_back(std::move(Entry));
	const size_t Keep = static_cast<size_t>(std::max(UVornGameSettings::Get()->ChatHistorySize, 0));
	if (ChatHistory.size() > Keep) ChatHistory.erase(ChatHistory.begin(), ChatHistory.end() - static_cast<std::ptrdiff_t>(Keep));
	// Scrolled back, the lines in view stay in view and the panel marks what arrived below.
	if (bChatOpen && ChatScrollOffset > 0)
	{
		bChatNewBelow = true;
		ChatScrollOffset = std::min(ChatScrollOffset + 1, static_cast<int32>(ChatHistory.size()) - 1);
	}
	VORN_LOG(LogVorn, Log, "Chat recebido: [%s] %s%s%s", VornChat::GetChannelWord(Message.Channel),
		VornChat::EscapeForLog(Message.SenderName).c_str(), Message.SenderName.empty() ? "" : ": ", VornChat::EscapeForLog(Message.Text).c_str());
}
