/*
 * Keeps handler bindings in one array and runs those that match a frame's action events. The
 * lambda binders append entries and hand out the handles that removal looks up. Dispatch is given
 * the frame's action instances by the input subsystem's tick and matches each binding by action
 * pointer and event flag.
 */
#include "Engine/Input/EnhancedInputComponent.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UInputComponent)
VORN_IMPLEMENT_CLASS(UEnhancedInputComponent)

uint32 UEnhancedInputComponent::BindActionInstanceLambda(const UInputAction* Action, ETriggerEvent TriggerEvent, FActionHandler Handler)
{
	// A handle of 0 means nothing was added; BindForObject relies on it so that it does not set
	// the owner on some earlier binding.
	if (!Action || !Handler) return 0;
	FActionBinding& Binding = Bindings.emplace_back();
	Binding.Handle = NextHandle++;
	Binding.Action = Action;
	Binding.TriggerEvent = TriggerEvent;
	Binding.Handler = std::move(Handler);
	return Binding.Handle;
}

uint32 UEnhancedInputComponent::BindActionValueLambda(const UInputAction* Action, ETriggerEvent TriggerEvent, std::function<void(const FInputActionValue&)> Handler)
{
	// Checked here because the lambda that wraps the handler is never empty itself, so the test in
	// BindActionInstanceLambda would let an empty handler through.
	if (!Handler) return 0;
	return BindActionInstanceLambda(Action, TriggerEvent, [Handler = std::move(Handler)](const FInputActionInstance& I) { Handler(I.GetValue()); });
}

bool UEnhancedInputComponent::RemoveBindingByHandle(uint32 Handle)
{
	return std::erase_if(Bindings, [&](const FActionBinding& B) { return B.Handle == Handle; }) > 0;
}

void UEnhancedInputComponent::ClearActionBindings()
{
	Bindings.clear();
}

void UEnhancedInputComponent::DispatchActionEvents(const TArray<FInputActionInstance>& FrameEvents) const
{
	if (FrameEvents.empty()) return;
	// A handler may bind or unbind; walk a copy so the frame's dispatch stays as it was when it began.
	const TArray<FActionBinding> Snapshot = Bindings;
	for (const FActionBinding& Binding : Snapshot)
	{
		const UInputAction* Action = Binding.Action.Get();
		if (!Action) continue;
		auto It = std::find_if(FrameEvents.begin(), FrameEvents.end(), [&](const FInputActionInstance& I) { return I.SourceAction == Action; });
		if (It == FrameEvents.end() || !HasTriggerEvent(It->FrameEvents, Binding.TriggerEvent)) continue;
		// BindAction's lambdas capture a raw object pointer, so the owner is checked right before
		// the call; an earlier handler in this pass may have destroyed it.
		if (Binding.bHasOwner && !IsValid(Binding.Owner.Get())) continue;
		// The handler gets a copy that names the event it bound to: on the first actuated frame
		// the shared instance says Triggered, yet a Started binding must read Started.
		FInputActionInstance Event = *It;
		Event.TriggerEvent = Binding.TriggerEvent;
		Binding.Handler(Event);
	}
}
