/*
 * Turns raw events into key state, and key state into action events. BeginFrame, then ApplyEvent
 * for each event, then EvaluateActions must run in that order every frame, because the pressed and
 * released marks and axis sums live for one frame only. Evaluation walks the applied contexts from
 * the highest priority down, sums each action's key values, and compares the result with the
 * action's previous state to choose its events. Action records outlive their mappings, so an
 * action whose context has gone can still report its end.
 */
#include "Engine/Input/EnhancedPlayerInput.h"

#include "Engine/Input/InputMappingContext.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UEnhancedPlayerInput)

void UEnhancedPlayerInput::BeginFrame()
{
	for (auto& [Key, State] : Keys)
	{
		State.bPressedThisFrame = false;
		State.bReleasedThisFrame = false;
		// Axis values are movement within one frame; without the reset a mouse at rest would go on
		// reporting its last move.
		if (Key.IsAxis1D()) State.Value = 0.f;
	}
	MouseDelta = FVector2D::ZeroVector;
	TextThisFrame.clear();
	bFlushedThisFrame = false;
}

void UEnhancedPlayerInput::ApplyEvent(const FInputEvent& Event)
{
	switch (Event.Type)
	{
	case EInputEventType::KeyDown:
	{
		// Tested before the lookup below, which would add an entry for the key.
		if (!Event.Key.IsDigital()) return;
		FKeyState& State = Keys[Event.Key];
		if (State.bDown) return; // a repeat changes nothing
		State.bDown = true;
		State.bPressedThisFrame = true;
		State.TimeDown = 0.f;
		return;
	}
	case EInputEventType::KeyUp:
	{
		auto It = Keys.find(Event.Key);
		// A key up without a matching down is dropped, such as the one that arrives after a flush
		// has already released the key.
		if (It == Keys.end() || !It->second.bDown) return;
		// The pressed mark stays set, so a tap that begins and ends in one frame still reads as
		// down for that frame.
		It->second.bDown = false;
		It->second.bReleasedThisFrame = true;
		It->second.TimeDown = 0.f;
		return;
	}
	case EInputEventType::MouseMove:
		// The first move after start or after the mouse left only records the position, as there
		// is nothing to measure from.
		if (bHasMousePosition)
		{
			const FVector2D Delta = Event.Position - MousePosition;
			MouseDelta = MouseDelta + Delta;
			// Several moves in one frame add up: from x 100 to 104 and then 110 gives 10.
			Keys[EKeys::MouseX].Value += float(Delta.X);
			// Screen y grows downwards; the axis reads positive for a move up.
			Keys[EKeys::MouseY].Value -= float(Delta.Y);
		}
		MousePosition = Event.Position;
		bHasMousePosition = true;
		return;
	case EInputEventType::MouseWheel:
	{
		// Without this, a zero delta would fall to the scroll-down side of the choice below.
		if (Event.WheelDelta == 0.f) return;
		Keys[EKeys::MouseWheelAxis].Value += Event.WheelDelta;
		// Scroll "keys" go down and up within the frame.
		FKeyState& Scroll = Keys[Event.WheelDelta > 0.f ? EKeys::MouseScrollUp : EKeys::MouseScrollDown];
		// The down flag stays false, so the scroll key ends with the next BeginFrame and needs no
		// key up.
		Scroll.bPressedThisFrame = true;
		Scroll.bReleasedThisFrame = true;
		return;
	}
	case EInputEventType::MouseLeave:
		bHasMousePosition = false;
		return;
	case EInputEventType::Text:
		TextThisFrame += Event.Text;
		return;
	case EInputEventType::FocusLost:
		FlushPressedKeys();
		return;
	}
}

void UEnhancedPlayerInput::FlushPressedKeys()
{
	for (auto& [Key, State] : Keys)
	{
		if (!State.bDown) continue;
		State.bDown = false;
		State.bReleasedThisFrame = true;
		State.TimeDown = 0.f;
	}
	// Makes EvaluateActions report Canceled instead of Completed for actions that end this frame.
	bFlushedThisFrame = true;
}

