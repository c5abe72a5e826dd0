// Chat on the player's own machine: the input line opened and closed, typed lines with their slash
// commands and the recall list, local system lines, and scrolling the history of the open panel.
#include "Korvandrel/Core/VornPlayerController.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Framework/GameplayStatics.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/UI/VornChatInput.h"
#include "Korvandrel/UI/VornHUD.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

// Runs the local player's chat line from opening to sending. The input box is made on first use
// and kept until EndPlay, while bChatOpen says whether it is in use and gates closing, the focus
// upkeep and wheel scrolling. Closing with submit passes the text to SubmitChatText, which parses
// it, stores it for recall and then either sends it to the server or answers with local system
// lines. Opening and closing both reset the history scroll and the recall position.
void AVornPlayerController::OpenChatInput(EVornChatChannel Channel)
{
	if (!IsLocalController() || !IsChatEnabled(this)) return;
	ChatInputChannel = Channel;
	ChatScrollOffset = 0;
	bChatNewBelow = false;
	SentLineIndex = -1;
	// A second opening only switches the channel; the typed text stays.
	if (bChatOpen || !GetWorld() || !GetViewportClient()) return;
	if (!ChatInput) ChatInput = std::make_shared<SVornChatInput>(this);
	ChatInput->SetText(FString());
	bChatOpen = true;
	ChatInput->FocusEditBox();
	VORN_LOG(LogVorn, Verbose, "Chat: caixa aberta em [%s]", VornChat::GetChannelWord(Channel));
}

void AVornPlayerController::CloseChatInput(bool bSubmit)
{
	if (!bChatOpen) return;
	// Taken before the box is emptied: an empty box submits an empty line, which sends nothing.
	const FString Text = GetChatInputText();
	bChatOpen = false;
	ChatScrollOffset = 0;
	bChatNewBelow = false;
	SentLineIndex = -1;
	if (ChatInput)
	{
		ChatInput->SetText(FString());
		ChatInput->ReleaseEditBox();
	}
	VORN_LOG(LogVorn, Verbose, "Chat: caixa fechada (%s)", bSubmit ? "Enter" : "Esc");
	// Submitting comes last, so command answers arrive when the chat is already marked closed and
	// the scroll is back at 0.
	if (bSubmit) SubmitChatText(Text, ChatInputChannel);
}

FString AVornPlayerController::GetChatInputText() const
{
	return ChatInput ? ChatInput->GetText() : FString();
}

void AVornPlayerController::ChatInputStep()
{
	if (!bChatOpen) return;
	if (!IsChatEnabled(this))
	{
		// Chat switched off while the line is open counts as a cancel: the typed text is dropped,
		// not sent.
		CloseChatInput(false);
		return;
	}
	const UGameViewportClient* Viewport = GetViewportClient();
	// Focus is taken back only while the viewport itself has it, so the box does not grab the
	// keyboard when the game is in the background.
	if (ChatInput && Viewport && Viewport->HasFocus() && !ChatInput->HasEditBoxFocus()) ChatInput->FocusEditBox();
}

void AVornPlayerController::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	// The box was built with a pointer to this controller, so it gives up focus and is let go
	// before the parent class ends play. Unsent text is discarded.
	if (ChatInput) ChatInput->ReleaseEditBox();
	ChatInput.reset();
	bChatOpen = false;
	Super::EndPlay(EndPlayReason);
}

void AVornPlayerController::ToggleChatChannel()
{
	ChatInputChannel = ChatInputChannel == EVornChatChannel::All ? EVornChatChannel::Team : EVornChatChannel::All;
	VORN_LOG(LogVorn, Verbose, "Chat: canal [%s]", VornChat::GetChannelWord(ChatInputChannel));
}

// Index -1 stands for the empty line and 0 for the newest sent line. With three lines stored, a
// step of 1 from -1 gives 0, a step of 1 from 2 is clamped to 2 and returns false, and a step of
// -1 from 0 returns an empty text. On false, OutText is left untouched.
bool AVornPlayerController::StepChatHistory(int32 Step, FString& OutText)
{
	if (SentLines.empty()) return false;
	int32 Index = std::min(SentLineIndex + Step, static_cast<int32>(SentLines.size()) - 1);
	if (Index < 0) Index = -1;
	if (Index == SentLineIndex) return false;
	SentLineIndex = Index;
	OutText = Index < 0 ? FString() : SentLines[static_cast<size_t>(Index)];
	return true;
}

