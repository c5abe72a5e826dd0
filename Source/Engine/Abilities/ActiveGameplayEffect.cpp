/*
 * Works out when an active effect ends and carries it through an archive, where a loaded copy
 * restarts its local bookkeeping.
 */
#include "Engine/Abilities/ActiveGameplayEffect.h"

#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Core/Archive.h"

#include <algorithm>

double FActiveGameplayEffect::GetEndTime() const
{
	if (IsInfinite()) return UGameplayEffect::INFINITE_DURATION;
	return StartWorldTime + Spec.GetDuration();
}

float FActiveGameplayEffect::GetTimeRemaining(double WorldTime) const
{
	// Must come before the subtraction, since a duration of -1 would otherwise clamp to 0 and look
	// expired.
	if (IsInfinite()) return UGameplayEffect::INFINITE_DURATION;
	// Start 10 and duration 5 give 3 at time 12, and 0 at time 16.
	return static_cast<float>(std::max(0.0, StartWorldTime + Spec.GetDuration() - WorldTime));
}

void FActiveGameplayEffect::Serialize(FArchive& Ar)
{
	Ar << Handle << Spec << StartServerWorldTime << AppliedGrantedTags << bIsInhibited;
	if (!Ar.IsLoading()) return;
	StartWorldTime = StartServerWorldTime;
	DurationHandle = FTimerHandle();
	PeriodHandle = FTimerHandle();
	PeriodStartWorldTime = StartServerWorldTime;
	PeriodExecutionCount = 0;
}
