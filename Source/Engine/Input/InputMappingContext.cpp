/*
 * Edits the list of mappings a context holds. Nothing checks for duplicates when one is added, so
 * mapping the same pair twice gives two entries, and unmapping that pair removes both.
 */
#include "Engine/Input/InputMappingContext.h"

#include "Engine/Input/InputAction.h"

#include <algorithm>

VORN_IMPLEMENT_CLASS(UInputMappingContext)

FEnhancedActionKeyMapping& UInputMappingContext::MapKey(const UInputAction* Action, FKey Key, uint8 RequiredModifierKeys)
{
	FEnhancedActionKeyMapping& Mapping = Mappings.emplace_back();
	Mapping.Action = Action;
	Mapping.Key = Key;
	Mapping.RequiredModifierKeys = RequiredModifierKeys;
	return Mapping;
}

void UInputMappingContext::UnmapKey(const UInputAction* Action, FKey Key)
{
	// Required modifier keys are not compared: a plain mapping and a Shift chord of the same key
	// and action go together.
	std::erase_if(Mappings, [&](const FEnhancedActionKeyMapping& M) { return M.Action.Get() == Action && M.Key == Key; });
}

void UInputMappingContext::UnmapAllKeysFromAction(const UInputAction* Action)
{
	std::erase_if(Mappings, [&](const FEnhancedActionKeyMapping& M) { return M.Action.Get() == Action; });
}

void UInputMappingContext::UnmapAll()
{
	Mappings.clear();
}
