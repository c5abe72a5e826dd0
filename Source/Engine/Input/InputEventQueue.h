#pragma once
// Raw input waiting for the next frame: what a window front end (or a test) reports, in order.
#include "Engine/Core/Math.h"
#include "Engine/Input/Key.h"

enum class EInputEventType : uint8
{
	KeyDown,    // keys and mouse buttons
	KeyUp,
	MouseMove,  // absolute position in viewport pixels
	MouseWheel, // notches, positive away from the player
	MouseLeave, // the cursor left the viewport: its position is no longer known
	Text,       // typed characters (UTF-8), for text fields
	FocusLost,  // the window lost focus: every held key is released
};

struct FInputEvent
{
	EInputEventType Type = EInputEventType::KeyDown;
	FKey Key;
	bool bRepeat = false; // a key-down the system repeats while the key is held
	FVector2D Position;
	float WheelDelta = 0.f;
	FString Text;
	// Modifier keys held when the event is processed (EModifierKey flags), filled in by the player input.
	uint8 ModifierKeys = MK_None;
};

class FInputEventQueue
{
public:
	void Push(FInputEvent Event) { Events.push_back(std::move(Event)); }
	void PushKeyDown(FKey Key, bool bRepeat = false);
	void PushKeyUp(FKey Key);
	void PushKey(FKey Key, bool bDown) { bDown ? PushKeyDown(Key) : PushKeyUp(Key); }
	void PushMouseMove(const FVector2D& Position);
	void PushMouseWheel(float Delta);
	void PushMouseLeave();
	void PushText(FString Text);
	void PushFocusLost();

	bool IsEmpty() const { return Events.empty(); }
	int32 Num() const { return int32(Events.size()); }
	const TArray<FInputEvent>& GetEvents() const { return Events; }
	// Takes every waiting event, oldest first.
	TArray<FInputEvent> Drain();
	void Clear() { Events.clear(); }

private:
	TArray<FInputEvent> Events;
};