void UEnhancedPlayerInput::AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options)
{
	if (!Context) return;
	for (FAppliedContext& Applied : Contexts)
		if (Applied.Context.Get() == Context)
		{
			// Only the priority changes; the context keeps its place among equals and its set of
			// ignored keys.
			Applied.Priority = Priority;
			return;
		}
	FAppliedContext& Applied = Contexts.emplace_back();
	Applied.Context = Context;
	Applied.Priority = Priority;
	Applied.Order = NextContextOrder++;
	if (Options.bIgnoreAllPressedKeysUntilRelease)
		for (const auto& [Key, State] : Keys)
			if (State.bDown) Applied.IgnoredUntilRelease.insert(Key);
}

void UEnhancedPlayerInput::RemoveMappingContext(const UInputMappingContext* Context)
{
	std::erase_if(Contexts, [&](const FAppliedContext& Applied) { return Applied.Context.Get() == Context; });
}

void UEnhancedPlayerInput::ClearAllMappings()
{
	Contexts.clear();
}

bool UEnhancedPlayerInput::HasMappingContext(const UInputMappingContext* Context, int32* OutPriority) const
{
	// The null test matters because an entry whose context is gone would otherwise match a null
	// argument.
	for (const FAppliedContext& Applied : Contexts)
		if (Context && Applied.Context.Get() == Context)
		{
			if (OutPriority) *OutPriority = Applied.Priority;
			return true;
		}
	return false;
}

const UEnhancedPlayerInput::FKeyState* UEnhancedPlayerInput::FindKey(FKey Key) const
{
	auto It = Keys.find(Key);
	return It == Keys.end() ? nullptr : &It->second;
}

bool UEnhancedPlayerInput::IsPressed(FKey Key) const
{
	const FKeyState* State = FindKey(Key);
	return State && !Key.IsAxis1D() && IsDownThisFrame(*State);
}

bool UEnhancedPlayerInput::WasJustPressed(FKey Key) const
{
	const FKeyState* State = FindKey(Key);
	return State && State->bPressedThisFrame;
}

bool UEnhancedPlayerInput::WasJustReleased(FKey Key) const
{
	const FKeyState* State = FindKey(Key);
	return State && State->bReleasedThisFrame;
}

float UEnhancedPlayerInput::GetKeyValue(FKey Key) const
{
	const FKeyState* State = FindKey(Key);
	// A key that has had no event yet has no entry and reads as 0.
	if (!State) return 0.f;
	if (Key.IsAxis1D()) return State->Value;
	return IsDownThisFrame(*State) ? 1.f : 0.f;
}

float UEnhancedPlayerInput::GetTimeDown(FKey Key) const
{
	const FKeyState* State = FindKey(Key);
	return State && State->bDown ? State->TimeDown : 0.f;
}

uint8 UEnhancedPlayerInput::GetModifierKeys() const
{
	uint8 Flags = MK_None;
	if (IsShiftDown()) Flags |= MK_Shift;
	if (IsCtrlDown()) Flags |= MK_Control;
	if (IsAltDown()) Flags |= MK_Alt;
	return Flags;
}

bool UEnhancedPlayerInput::GetMousePosition(FVector2D& OutPosition) const
{
	if (!bHasMousePosition) return false;
	OutPosition = MousePosition;
	return true;
}

UEnhancedPlayerInput::FActionRecord& UEnhancedPlayerInput::FindOrAddRecord(const UInputAction* Action)
{
	// The returned reference holds only until the next record is added, which may move the array.
	for (FActionRecord& Record : Actions)
		if (Record.Action.Get() == Action) return Record;
	FActionRecord& Record = Actions.emplace_back();
	Record.Action = Action;
	Record.Instance.SourceAction = Action;
	Record.Instance.Value = FInputActionValue(Action->ValueType, FVector::ZeroVector);
	return Record;
}