void AVornPlayerController::SubmitChatText(const FString& Text, EVornChatChannel Channel)
{
	const int32 MaxLength = UVornGameSettings::Get()->ChatMaxLength;
	const FVornChatCommand Command = VornChat::ParseChatLine(Text, Channel, MaxLength);
	// Leaving here keeps lines that parse to nothing out of the recall list.
	if (Command.Kind == EVornChatCommandKind::None) return;

	// The recall list holds each line once, newest first.
	const FString Typed = StringUtil::Trim(Text).substr(0, static_cast<size_t>(std::max(MaxLength, 0) + 40));
	// Case is ignored, so typing "GG" after "gg" leaves only "GG", now at the front. The line is
	// stored as typed, commands included, so recalling it brings back the whole command.
	std::erase_if(SentLines, [&](const FString& Line) { return StringUtil::EqualsIgnoreCase(Line, Typed); });
	SentLines.insert(SentLines.begin(), Typed);
	// New lines go in at the front, so cutting the end drops the oldest.
	if (SentLines.size() > static_cast<size_t>(MaxSentLines)) SentLines.resize(static_cast<size_t>(MaxSentLines));

	switch (Command.Kind)
	{
	case EVornChatCommandKind::Say:
		// The writer sees the line when the server relays it back.
		ServerSendChat(Command.Text, Command.bAll ? EVornChatChannel::All : EVornChatChannel::Team);
		break;
	case EVornChatCommandKind::Mute:
		ShowSystemChatLine(VornChat::HandleMuteCommand(UGameplayStatics::GetGameState(this), PlayerState.Get(), Command.Arg, MutedIds, bMuteAll));
		break;
	case EVornChatCommandKind::Ignore:
		ShowSystemChatLine(VornChat::HandleIgnoreCommand(UGameplayStatics::GetGameState(this), PlayerState.Get(), Command.Arg));
		break;
	case EVornChatCommandKind::IgnoreList:
		ShowSystemChatLine(VornChat::DescribeIgnoreList());
		break;
	case EVornChatCommandKind::Filter:
		ShowSystemChatLine(VornChat::ToggleChatFilter());
		break;
	case EVornChatCommandKind::Help:
		for (const FString& Line : VornChat::GetHelpLines()) ShowSystemChatLine(Line);
		break;
	case EVornChatCommandKind::Unknown:
		ShowSystemChatLine(Printf("Comando desconhecido: %s. /ajuda mostra a lista.", Command.Arg.c_str()));
		break;
	case EVornChatCommandKind::None: break;
	}
}

void AVornPlayerController::ShowSystemChatLine(const FString& Text)
{
	// Calls the receiving method directly, so the line joins the chat on this machine without
	// passing through ServerSendChat.
	ReceiveChatMessage(AVornGameMode::MakeSystemChatMessage(this, Text));
}

void AVornPlayerController::ScrollChatHistory(int32 Delta)
{
	// The offset stops one short of the line count: ten lines allow 0 to 9. An empty history gives
	// -1, which the next test turns into 0.
	const int32 Offset = std::min(ChatScrollOffset + Delta, static_cast<int32>(ChatHistory.size()) - 1);
	if (Offset <= 0)
	{
		ChatScrollOffset = 0;
		bChatNewBelow = false;
		return;
	}
	ChatScrollOffset = Offset;
}

// Returns true when the open panel takes the wheel, which makes OnCameraZoom skip the zoom. That
// holds even for a wheel value near zero, which scrolls nothing.
bool AVornPlayerController::ScrollChatUnderMouse(float WheelValue)
{
	const AVornHUD* HUD = GetVornHUD();
	FVector2D Mouse;
	if (!bChatOpen || !HUD || !HUD->bChatPanelValid || !GetMousePosition(Mouse)) return false;
	// The panel is kept in unscaled HUD units.
	const double Scale = 1.0 / std::max(HUD->HudScale, 0.01f);
	// Mouse pixels are divided by the HUD scale: at scale 2, pixel 800 becomes unit 400. The floor
	// of 0.01 keeps a zero scale from dividing by zero.
	const double X = Mouse.X * Scale, Y = Mouse.Y * Scale;
	if (!(X > HUD->ChatPanelLeft && X < HUD->ChatPanelRight && Y > HUD->ChatPanelTop && Y < HUD->ChatPanelBottom)) return false;
	// Only the sign counts: each wheel event moves one line, upward to older lines for a positive
	// value.
	if (std::abs(WheelValue) > 1e-8f) ScrollChatHistory(WheelValue > 0.f ? 1 : -1);
	return true;
}
