#pragma once
// A named thing the player can do (select, pan the camera, use an ability), fed by the keys mapped to
// it in mapping contexts.
#include "Engine/Input/InputActionValue.h"
#include "Engine/Object/Object.h"

class UInputAction : public UObject
{
	VORN_CLASS(UInputAction, UObject)
public:
	EInputActionValueType ValueType = EInputActionValueType::Boolean;
	// While this action is mapped in a context, contexts of lower priority do not see its keys.
	bool bConsumeInput = true;
	FText ActionDescription;
};

// What bindings fire on, as flags.
enum class ETriggerEvent : uint8
{
	None = 0,
	Triggered = 1 << 0, // every frame the action is actuated
	Started = 1 << 1,   // the first frame it is actuated
	Ongoing = 1 << 2,   // (reserved for triggers that wait; the implicit trigger never reports it)
	Canceled = 1 << 3,  // it stopped without a release: its context went away or input was flushed
	Completed = 1 << 4, // its keys were released
};

inline constexpr uint8 operator|(ETriggerEvent A, ETriggerEvent B) { return uint8(A) | uint8(B); }
inline constexpr bool HasTriggerEvent(uint8 Events, ETriggerEvent Event) { return (Events & uint8(Event)) != 0; }

enum class ETriggerState : uint8
{
	None,
	Ongoing,
	Triggered,
};

// An action's state this frame, handed to bound handlers.
struct FInputActionInstance
{
	const UInputAction* SourceAction = nullptr;
	// The event being dispatched (for a handler), or the last of the frame's events (for a query).
	ETriggerEvent TriggerEvent = ETriggerEvent::None;
	uint8 FrameEvents = 0; // every event of this frame
	ETriggerState TriggerState = ETriggerState::None;
	FInputActionValue Value;
	float ElapsedProcessedTime = 0; // seconds since it became actuated
	float ElapsedTriggeredTime = 0; // seconds it has been triggered

	const UInputAction* GetSourceAction() const { return SourceAction; }
	ETriggerEvent GetTriggerEvent() const { return TriggerEvent; }
	const FInputActionValue& GetValue() const { return Value; }
	float GetElapsedTime() const { return ElapsedProcessedTime; }
	float GetTriggeredTime() const { return ElapsedTriggeredTime; }
};
