/*
 * Passes a tick function's registration and state changes on to its world. RegisteredWorld picks
 * the path: while it is null an enable request is only stored, and once it is set, group and
 * enable changes reach the world's lists. Interval changes touch only the function itself.
 */
#include "Engine/World/TickFunction.h"

#include "Engine/World/World.h"

#include <algorithm>

FTickFunction::~FTickFunction()
{
	// The world holds raw pointers, so a dying function must leave its lists.
	UnRegisterTickFunction();
}

void FTickFunction::RegisterTickFunction(UWorld* World)
{
	if (!World || RegisteredWorld || !bCanEverTick) return;
	if (!bAllowTickOnDedicatedServer && World->IsDedicatedServer()) return;
	World->RegisterTickFunction(this);
}

void FTickFunction::UnRegisterTickFunction()
{
	if (RegisteredWorld) RegisteredWorld->UnregisterTickFunction(this);
}

void FTickFunction::SetTickGroup(ETickingGroup NewTickGroup)
{
	if (TickGroup == NewTickGroup) return;
	TickGroup = NewTickGroup;
	if (RegisteredWorld) RegisteredWorld->OnTickFunctionChanged();
}

void FTickFunction::SetTickFunctionEnable(bool bInEnabled)
{
	if (!RegisteredWorld)
	{
		EnableRequest = bInEnabled ? 1 : 0;
		return;
	}
	if (bTickEnabled == bInEnabled) return;
	bTickEnabled = bInEnabled;
	if (!bTickEnabled)
	{
		// Empties its place in the world's walk without a rebuild.
		RegisteredWorld->OnTickFunctionSwitchedOff(this);
		return;
	}
	RegisteredWorld->OnTickFunctionChanged();
	// A function switched on again runs on the next frame with that frame's time, not with the time it
	// spent switched off.
	bHasTickedSinceEnabled = false;
	Cooldown = 0.0;
	AccumulatedDelta = 0.0;
}

bool FTickFunction::IsTickFunctionEnabled() const
{
	if (RegisteredWorld) return bTickEnabled;
	if (!bCanEverTick) return false;
	return EnableRequest >= 0 ? EnableRequest == 1 : bStartWithTickEnabled;
}

void FTickFunction::UpdateTickIntervalAndCoolDown(float NewTickInterval)
{
	TickInterval = NewTickInterval;
	// With 3 s left, a new interval of 1 leaves 1; 10 leaves 3.
	if (NewTickInterval <= 0.f)
		Cooldown = 0.0;
	else
		Cooldown = std::min(Cooldown, static_cast<double>(NewTickInterval));
}
