#pragma once
// A set of key-to-action mappings, built at run time and applied to a player at a priority.
#include "Engine/Input/InputModifier.h"
#include "Engine/Input/Key.h"
#include "Engine/Object/WeakObjectPtr.h"

class UInputAction;

struct FEnhancedActionKeyMapping
{
	TObjectPtr<const UInputAction> Action;
	FKey Key;
	// Applied in order to the key's value.
	TArray<FInputModifier> Modifiers;
	// Modifier keys (EModifierKey flags) that must be held for the mapping to act. While such a chord is
	// held, mappings of the same key without a chord in the same context stay silent.
	uint8 RequiredModifierKeys = MK_None;
};

class UInputMappingContext : public UObject
{
	VORN_CLASS(UInputMappingContext, UObject)
public:
	FText ContextDescription;

	// Adds a mapping and returns it for modifiers to be added; the reference holds until the next change.
	// A mapping with no action or an invalid key is kept but never acts.
	FEnhancedActionKeyMapping& MapKey(const UInputAction* Action, FKey Key, uint8 RequiredModifierKeys = MK_None);
	void UnmapKey(const UInputAction* Action, FKey Key);
	void UnmapAllKeysFromAction(const UInputAction* Action);
	void UnmapAll();

	const TArray<FEnhancedActionKeyMapping>& GetMappings() const { return Mappings; }

private:
	TArray<FEnhancedActionKeyMapping> Mappings;
};
