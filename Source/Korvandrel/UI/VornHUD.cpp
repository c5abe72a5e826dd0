/*
 * Draws the open chat panel and turns presses on the HUD into minimap commands or swallowed
 * clicks. DrawChatPanel lays the panel out from the canvas size and font height and stores its
 * rectangle, which IsPointOverHud later compares with presses, so a press is judged against the
 * last drawn frame. Both press handlers try the minimap first and the panels after it. Minimap and
 * chat bounds are kept in unscaled HUD units, so a screen point is divided by the scale before the
 * comparison.
 */
#include "Korvandrel/UI/VornHUD.h"

#include "Engine/Render/Canvas.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Map/VornMapInfo.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
	const FLinearColor ChatBackdrop(0.0437f, 0.0252f, 0.013f, 0.9f);
	const FLinearColor ChatEdge(0.3f, 0.31f, 0.27f, 0.95f);
	const FLinearColor ChatDimTan(0.3325f, 0.2423f, 0.1441f, 1.f);
	const FLinearColor ChatCream(1.f, 0.8963f, 0.7157f, 1.f);
	const FLinearColor ChatOrange(0.831f, 0.328f, 0.0123f, 1.f);
	const FLinearColor ChatBlue(0.0648f, 0.4564f, 1.f, 1.f);
	constexpr double ChatX = 10.0;
	constexpr double ChatWidth = 380.0;
	// Above the bottom panels, or above the large minimap when it is shown.
	constexpr double ChatBottomGap = 8.0;
	constexpr double ChatInputHeight = 22.0;
}

VORN_IMPLEMENT_CLASS(AVornHUD)

AVornPlayerController* AVornHUD::GetVornController() const
{
	return Cast<AVornPlayerController>(GetOwningPlayerController());
}

bool AVornHUD::IsPointOverHud(const FVector2D& ScreenPoint) const
{
	// These rectangles are already in screen pixels, so the point is tested undivided, unlike the
	// chat bounds below.
	for (const FVornHudRect& Rect : PanelRects)
		if (Rect.Contains(ScreenPoint)) return true;
	// The open chat panel takes the clicks on it.
	const double Scale = GetSafeScale();
	const double X = ScreenPoint.X / Scale, Y = ScreenPoint.Y / Scale;
	// The bounds keep their old values after the chat closes; the flag is what stops a stale
	// rectangle from taking clicks.
	return bChatPanelValid && X >= ChatPanelLeft && X <= ChatPanelRight && Y >= ChatPanelTop && Y <= ChatPanelBottom;
}

bool AVornHUD::IsPointInMinimap(const FVector2D& ScreenPoint) const
{
	if (!bMinimapShown) return false;
	const double Scale = GetSafeScale();
	const double X = ScreenPoint.X / Scale, Y = ScreenPoint.Y / Scale;
	return X > MinimapMinX && X < MinimapMaxX && Y > MinimapMinY && Y < MinimapMaxY;
}

FVector AVornHUD::MinimapToWorld(const FVector2D& ScreenPoint) const
{
	const double Scale = GetSafeScale();
	const double Width = MinimapMaxX - MinimapMinX, Height = MinimapMaxY - MinimapMinY;
	// A minimap without area would divide by zero below, so such a call gets the world origin
	// instead.
	if (Width <= 0.0 || Height <= 0.0) return FVector::ZeroVector;
	const double U = (ScreenPoint.X / Scale - MinimapMinX) / Width;
	const double V = (ScreenPoint.Y / Scale - MinimapMinY) / Height;
	// U and V run from 0 to 1 from the top left corner. With a half extent of 1000, U 0.75 and V
	// 0.25 give X 500 and Y 500, the north-east quarter.
	const double Half = AVornMapInfo::GetMapHalfExtent(this);
	// North (+X) is up, east (+Y) is right.
	return FVector((0.5 - V) * 2.0 * Half, (U - 0.5) * 2.0 * Half, 0.0);
}

bool AVornHUD::HandleClick(const FVector2D& ScreenPoint)
{
	AVornPlayerController* Controller = GetVornController();
	if (IsPointInMinimap(ScreenPoint))
	{
		// The press counts as taken even without a controller, so that it does not fall through to
		// the world behind the minimap.
		if (!Controller) return true;
		if (const UWorld* World = GetWorld()) Controller->LastMinimapClickTime = static_cast<float>(World->GetTimeSeconds());
		const FVector Point = MinimapToWorld(ScreenPoint);
		// A click that completes no pending command is the camera's (it jumps there).
		Controller->HandlePendingGroundClick(Point);
		return true;
	}
	return IsPointOverHud(ScreenPoint);
}

bool AVornHUD::HandleRightClick(const FVector2D& ScreenPoint)
{
	AVornPlayerController* Controller = GetVornController();
	if (IsPointInMinimap(ScreenPoint))
	{
		if (!Controller) return true;
		FVornOrder Order;
		Order.Type = EVornOrderType::Move;
		Order.TargetLocation = MinimapToWorld(ScreenPoint);
		const bool bQueue = Controller->IsQueueModifierDown();
		// Alt widens the order from the selection to the squad; the queue modifier applies to
		// both.
		if (Controller->IsAltDown())
			Controller->IssueOrderToSquad(Order, bQueue);
		else
			Controller->IssueOrderToSelection(Order, bQueue);
		return true;
	}
	return IsPointOverHud(ScreenPoint);
}

void AVornHUD::DrawHUD()
{
	DrawChatPanel();
}

