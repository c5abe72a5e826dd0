#pragma once
// The process clock: seconds on a monotonic clock, for measuring real intervals (a player's absence, a
// cost) independent of any world's game time.
#include "Engine/Core/CoreTypes.h"

struct FPlatformTime
{
	// Seconds since an arbitrary fixed point of this process; never goes back.
	static double Seconds();
};
