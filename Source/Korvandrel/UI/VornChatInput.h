#pragma once
// The chat's one-line text box. The player controller makes it on the first opening of the chat and
// gives it the viewport's keyboard while the chat is open: typed text and key presses go to it, never
// to the game's key bindings. The HUD's open chat panel draws the frame, the channel tag and the text.
#include "Engine/Framework/GameViewportClient.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <memory>

class AVornPlayerController;

class SVornChatInput : public IViewportKeyboardFocus, public std::enable_shared_from_this<SVornChatInput>
{
public:
	explicit SVornChatInput(AVornPlayerController* Owner);

	// Takes the keyboard of the owner's viewport.
	void FocusEditBox();
	bool HasEditBoxFocus() const;
	// Gives the keyboard back to the game, unless something else took it meanwhile.
	void ReleaseEditBox();
	const FString& GetText() const { return Text; }
	// At most the chat's line length: longer texts are cut.
	void SetText(const FString& NewText);

	// Enter sends, Esc discards, Tab switches the channel, Up and Down recall sent lines, Backspace
	// erases; every other key is the box's too.
	void OnFocusKeyDown(FKey Key, bool bRepeat) override;
	void OnFocusText(const FString& Typed) override;

private:
	UGameViewportClient* GetViewport() const;

	TWeakObjectPtr<AVornPlayerController> OwnerController;
	FString Text;
};
