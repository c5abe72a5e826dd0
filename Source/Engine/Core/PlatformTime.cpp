/*
 * Reads the steady clock as seconds in a double, fractions included.
 */
#include "Engine/Core/PlatformTime.h"

#include <chrono>

double FPlatformTime::Seconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