const FInputActionInstance* UEnhancedPlayerInput::FindActionInstanceData(const UInputAction* Action) const
{
	for (const FActionRecord& Record : Actions)
		if (Action && Record.Action.Get() == Action) return &Record.Instance;
	return nullptr;
}

FInputActionValue UEnhancedPlayerInput::GetActionValue(const UInputAction* Action) const
{
	if (const FInputActionInstance* Instance = FindActionInstanceData(Action)) return Instance->Value;
	// An action without a record still yields a zero of its own type, so callers need not tell the
	// two cases apart.
	return Action ? FInputActionValue(Action->ValueType, FVector::ZeroVector) : FInputActionValue();
}

void UEnhancedPlayerInput::EvaluateActions(float DeltaSeconds)
{
	FrameActionEvents.clear();
	// A key pressed this frame stays at 0 and starts counting on the next: with 0.02 second frames
	// it reads 0, 0.02, 0.04.
	for (auto& [Key, State] : Keys)
		if (State.bDown && !State.bPressedThisFrame) State.TimeDown += DeltaSeconds;

	// Expired contexts are removed before the loops below, which use the context pointer without a
	// null test.
	std::erase_if(Contexts, [](const FAppliedContext& Applied) { return !Applied.Context.IsValid(); });
	std::erase_if(Actions, [](const FActionRecord& Record) { return !Record.Action.IsValid(); });
	for (FAppliedContext& Applied : Contexts)
		std::erase_if(Applied.IgnoredUntilRelease, [&](const FKey& Key)
		{
			const FKeyState* State = FindKey(Key);
			// The release mark catches a key let go and pressed again within one frame, when it is
			// down once more by now.
			return !State || !State->bDown || State->bReleasedThisFrame;
		});

	// Holds pointers into Contexts, so no context may be added or removed while this list is in
	// use.
	TArray<FAppliedContext*> Ordered;
	for (FAppliedContext& Applied : Contexts) Ordered.push_back(&Applied);
	std::stable_sort(Ordered.begin(), Ordered.end(), [](const FAppliedContext* A, const FAppliedContext* B)
	{
		// Higher priority first, then the one added earlier: priorities 0, 5, 0 in order of adding
		// are visited as second, first, third.
		return A->Priority != B->Priority ? A->Priority > B->Priority : A->Order < B->Order;
	});

	struct FAccumulator
	{
		FVector Sum = FVector::ZeroVector;
		bool bActuated = false;
	};
	// Keyed by action, so mappings of one action add up even across contexts. Two held keys worth
	// 1 and -1 after their modifiers sum to 0, yet the action still counts as actuated.
	TMap<const UInputAction*, FAccumulator> Accumulators;
	const uint8 HeldModifiers = GetModifierKeys();
	TSet<FKey> Consumed;

	for (const FAppliedContext* Applied : Ordered)
	{
		const UInputMappingContext* Context = Applied->Context.Get();
		// Keys whose chord is held in this context silence their plain mappings here.
		TSet<FKey> ChordedKeys;
		// All required modifiers must be held, but extra ones do no harm: a Ctrl mapping also
		// matches Ctrl with Shift.
		for (const FEnhancedActionKeyMapping& Mapping : Context->GetMappings())
			if (Mapping.RequiredModifierKeys != MK_None && Mapping.Action.Get() && (HeldModifiers & Mapping.RequiredModifierKeys) == Mapping.RequiredModifierKeys)
				ChordedKeys.insert(Mapping.Key);

		// Gathered apart from Consumed and merged after the context is done, so mappings within
		// one context can share a key.
		TSet<FKey> ConsumedHere;
		for (const FEnhancedActionKeyMapping& Mapping : Context->GetMappings())
		{
			const UInputAction* Action = Mapping.Action.Get();
			if (!Action || !Mapping.Key.IsValid()) continue;
			// Record and accumulator are made before the key is filtered, so an action whose keys
			// are blocked still counts as mapped and ends with Completed, not Canceled.
			FindOrAddRecord(Action);
			FAccumulator& Accumulator = Accumulators[Action];
			if (Consumed.count(Mapping.Key)) continue;
			if (Mapping.RequiredModifierKeys != MK_None)
			{
				if ((HeldModifiers & Mapping.RequiredModifierKeys) != Mapping.RequiredModifierKeys) continue;
			}
			else if (ChordedKeys.count(Mapping.Key))
				continue;
			// Comes before the ignore test so that a key still waiting for its release is also
			// hidden from lower contexts.
			if (Action->bConsumeInput) ConsumedHere.insert(Mapping.Key);
			if (Applied->IgnoredUntilRelease.count(Mapping.Key)) continue;

			const float Raw = GetKeyValue(Mapping.Key);
			FVector Value(Raw, 0, 0);
			for (const FInputModifier& Modifier : Mapping.Modifiers) Value = Modifier.Apply(Value);
			Accumulator.Sum += Value;
			// The raw key value is tested, before modifiers, so scaling cannot switch an action on
			// or off. An axis move of 0.4 adds to the value without actuating; -0.5 does actuate.
			if (FMath::Abs(double(Raw)) >= ActuationThreshold) Accumulator.bActuated = true;
		}
		Consumed.insert(ConsumedHere.begin(), ConsumedHere.end());
	}

	// Visits every record, mapped or not, which is how an action that lost its mapping gets its
	// Canceled event.
	for (FActionRecord& Record : Actions)
	{
		const UInputAction* Action = Record.Action.Get();
		FInputActionInstance& Instance = Record.Instance;
		auto It = Accumulators.find(Action);
		const bool bMapped = It != Accumulators.end();
		const bool bActuated = bMapped && It->second.bActuated;
		const ETriggerState Previous = Instance.TriggerState;

		uint8 Events = 0;
		if (bActuated)
		{
			if (Previous != ETriggerState::Triggered)
			{
				Events = ETriggerEvent::Started | ETriggerEvent::Triggered;
				Instance.ElapsedProcessedTime = 0.f;
				Instance.ElapsedTriggeredTime = 0.f;
			}
			else
			{
				Events = uint8(ETriggerEvent::Triggered);
				Instance.ElapsedProcessedTime += DeltaSeconds;
				Instance.ElapsedTriggeredTime += DeltaSeconds;
			}
			Instance.TriggerState = ETriggerState::Triggered;
		}
		else
		{
			// The elapsed times are left alone on the ending frame, so a Completed or Canceled
			// handler can read how long the action ran; the next idle frame zeroes them.
			if (Previous == ETriggerState::Triggered)
				Events = uint8(bFlushedThisFrame || !bMapped ? ETriggerEvent::Canceled : ETriggerEvent::Completed);
			else
			{
				Instance.ElapsedProcessedTime = 0.f;
				Instance.ElapsedTriggeredTime = 0.f;
			}
			Instance.TriggerState = ETriggerState::None;
		}
		// The value follows the sum even when the action is not actuated, so small axis moves can
		// be queried though no event fires.
		Instance.Value = FInputActionValue(Action->ValueType, bMapped ? It->second.Sum : FVector::ZeroVector);
		Instance.FrameEvents = Events;
		// Started is never chosen here: a first frame carries Started and Triggered and reads
		// Triggered, while dispatch sets the bound event on its own copy.
		if (HasTriggerEvent(Events, ETriggerEvent::Completed)) Instance.TriggerEvent = ETriggerEvent::Completed;
		else if (HasTriggerEvent(Events, ETriggerEvent::Canceled)) Instance.TriggerEvent = ETriggerEvent::Canceled;
		else if (HasTriggerEvent(Events, ETriggerEvent::Triggered)) Instance.TriggerEvent = ETriggerEvent::Triggered;
		else Instance.TriggerEvent = ETriggerEvent::None;
		if (Events != 0) FrameActionEvents.push_back(Instance);
	}
}
