/*
 * Runs one player's input for a frame. Tick clears last frame's marks, passes each queued raw
 * event through the preprocessors into the player input, evaluates the actions, then offers the
 * resulting events to the pushed components in priority order. The mapping calls just forward to
 * the player input and do nothing while there is none.
 */
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"

#include "Engine/Input/EnhancedInputComponent.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UEnhancedInputLocalPlayerSubsystem)

void UEnhancedInputLocalPlayerSubsystem::PostInitProperties()
{
	Super::PostInitProperties();
	// Templates get no player input, which is why the methods here test GetPlayerInput for null.
	if (!IsTemplate()) PlayerInput = NewObject<UEnhancedPlayerInput>(this);
}

void UEnhancedInputLocalPlayerSubsystem::AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options)
{
	if (UEnhancedPlayerInput* Input = GetPlayerInput()) Input->AddMappingContext(Context, Priority, Options);
}

void UEnhancedInputLocalPlayerSubsystem::RemoveMappingContext(const UInputMappingContext* Context)
{
	if (UEnhancedPlayerInput* Input = GetPlayerInput()) Input->RemoveMappingContext(Context);
}

void UEnhancedInputLocalPlayerSubsystem::ClearAllMappings()
{
	if (UEnhancedPlayerInput* Input = GetPlayerInput()) Input->ClearAllMappings();
}

bool UEnhancedInputLocalPlayerSubsystem::HasMappingContext(const UInputMappingContext* Context, int32* OutPriority) const
{
	const UEnhancedPlayerInput* Input = GetPlayerInput();
	return Input && Input->HasMappingContext(Context, OutPriority);
}

void UEnhancedInputLocalPlayerSubsystem::PushInputComponent(UEnhancedInputComponent* Component)
{
	if (!Component) return;
	// Popping first keeps a component in the list once and makes a repeated push count as the
	// latest.
	PopInputComponent(Component);
	Components.push_back(Component);
}

void UEnhancedInputLocalPlayerSubsystem::PopInputComponent(UEnhancedInputComponent* Component)
{
	std::erase_if(Components, [&](const TWeakObjectPtr<UEnhancedInputComponent>& C) { return C.Get() == Component; });
}

int32 UEnhancedInputLocalPlayerSubsystem::AddInputPreprocessor(FInputPreprocessor Preprocessor)
{
	// Handles start at 1, so 0 tells the caller that nothing was registered.
	if (!Preprocessor) return 0;
	const int32 Handle = NextPreprocessorHandle++;
	Preprocessors.emplace_back(Handle, std::move(Preprocessor));
	return Handle;
}

void UEnhancedInputLocalPlayerSubsystem::RemoveInputPreprocessor(int32 Handle)
{
	std::erase_if(Preprocessors, [&](const auto& Entry) { return Entry.first == Handle; });
}

FInputActionValue UEnhancedInputLocalPlayerSubsystem::GetActionValue(const UInputAction* Action) const
{
	const UEnhancedPlayerInput* Input = GetPlayerInput();
	return Input ? Input->GetActionValue(Action) : FInputActionValue();
}

void UEnhancedInputLocalPlayerSubsystem::Tick(float DeltaSeconds)
{
	UEnhancedPlayerInput* Input = GetPlayerInput();
	if (!Input) return;
	// Must come before the events, since it clears the per-frame marks that ApplyEvent sets.
	Input->BeginFrame();

	// The queue is emptied up front, so an event pushed by a listener or handler during this tick
	// waits for the next one.
	for (FInputEvent& Event : EventQueue.Drain())
	{
		// Read anew for each event, so Shift down followed by A down in one batch gives A the
		// shift flag.
		Event.ModifierKeys = Input->GetModifierKeys();
		bool bConsumed = false;
		const auto Listeners = Preprocessors; // a listener may remove itself
		for (const auto& Entry : Listeners)
			if (Entry.second(Event))
			{
				bConsumed = true;
				break;
			}
		// A swallowed MouseLeave would keep the old mouse position, and the next move would count
		// the whole jump as movement.
		const bool bAlwaysApplies = Event.Type == EInputEventType::KeyUp || Event.Type == EInputEventType::FocusLost || Event.Type == EInputEventType::MouseLeave;
		if (!bConsumed || bAlwaysApplies) Input->ApplyEvent(Event);
	}

	Input->EvaluateActions(DeltaSeconds);
	const TArray<FInputActionInstance> FrameEvents = Input->GetFrameActionEvents();
	if (FrameEvents.empty()) return;

	// Dead components go first, because the sort below dereferences every pointer.
	std::erase_if(Components, [](const TWeakObjectPtr<UEnhancedInputComponent>& C) { return !C.IsValid(); });
	TArray<UEnhancedInputComponent*> Ordered;
	for (const auto& C : Components) Ordered.push_back(C.Get());
	// Reversing puts the latest push first, and the stable sort keeps that order among equals:
	// A(0), B(0), C(1) pushed in turn are called as C, B, A.
	std::reverse(Ordered.begin(), Ordered.end());
	std::stable_sort(Ordered.begin(), Ordered.end(), [](const UEnhancedInputComponent* A, const UEnhancedInputComponent* B) { return A->Priority > B->Priority; });
	// Held weakly again, since a handler may destroy a component that is still to be called, or
	// push and pop while the loop runs.
	const TArray<TWeakObjectPtr<UEnhancedInputComponent>> Alive(Ordered.begin(), Ordered.end());
	for (const auto& Component : Alive)
		if (UEnhancedInputComponent* C = Component.Get()) C->DispatchActionEvents(FrameEvents);
}
