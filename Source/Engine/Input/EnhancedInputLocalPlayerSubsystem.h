#pragma once
// The input of one local player: the raw event queue a window front end (or a test) fills, the player
// input that keeps key state and mapping contexts, and the input components whose bindings it calls.
// Tick once per frame, before the world ticks. The local player makes one (as its subsystem, or with
// NewObject and itself as outer); it works either way.
#include "Engine/Input/EnhancedPlayerInput.h"
#include "Engine/World/Subsystem.h"

#include <functional>

class UEnhancedInputComponent;
class UInputMappingContext;

class UEnhancedInputLocalPlayerSubsystem : public USubsystem
{
	VORN_CLASS(UEnhancedInputLocalPlayerSubsystem, USubsystem)
public:
	// Sees every raw event first (menus and text fields); returning true keeps a key press or a mouse
	// move from the game. Releases always reach the key state, so no key stays stuck down.
	using FInputPreprocessor = std::function<bool(const FInputEvent&)>;

	void PostInitProperties() override;

	void AddMappingContext(const UInputMappingContext* Context, int32 Priority, const FModifyContextOptions& Options = FModifyContextOptions());
	void RemoveMappingContext(const UInputMappingContext* Context);
	void ClearAllMappings();
	bool HasMappingContext(const UInputMappingContext* Context, int32* OutPriority = nullptr) const;

	// Components receive action events; those pushed later (or with a higher priority) are called first.
	void PushInputComponent(UEnhancedInputComponent* Component);
	void PopInputComponent(UEnhancedInputComponent* Component);

	int32 AddInputPreprocessor(FInputPreprocessor Preprocessor);
	void RemoveInputPreprocessor(int32 Handle);

	FInputEventQueue& GetEventQueue() { return EventQueue; }
	UEnhancedPlayerInput* GetPlayerInput() const { return PlayerInput.Get(); }

	// One frame: applies the queued events, evaluates the actions and calls the bound handlers.
	void Tick(float DeltaSeconds);

	FInputActionValue GetActionValue(const UInputAction* Action) const;

private:
	FInputEventQueue EventQueue;
	TObjectPtr<UEnhancedPlayerInput> PlayerInput;
	TArray<TWeakObjectPtr<UEnhancedInputComponent>> Components;
	TArray<std::pair<int32, FInputPreprocessor>> Preprocessors;
	int32 NextPreprocessorHandle = 1;
};
