#pragma once
// A display for tests that open a window: the one the environment names, else a private virtual X
// display (Xvfb) started on first use and stopped when the test program ends. Tests without either
// skip, so the suite still runs on a machine with no display and no Xvfb.
#include "Engine/Core/CoreTypes.h"

namespace VornTestDisplay
{
	// True when DISPLAY (or WAYLAND_DISPLAY) names a display, starting Xvfb first when needed; false,
	// with the reason, when there is none to be had.
	bool Ensure(FString& OutWhyNot);
	// Takes the started display out of the environment again, so later tests of the same program (and
	// the games they start) run headless as before; the display itself stays up for the next Ensure.
	void Release();
}
