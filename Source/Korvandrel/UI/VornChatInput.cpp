// The chat's one-line text box: what a player types in the match, with its keys.
#include "Korvandrel/UI/VornChatInput.h"

#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Render/Utf8.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>

SVornChatInput::SVornChatInput(AVornPlayerController* Owner) : OwnerController(Owner) {}

// Resolved afresh through the weak pointer on each call, so a destroyed controller gives null, and
// callers here treat that as having no focus.
UGameViewportClient* SVornChatInput::GetViewport() const
{
	const AVornPlayerController* Owner = OwnerController.Get();
	return Owner ? Owner->GetViewportClient() : nullptr;
}

void SVornChatInput::FocusEditBox()
{
	if (UGameViewportClient* Viewport = GetViewport()) Viewport->SetKeyboardFocus(shared_from_this());
}

bool SVornChatInput::HasEditBoxFocus() const
{
	const UGameViewportClient* Viewport = GetViewport();
	return Viewport && Viewport->GetKeyboardFocus().get() == this;
}

void SVornChatInput::ReleaseEditBox()
{
	// A true focus test also proves that the viewport exists, which is why the second lookup needs
	// no null check.
	if (HasEditBoxFocus()) GetViewport()->ClearKeyboardFocus();
}

void SVornChatInput::SetText(const FString& NewText)
{
	// Typing or pasting beyond the limit has no effect.
	Text = Utf8::Left(NewText, std::max(UVornGameSettings::Get()->ChatMaxLength, 0));
}

void SVornChatInput::OnFocusText(const FString& Typed)
{
	// There is no caret: new text goes on the end, so the cut in SetText falls on what was just
	// typed.
	SetText(Text + Typed);
}

void SVornChatInput::OnFocusKeyDown(FKey Key, bool /*bRepeat*/)
{
	AVornPlayerController* Owner = OwnerController.Get();
	if (!Owner) return;
	if (Key == EKeys::Escape)
		Owner->CloseChatInput(false);
	else if (Key == EKeys::Enter)
		Owner->CloseChatInput(true);
	else if (Key == EKeys::Tab)
		Owner->ToggleChatChannel();
	else if (Key == EKeys::Up || Key == EKeys::Down)
	{
		FString Recalled;
		// The draft is replaced only when a history step succeeds; otherwise it stays as typed.
		if (Owner->StepChatHistory(Key == EKeys::Up ? 1 : -1, Recalled)) SetText(Recalled);
	}
	else if (Key == EKeys::BackSpace && !Text.empty())
	{
		// Erasing works on code points, not bytes: "é" is two bytes in UTF-8, and dropping just
		// the last one would leave a broken sequence.
		TArray<uint32> CodePoints = Utf8::Decode(Text);
		CodePoints.pop_back();
		Text.clear();
		for (uint32 CodePoint : CodePoints) Utf8::Append(Text, CodePoint);
	}
}
