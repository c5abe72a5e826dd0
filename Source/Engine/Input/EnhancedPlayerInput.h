#pragma once
// A local player's input state: which keys are down, the mouse, the mapping contexts applied to the
// player by priority, and each action's state, evaluated once per frame from the keys.
#include "Engine/Input/InputAction.h"
#include "Engine/Input/InputEventQueue.h"
#include "Engine/Object/WeakObjectPtr.h"

class UInputMappingContext;

struct FModifyContextOptions
{
	// Keys already down when the context is added do nothing through it until they are released.
	bool bIgnoreAllPressedKeysUntilRelease = true;
};

class UEnhancedPlayerInput : public UObject
{
	VORN_CLASS(UEnhancedPlayerInput, UObject)
public:
	// Digital keys reach their actions from this value up (a wheel notch or held key is 1).
	static constexpr double ActuationThreshold = 0.5;

	// Starts a frame: just-pressed and just-released marks and axis values from the last frame go.
	void BeginFrame();
	// Applies one raw event to the key and mouse state.
	void ApplyEvent(const FInputEvent& Event);
	// Releases every held key (focus lost); actions that end because of it report Canceled.
	void FlushPressedKeys();
	// Works out every mapped action's value and trigger events for this frame.
	void EvaluateActions(float DeltaSeconds);

	// Contexts: adding one that is already applied changes its priority. Higher priorities act first.
	void AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options = FModifyContextOptions());
	void RemoveMappingContext(const UInputMappingContext* Context);
	void ClearAllMappings();
	bool HasMappingContext(const UInputMappingContext* Context, int32* OutPriority = nullptr) const;

	// Key state. A key pressed and released within one frame counts as down for that frame.
	bool IsPressed(FKey Key) const;
	bool WasJustPressed(FKey Key) const;
	bool WasJustReleased(FKey Key) const;
	// 1 or 0 for digital keys; the frame's movement for axes (MouseX right, MouseY up, wheel notches).
	float GetKeyValue(FKey Key) const;
	float GetTimeDown(FKey Key) const; // seconds held, 0 when up
	bool IsShiftDown() const { return IsPressed(EKeys::LeftShift) || IsPressed(EKeys::RightShift); }
	bool IsCtrlDown() const { return IsPressed(EKeys::LeftControl) || IsPressed(EKeys::RightControl); }
	bool IsAltDown() const { return IsPressed(EKeys::LeftAlt) || IsPressed(EKeys::RightAlt); }
	uint8 GetModifierKeys() const;

	// Mouse position in viewport pixels; false while unknown (before the first move, after it leaves).
	bool GetMousePosition(FVector2D& OutPosition) const;
	bool HasMousePosition() const { return bHasMousePosition; }
	FVector2D GetMouseDelta() const { return MouseDelta; }
	// Characters typed this frame.
	const FString& GetTextThisFrame() const { return TextThisFrame; }

	// Action state of this frame; null for an action that has never been mapped.
	const FInputActionInstance* FindActionInstanceData(const UInputAction* Action) const;
	FInputActionValue GetActionValue(const UInputAction* Action) const;
	// Actions with events this frame, in the order they were evaluated.
	const TArray<FInputActionInstance>& GetFrameActionEvents() const { return FrameActionEvents; }

private:
	struct FKeyState
	{
		bool bDown = false;
		bool bPressedThisFrame = false;
		bool bReleasedThisFrame = false;
		float Value = 0.f; // axes: accumulated this frame
		float TimeDown = 0.f;
	};
	struct FAppliedContext
	{
		TWeakObjectPtr<const UInputMappingContext> Context;
		int32 Priority = 0;
		uint32 Order = 0;
		TSet<FKey> IgnoredUntilRelease;
	};
	struct FActionRecord
	{
		TWeakObjectPtr<const UInputAction> Action;
		FInputActionInstance Instance;
	};

	const FKeyState* FindKey(FKey Key) const;
	bool IsDownThisFrame(const FKeyState& State) const { return State.bDown || State.bPressedThisFrame; }
	FActionRecord& FindOrAddRecord(const UInputAction* Action);

	TMap<FKey, FKeyState> Keys;
	TArray<FAppliedContext> Contexts;
	uint32 NextContextOrder = 0;
	TArray<FActionRecord> Actions;
	TArray<FInputActionInstance> FrameActionEvents;
	FVector2D MousePosition;
	FVector2D MouseDelta;
	bool bHasMousePosition = false;
	bool bFlushedThisFrame = false;
	FString TextThisFrame;
};
