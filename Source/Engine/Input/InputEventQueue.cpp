/*
 * Collects raw input events in arrival order until the subsystem's tick drains them. Each push
 * method fills in the fields its event type uses and leaves the others at their defaults.
 */
#include "Engine/Input/InputEventQueue.h"

void FInputEventQueue::PushKeyDown(FKey Key, bool bRepeat)
{
	FInputEvent Event;
	Event.Type = EInputEventType::KeyDown;
	Event.Key = Key;
	// Carried along for listeners; the player input ignores repeats by checking whether the key is
	// already down.
	Event.bRepeat = bRepeat;
	Push(std::move(Event));
}

void FInputEventQueue::PushKeyUp(FKey Key)
{
	FInputEvent Event;
	Event.Type = EInputEventType::KeyUp;
	Event.Key = Key;
	Push(std::move(Event));
}

void FInputEventQueue::PushMouseMove(const FVector2D& Position)
{
	FInputEvent Event;
	Event.Type = EInputEventType::MouseMove;
	Event.Position = Position;
	Push(std::move(Event));
}

void FInputEventQueue::PushMouseWheel(float Delta)
{
	FInputEvent Event;
	Event.Type = EInputEventType::MouseWheel;
	Event.WheelDelta = Delta;
	// A delta of 0 is labelled scroll up here, but ApplyEvent drops it.
	Event.Key = Delta >= 0 ? EKeys::MouseScrollUp : EKeys::MouseScrollDown;
	Push(std::move(Event));
}

void FInputEventQueue::PushMouseLeave()
{
	FInputEvent Event;
	Event.Type = EInputEventType::MouseLeave;
	Push(std::move(Event));
}

void FInputEventQueue::PushText(FString Text)
{
	FInputEvent Event;
	Event.Type = EInputEventType::Text;
	Event.Text = std::move(Text);
	Push(std::move(Event));
}

void FInputEventQueue::PushFocusLost()
{
	FInputEvent Event;
	Event.Type = EInputEventType::FocusLost;
	Push(std::move(Event));
}

TArray<FInputEvent> FInputEventQueue::Drain()
{
	TArray<FInputEvent> Out;
	// Swapping hands over the whole batch and leaves the queue empty, so later pushes belong to
	// the next drain.
	Out.swap(Events);
	return Out;
}
