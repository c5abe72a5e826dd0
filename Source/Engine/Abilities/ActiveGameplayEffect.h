#pragma once
// A duration or infinite effect living on a component: its application record, when it started, its timers and the
// tags it granted. The remaining time is read against the world clock.
#include "Engine/Abilities/GameplayEffect.h"
#include "Engine/Abilities/GameplayEffectApplication.h"
#include "Engine/World/TimerManager.h"

struct FActiveGameplayEffect
{
	FActiveGameplayEffectHandle Handle;
	FGameplayEffectSpec Spec;
	// World time of the application (of the last duration refresh when stacking refreshes it).
	double StartWorldTime = 0.0;
	// The same moment on the server clock: equal to StartWorldTime where the effect was applied; the net
	// layer fills it in for copies it sends.
	double StartServerWorldTime = 0.0;
	FTimerHandle DurationHandle;
	FTimerHandle PeriodHandle;
	// The tags this effect added to its target (removed with it).
	FGameplayTagContainer AppliedGrantedTags;
	// Periodic bookkeeping: when the period timer (re)started and how many periods ran since, so that a
	// long frame that fires several periods at once never runs one past the end of the effect.
	double PeriodStartWorldTime = 0.0;
	int32 PeriodExecutionCount = 0;
	bool bIsInhibited = false;

	float GetDuration() const { return Spec.GetDuration(); }
	float GetPeriod() const { return Spec.GetPeriod(); }
	bool IsInfinite() const { return Spec.GetDuration() == UGameplayEffect::INFINITE_DURATION; }
	// INFINITE_DURATION for infinite effects.
	double GetEndTime() const;
	// Seconds left at WorldTime, never below 0; INFINITE_DURATION (-1) for infinite effects.
	float GetTimeRemaining(double WorldTime) const;
	// The handle, the application, the server start time and the granted tags. A copy that is read takes
	// the server clock as its own (clients read effect times against the server clock) and owns no timers.
	void Serialize(FArchive& Ar);
};