void AVornHUD::DrawChatPanel()
{
	// Cleared before the early returns, so a frame that draws no chat also stops the panel from
	// taking clicks.
	bChatPanelValid = false;
	AVornPlayerController* Controller = GetVornController();
	if (!Canvas || !Controller || !AVornPlayerController::IsChatEnabled(Controller) || !Controller->IsChatInputOpen()) return;
	const double Scale = GetSafeScale();
	float Width = 0.f, Height = 0.f;
	GetTextSize("Ag", Width, Height);
	// The height is brought back to HUD units and gets 3 units of spacing: 11 at scale 1 gives 14.
	// A measurement of one unit or less is ignored and the previous height stays.
	if (Height / Scale > 1.0) ChatLineHeight = static_cast<float>(std::round(Height / Scale + 3.0));
	const double CanvasHeight = Canvas->ClipY / Scale;
	const double Bottom = (bMinimapShown && Controller->IsMinimapLarge() ? MinimapMinY : CanvasHeight) - ChatBottomGap;
	const double Top = CanvasHeight - 26.0 - UVornGameSettings::Get()->ChatOpenLines * ChatLineHeight - 25.0;
	ChatPanelLeft = ChatX;
	ChatPanelTop = Top;
	ChatPanelRight = ChatX + ChatWidth;
	ChatPanelBottom = Bottom;
	bChatPanelValid = true;

	// Both helpers take HUD units and are the one place where drawing positions become pixels, so
	// the layout below must not multiply by the scale itself.
	const auto Rect = [&](const FLinearColor& Colour, double X, double Y, double W, double H) {
		DrawRect(Colour, static_cast<float>(X * Scale), static_cast<float>(Y * Scale), static_cast<float>(W * Scale), static_cast<float>(H * Scale));
	};
	const auto Text = [&](const FString& Line, const FLinearColor& Colour, double X, double Y) {
		DrawText(Line, Colour, static_cast<float>(X * Scale), static_cast<float>(Y * Scale), nullptr, static_cast<float>(Scale));
	};
	Rect(ChatBackdrop, ChatX, Top, ChatWidth, Bottom - Top);
	Rect(ChatEdge, ChatX, Top, ChatWidth, 1.0);
	Rect(ChatEdge, ChatX, Top, 1.0, Bottom - Top);
	Rect(ChatEdge, ChatX + ChatWidth - 1.0, Top, 1.0, Bottom - Top);
	Text("Tab: canal  |  Enter: enviar  |  Esc: fechar  |  roda: historico  |  /ajuda", ChatDimTan, ChatX + 5.0, Top + 2.0);

	// The history from the scrolled-to entry upwards, one line per entry, while it fits under the hint.
	const double HistoryBottom = Bottom - 26.0;
	const TArray<FVornChatHistoryEntry>& History = Controller->ChatHistory;
	if (History.empty()) Text("Sem mensagens ainda. /ajuda mostra os comandos.", ChatDimTan, ChatX + 5.0, HistoryBottom - ChatLineHeight);
	double Y = HistoryBottom;
	// The newest entry is last in the array: with 50 entries and an offset of 3 the drawing starts
	// at index 46. An empty history, or an offset as large as the history, starts below zero and
	// draws nothing.
	for (int32 Index = static_cast<int32>(History.size()) - 1 - Controller->ChatScrollOffset; Index >= 0; --Index)
	{
		Y -= ChatLineHeight;
		// With Top 900, Bottom 1072 and a line height of 20, lines are placed at 1026, 1006 and so
		// on up to 926; the next, at 906, is above 919.5 and ends the loop.
		if (Y < Top + 19.5) break;
		const FVornChatHistoryEntry& Entry = History[static_cast<size_t>(Index)];
		const FVornChatMessage& Message = Entry.Message;
		// The filter option is read while drawing and both texts are kept in the entry, so
		// switching it also changes lines received earlier.
		const FString& Words = VornInterfaceOptions::GetChatFilter() ? Entry.FilteredText : Message.Text;
		const FString Prefix = Message.Channel == EVornChatChannel::All ? "[Todos] " : "";
		// A message without a sender is shown bare, with neither the channel prefix nor a colon.
		const FString Line = Message.SenderName.empty() ? Words : Prefix + Message.SenderName + ": " + Words;
		Text(Line, ChatCream, ChatX + 5.0, Y + 1.0);
	}
	if (Controller->ChatScrollOffset > 0)
		Text(Controller->bChatNewBelow ? "NOVAS MENSAGENS ABAIXO" : "MAIS RECENTES ABAIXO", ChatOrange, ChatX + ChatWidth - 170.0, HistoryBottom - ChatLineHeight);

	// The input line: the channel tag and the text being typed.
	Rect(FLinearColor(0.f, 0.f, 0.f, 0.55f), ChatX, Bottom - ChatInputHeight, ChatWidth, ChatInputHeight);
	Rect(FLinearColor(ChatOrange.R, ChatOrange.G, ChatOrange.B, 0.9f), ChatX, Bottom - ChatInputHeight, ChatWidth, 1.0);
	const bool bAll = Controller->GetChatInputChannel() == EVornChatChannel::All;
	const FString Tag = bAll ? "[Todos]" : "[Time]";
	Text(Tag, bAll ? ChatOrange : ChatBlue, ChatX + 5.0, Bottom - ChatInputHeight + 4.0);
	float TagWidth = 0.f, TagHeight = 0.f;
	// Measured at the drawing scale, so the width is in pixels and is divided by the scale below
	// before the helper multiplies it again.
	GetTextSize(Tag, TagWidth, TagHeight, nullptr, static_cast<float>(Scale));
	Text(Controller->GetChatInputText(), ChatCream, ChatX + 5.0 + TagWidth / Scale + 6.0, Bottom - ChatInputHeight + 4.0);
}
