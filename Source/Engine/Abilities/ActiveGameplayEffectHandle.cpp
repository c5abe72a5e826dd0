/*
 * Hands out effect handles from one process-wide counter and reads and writes them as a bare
 * number.
 */
#include "Engine/Abilities/ActiveGameplayEffectHandle.h"

#include "Engine/Core/Archive.h"

FActiveGameplayEffectHandle FActiveGameplayEffectHandle::GenerateNewHandle()
{
	static int32 NextHandle = 0;
	// Wraps long before it matters; INDEX_NONE is never handed out.
	if (++NextHandle == INDEX_NONE || NextHandle < 0) NextHandle = 1;
	return FActiveGameplayEffectHandle(NextHandle);
}

FActiveGameplayEffectHandle FActiveGameplayEffectHandle::MakeExecutedHandle()
{
	// The number stays INDEX_NONE, so IsValid is false while WasSuccessfullyApplied is true.
	FActiveGameplayEffectHandle Handle;
	Handle.bPassedFiltersAndWasExecuted = true;
	return Handle;
}

FString FActiveGameplayEffectHandle::ToString() const
{
	return std::to_string(Handle);
}

void FActiveGameplayEffectHandle::Serialize(FArchive& Ar)
{
	Ar << Handle;
	// The flag is not archived, so an executed handle loads as a plain invalid one.
	if (Ar.IsLoading()) bPassedFiltersAndWasExecuted = false;
}
