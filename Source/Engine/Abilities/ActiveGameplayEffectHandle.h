#pragma once
// Names one active gameplay effect on the component that holds it. An instant effect executes at once and
// leaves no active effect: its handle is invalid but tells that the application went through.
#include "Engine/Core/CoreTypes.h"

#include <functional>

class FArchive;

struct FActiveGameplayEffectHandle
{
	FActiveGameplayEffectHandle() = default;
	explicit FActiveGameplayEffectHandle(int32 InHandle) : Handle(InHandle) {}

	static FActiveGameplayEffectHandle GenerateNewHandle();
	// The handle an instant effect gives back.
	static FActiveGameplayEffectHandle MakeExecutedHandle();

	bool IsValid() const { return Handle != INDEX_NONE; }
	// True for an active effect and for an instant effect that executed.
	bool WasSuccessfullyApplied() const { return IsValid() || bPassedFiltersAndWasExecuted; }
	void Invalidate()
	{
		Handle = INDEX_NONE;
		bPassedFiltersAndWasExecuted = false;
	}
	int32 Get() const { return Handle; }
	FString ToString() const;
	void Serialize(FArchive& Ar);

	bool operator==(const FActiveGameplayEffectHandle& O) const { return Handle == O.Handle; }
	bool operator!=(const FActiveGameplayEffectHandle& O) const { return Handle != O.Handle; }

private:
	int32 Handle = INDEX_NONE;
	bool bPassedFiltersAndWasExecuted = false;
};

template <> struct std::hash<FActiveGameplayEffectHandle>
{
	size_t operator()(const FActiveGameplayEffectHandle& H) const noexcept { return std::hash<int32>()(H.Get()); }
};
